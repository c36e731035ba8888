// Which fast paths may run: the kernel level, the widest vectors this
// processor has beyond the x86-64 every build assumes, each level taking in
// the ones below it. The fast paths that have a form for a level (the sort's
// passes and bundles, the screen text, the reader's long lines) ask for it
// here and nowhere else.
//
// The switch CORVAMEL_KERNEL=avx512, avx2, ssse3 or plain caps the level,
// so that every form can be run, tested and timed on one processor that has
// the widest: a level above what the processor has is the processor's, and
// any other text is plain. It is read once, at the first question.
//
// Every build asks the C library, which found out at start-up where its
// dynamic loader needed to know for itself: no instruction is run to ask
// the processor again (slow in a virtual machine), and no constructor of
// the compiler's run-time library at each start. Other processors: plain.
#pragma once

#include <optional>
#include <string_view>

namespace corvamel {

enum class KernelLevel { plain, ssse3, avx2, avx512 };

// What the processor runs, and what the fast paths run: that, capped by the
// switch.
KernelLevel processor_kernel_level();
KernelLevel kernel_level();

// "avx512", "avx2", "ssse3", "plain": the switch's words.
std::string_view kernel_level_name(KernelLevel level);
std::optional<KernelLevel> kernel_level_named(std::string_view name);
// The level a value of the switch gives on a processor that runs `most`.
KernelLevel capped_kernel_level(const char* value, KernelLevel most);

// The name of the switch.
inline constexpr const char* kernel_level_variable = "CORVAMEL_KERNEL";

}  // namespace corvamel
