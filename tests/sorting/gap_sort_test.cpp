// The gap sort against the plain algorithm written out slot by slot: the
// same exchanges, passes, progress lines and final order, whatever kernel
// runs; each kernel's pass against the same pass written out here and
// against the reference kernel; and the preconditions the kernels assert.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "console/text_rules.hpp"
#include "sorting/gap_sort.hpp"
#include "sorting/gap_sort_kernels.hpp"
#include "sorting/sort_table.hpp"

namespace corvamel {
namespace {

// Slots compared with blanks up to 16 characters or the longer length.
bool slot_greater(const std::string& a, const std::string& b) {
    const std::size_t length = std::max({a.size(), b.size(), slot_width});
    for (std::size_t i = 0; i < length; ++i) {
        const auto x = static_cast<unsigned char>(i < a.size() ? a[i] : ' ');
        const auto y = static_cast<unsigned char>(i < b.size() ? b[i] : ' ');
        if (x != y) return x > y;
    }
    return false;
}

gap_sort_kernels::Pass plain_pass(std::vector<std::string>& slots, int gap) {
    gap_sort_kernels::Pass pass;
    for (int p = 0; p + gap < static_cast<int>(slots.size()); ++p) {
        if (slot_greater(slots[p], slots[p + gap])) {
            std::swap(slots[p], slots[p + gap]);
            ++pass.exchanges;
            pass.last = p;
        }
    }
    return pass;
}

struct PlainRun {
    GapSortCounts counts;
    std::vector<int> progress_gaps;  // one entry per pass that wrote the line
};

PlainRun plain_gap_sort(std::vector<std::string>& slots) {
    PlainRun run;
    int counter = 0;
    const int n = static_cast<int>(slots.size());
    for (int gap = n / 2; gap >= 1; gap /= 2) {
        for (;;) {
            int exchanged = 0;
            bool wrote = false;
            for (int p = 0; p + gap < n; ++p) {
                if (!slot_greater(slots[p], slots[p + gap])) continue;
                std::swap(slots[p], slots[p + gap]);
                ++exchanged;
                if (++counter > 1000) {
                    ++run.counts.progress_lines;
                    counter = 0;
                    wrote = true;
                }
            }
            if (wrote) run.progress_gaps.push_back(gap);
            ++run.counts.passes;
            run.counts.exchanges += exchanged;
            if (exchanged == 0) break;
        }
    }
    return run;
}

// Records drawn from a small alphabet, so that equal records and records
// sharing long beginnings are common.
std::vector<std::string> random_records(std::mt19937& random, int count, int max_length,
                                        std::string_view alphabet) {
    std::vector<std::string> records(count);
    for (std::string& record : records) {
        const int length = static_cast<int>(random() % (max_length + 1));
        for (int i = 0; i < length; ++i) record += alphabet[random() % alphabet.size()];
        // Records are trimmed before they are stored.
        while (!record.empty() && record.back() == ' ') record.pop_back();
        while (!record.empty() && record.front() == ' ') record.erase(0, 1);
    }
    return records;
}

// Exactly as many slots as records, so that a kernel reading past the
// table reads past its memory, which the sanitizer build sees.
SortTable table_of(const std::vector<std::string>& records) {
    SortTable table;
    table.reserve(records.size());
    for (const std::string& record : records) table.add(record);
    return table;
}

std::vector<std::string> records_of(const SortTable& table) {
    std::vector<std::string> records;
    for (std::size_t i = 0; i < table.size(); ++i) records.push_back(table.record(i));
    return records;
}

TEST(GapSort, MatchesThePlainAlgorithm) {
    std::mt19937 random(20240607);
    struct Case {
        int count;
        int max_length;
        std::string_view alphabet;
    };
    const Case cases[] = {
        {0, 16, "AB"},       {1, 16, "AB"},         {2, 3, "AB"},         {5, 4, "AB "},
        {37, 16, "ABC"},     {300, 16, "AB1 \x81"}, {1500, 16, "ABCDEF"}, {2500, 8, "XY"},
        {3000, 24, "AB "},   {777, 40, "A"},        {4100, 16, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"},
    };
    for (const Case& c : cases) {
        for (int round = 0; round < 3; ++round) {
            std::vector<std::string> records = random_records(random, c.count, c.max_length, c.alphabet);
            SortTable table = table_of(records);
            std::vector<int> gaps;
            const GapSortCounts counts = gap_sort(table, [&](int gap) { gaps.push_back(gap); });
            const PlainRun plain = plain_gap_sort(records);
            SCOPED_TRACE("count " + std::to_string(c.count) + " length " + std::to_string(c.max_length));
            EXPECT_EQ(records_of(table), records);
            EXPECT_EQ(counts.exchanges, plain.counts.exchanges);
            EXPECT_EQ(counts.passes, plain.counts.passes);
            EXPECT_EQ(counts.progress_lines, plain.counts.progress_lines);
            EXPECT_EQ(gaps, plain.progress_gaps);
        }
    }
}

struct NamedKernel {
    const char* name;
    gap_sort_kernels::Kernel kernel;
};

// The reference and every fast kernel this processor runs.
std::vector<NamedKernel> kernels() {
    namespace k = gap_sort_kernels;
    std::vector<NamedKernel> all = {{"reference", k::pass_reference}, {"keys", k::pass_keys}};
    if (k::vector_kernel_available()) all.push_back({"vector", k::pass_keys_vector});
    return all;
}

// Each kernel, one pass at every small gap and a few wide ones, on slots
// that are partly in order (as they are in later passes) and partly not.
TEST(GapSort, EveryKernelMakesThePlainPass) {
    namespace k = gap_sort_kernels;
    std::mt19937 random(99);
    for (int gap : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 31, 64, 255, 256, 300}) {
        for (int count : {gap + 1, gap + 3, gap + 4, gap + 9, gap + 17, 203, 1000}) {
            if (count <= gap) continue;  // no slot to compare: a broken precondition, asserted below
            std::vector<std::string> records = random_records(random, count, 16, "ABCD");
            std::sort(records.begin(), records.begin() + count / 2);
            for (const NamedKernel& kernel : kernels()) {
                std::vector<std::string> expected = records;
                const k::Pass plain = plain_pass(expected, gap);
                SortTable table = table_of(records);
                const k::Pass pass = kernel.kernel(k::slots_of(table), count - gap, gap);
                SCOPED_TRACE(std::string("kernel ") + kernel.name + " gap " + std::to_string(gap) + " count " +
                             std::to_string(count));
                EXPECT_EQ(pass.exchanges, plain.exchanges);
                EXPECT_EQ(pass.last, plain.last);
                EXPECT_EQ(records_of(table), expected);
            }
        }
    }
}

// The fast kernels against the reference on the same slots, pass after
// pass as the sort makes them (each shorter than the table, ending at the
// last exchange), on characters either side of the sign bit the key words
// are flipped on, so that only the word order and not the character order
// could tell a wrong compare; and on tables that are only a few slots
// longer than the gap.
TEST(GapSort, FastKernelsMakeTheReferencePasses) {
    namespace k = gap_sort_kernels;
    std::mt19937 random(1913);
    const std::string_view alphabets[] = {
        "\x01\x7f\x80\xff", "A\x7f\x80", "\xff", "AB", "\x7f\x80 ",
    };
    for (std::string_view alphabet : alphabets) {
        for (int size : {2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 64, 100, 513, 2049}) {
            const std::vector<std::string> records = random_records(random, size, 16, alphabet);
            for (const NamedKernel& kernel : kernels()) {
                if (kernel.kernel == k::pass_reference) continue;
                SortTable fast = table_of(records);
                SortTable reference = table_of(records);
                for (int gap = size / 2; gap >= 1; gap /= 2) {
                    for (int count = size - gap; count > 0;) {
                        const k::Pass want = k::pass_reference(k::slots_of(reference), count, gap);
                        const k::Pass got = kernel.kernel(k::slots_of(fast), count, gap);
                        SCOPED_TRACE(std::string("kernel ") + kernel.name + " size " + std::to_string(size) +
                                     " gap " + std::to_string(gap) + " count " + std::to_string(count));
                        ASSERT_EQ(got.exchanges, want.exchanges);
                        ASSERT_EQ(got.last, want.last);
                        ASSERT_EQ(records_of(fast), records_of(reference));
                        count = want.exchanges == 0 ? 0 : want.last;
                    }
                    // Passes at a gap too wide for the sort: the table ends
                    // right behind the slots the pass compares.
                    for (int wide : {gap + 1, gap + 2, size - 1}) {
                        if (wide < 1 || wide >= size) continue;
                        const k::Pass want = k::pass_reference(k::slots_of(reference), size - wide, wide);
                        const k::Pass got = kernel.kernel(k::slots_of(fast), size - wide, wide);
                        ASSERT_EQ(got.exchanges, want.exchanges) << kernel.name << " gap " << wide;
                        ASSERT_EQ(got.last, want.last);
                        ASSERT_EQ(records_of(fast), records_of(reference));
                    }
                }
            }
        }
    }
}

// The phase at `gap` made on `records` by `make_phase` (the slots, the gap
// and the exchanges it fills in) against the same phase made pass after pass
// by the reference: the same exchanges of every pass and the same final
// order, which it leaves in `records` for the next gap.
template <class MakePhase>
void expect_reference_phase(std::vector<std::string>& records, int gap, int order, MakePhase make_phase) {
    namespace k = gap_sort_kernels;
    SortTable made = table_of(records);
    SortTable reference = table_of(records);
    k::PassExchanges want, got;
    k::phase_of_passes(k::pass_reference, k::slots_of(reference), gap, want);
    make_phase(made, gap, got);
    SCOPED_TRACE("gap " + std::to_string(gap) + " size " + std::to_string(records.size()) + " order " +
                 std::to_string(order));
    ASSERT_EQ(got, want);
    ASSERT_EQ(records_of(made), records_of(reference));
    records = records_of(reference);
}

// A phase made in bundles of chains against the same phase made pass after
// pass by the reference: the exchanges of every pass and the final order.
// Gaps from the narrowest a bundle takes to half the table, with tables
// that leave every number of lanes a row of their own at the end, keys
// either side of the sign bit, and tables already in order (one pass that
// exchanges nothing) or in reverse (the most passes).
TEST(GapSort, BundlesMakeTheReferencePhase) {
    namespace k = gap_sort_kernels;
    if (!k::bundle_kernel_available()) GTEST_SKIP() << "no bundle kernel on this processor";
    std::mt19937 random(4711);
    const std::string_view alphabets[] = {"\x01\x7f\x80\xff", "AB", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"};
    // One scratch table for every phase, as the sort keeps it: what one
    // bundle leaves in it is no concern of the next.
    k::BundleScratch scratch(40 * 256);
    for (int gap : {1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 23, 31, 32, 33, 63, 100, 127, 255, 256}) {
        if (gap < k::bundle_min_gap) continue;
        for (int extra : {0, 1, 2, 3, 5, 7, 8, 9, 15, 16, 17, 31, gap - 1, gap, gap + 1, 3 * gap + 5, 9 * gap + 3,
                          30 * gap + 11}) {
            const int size = 2 * gap + extra;
            for (int order = 0; order < 5; ++order) {
                std::vector<std::string> records =
                    random_records(random, size, 16, alphabets[order % std::size(alphabets)]);
                if (order == 3) std::sort(records.begin(), records.end());
                if (order == 4) std::sort(records.rbegin(), records.rend());
                ASSERT_NO_FATAL_FAILURE(expect_reference_phase(
                    records, gap, order, [&](SortTable& table, int at, k::PassExchanges& got) {
                        k::phase_bundles(k::slots_of(table), at, got, scratch);
                    }));
            }
        }
    }
}

// A phase made by insertion against the same phase made pass after pass by
// the reference: the exchanges of every pass, the number of passes and the
// final order, on any processor. Tables with and without tails (records
// longer than 16 characters, and records equal in their first 16), keys
// either side of the sign bit, tables in order (one pass that exchanges
// nothing), in reverse (the most passes) and with every gap from 1 to half
// the table, all with one scratch, as the sort keeps it: the counts one
// phase leaves are no concern of the next.
TEST(GapSort, InsertionMakesTheReferencePhase) {
    namespace k = gap_sort_kernels;
    std::mt19937 random(2626);
    struct Alphabet {
        std::string_view letters;
        int max_length;
    };
    const Alphabet alphabets[] = {{"\x01\x7f\x80\xff", 16}, {"AB", 16}, {"AB", 20}, {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 40}};
    for (int size : {2, 3, 4, 5, 8, 17, 33, 100, 257, 1000}) {
        for (int order = 0; order < 6; ++order) {
            const Alphabet& alphabet = alphabets[order % std::size(alphabets)];
            std::vector<std::string> records = random_records(random, size, alphabet.max_length, alphabet.letters);
            if (order == 4) std::sort(records.begin(), records.end());
            if (order == 5) std::sort(records.rbegin(), records.rend());
            k::InsertionScratch scratch(size, table_of(records).has_tails());
            for (int gap = 1; 2 * gap <= size; gap = gap < 20 ? gap + 1 : gap * 2) {
                // Each gap on what the one before left, as the sort goes on.
                ASSERT_NO_FATAL_FAILURE(expect_reference_phase(
                    records, gap, order, [&](SortTable& table, int at, k::PassExchanges& got) {
                        k::phase_by_insertion(k::slots_of(table), at, got, scratch);
                    }));
            }
        }
    }
}

// A phase made by vector insertion against the same phase made pass after
// pass by the reference: chains shorter than a bundle's rows, keys either
// side of the sign bit, equal keys (which the passes never exchange), gaps
// that are and are not a multiple of the four lanes (the last bundle takes
// chains of the one before again), tables in order, in reverse, in sorted
// batches (chains sorted from their back) and each gap on what the gap
// before left, as the sort goes on. The scratch is shared with the rows of
// phase_by_insertion, which a phase of that kind in between fills with
// other keys.
TEST(GapSort, VectorInsertionMakesTheReferencePhase) {
    namespace k = gap_sort_kernels;
    if (!k::vector_kernel_available()) GTEST_SKIP() << "no vector kernel on this processor";
    std::mt19937 random(3131);
    const std::string_view alphabets[] = {"\x01\x7f\x80\xff", "AB", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"};
    for (int size : {8, 9, 16, 17, 31, 32, 33, 65, 100, 257, 1000, 4100}) {
        for (int order = 0; order < 6; ++order) {
            std::vector<std::string> records = random_records(random, size, 16, alphabets[order % std::size(alphabets)]);
            if (order == 3) std::sort(records.begin(), records.end());
            if (order == 4) std::sort(records.rbegin(), records.rend());
            if (order == 5) {
                for (int from = 0; from < size; from += 40)
                    std::sort(records.begin() + from, records.begin() + std::min(size, from + 40));
            }
            k::InsertionScratch scratch(size, false, true);
            for (int gap = size / 2; gap >= k::vector_insertion_min_gap; gap = gap > 40 ? gap / 2 : gap - 1) {
                ASSERT_NO_FATAL_FAILURE(expect_reference_phase(
                    records, gap, order, [&](SortTable& table, int at, k::PassExchanges& got) {
                        k::phase_by_vector_insertion(k::slots_of(table), at, got, scratch);
                    }));
                // Other keys in the shared rows, the row in front of the
                // vector rows among them (insertion sorts in rows from
                // rows_from_gap on).
                if (size >= 2 * k::rows_from_gap) {
                    SortTable other = table_of(std::vector<std::string>(size, "\xff\xff"));
                    k::PassExchanges ignored;
                    k::phase_by_insertion(k::slots_of(other), k::rows_from_gap, ignored, scratch);
                }
            }
        }
    }
}

// The switch: a table with tails goes to the reference, the only kernel
// that compares tails; keys alone to the fastest kernel of the processor.
TEST(GapSort, KernelForATable) {
    namespace k = gap_sort_kernels;
    const k::Kernel fastest = k::vector_kernel_available() ? k::pass_keys_vector : k::pass_keys;
    EXPECT_EQ(k::kernel_for(table_of({"B", "A"})), fastest);
    EXPECT_EQ(k::kernel_for(table_of({})), fastest);
    EXPECT_EQ(k::kernel_for(table_of({"B", "12345678901234567"})), k::pass_reference);
}

// What the kernels rely on is asserted: a pass that would reach past the
// table, or a gap of 0, stops the program instead of writing memory it
// does not own.
TEST(GapSortDeathTest, KernelsAssertTheirPreconditions) {
#ifdef NDEBUG
    GTEST_SKIP() << "asserts are off in this build";
#endif
    namespace k = gap_sort_kernels;
    for (const NamedKernel& kernel : kernels()) {
        SCOPED_TRACE(kernel.name);
        SortTable table = table_of({"D", "C", "B", "A"});
        EXPECT_DEATH(kernel.kernel(k::slots_of(table), 3, 2), "pass_fits");
        EXPECT_DEATH(kernel.kernel(k::slots_of(table), 1, 0), "pass_fits");
        EXPECT_DEATH(kernel.kernel(k::slots_of(table), -1, 1), "pass_fits");
        const k::Pass whole = kernel.kernel(k::slots_of(table), 2, 2);  // the widest pass that fits
        EXPECT_EQ(whole.exchanges, 2);
    }
}

TEST(SortTable, KeepsRecordsWholeAndComparesThemPadded) {
    // A prefix sorts before its longer form when the next character is
    // above the blank, and after it when it is below; a record beyond 16
    // characters compares on all of them.
    const std::vector<std::string> records = {
        "ABCD", "ABC", "ABC\t", "", "\"QUOTED", "A,B", "12345678901234567890", "1234567890123456789",
        "1234567890123456", "12345678901234567 9", "1234567890123456!",
    };
    SortTable table = table_of(records);
    EXPECT_EQ(records_of(table), records);
    gap_sort(table);
    const std::vector<std::string> sorted = {
        "",
        "\"QUOTED",
        "1234567890123456",
        "1234567890123456!",
        "12345678901234567 9",
        "1234567890123456789",
        "12345678901234567890",
        "A,B",
        "ABC\t",
        "ABC",
        "ABCD",
    };
    EXPECT_EQ(records_of(table), sorted);
}

// The forms that build no texts against the ones that do: every character
// code, in the slot and in the tail, at every length around the slot's;
// and every record appended on the end of one text.
TEST(SortTable, UpperCasingAndReadingBackInPlace) {
    std::vector<std::string> records;
    for (int code = 0; code < 256; ++code) {
        for (std::size_t length : {1, 2, 3, 4, 5, 7, 8, 9, 11, 12, 15, 16, 17, 24}) {
            std::string record(length, 'q');
            record[(code * 7 + length) % length] = static_cast<char>(code);
            records.push_back(trim(record));
        }
    }
    records.push_back("");
    SortTable direct;
    SortTable plain;
    for (const std::string& record : records) {
        direct.add_upper(record);
        plain.add(upper(record));
    }
    ASSERT_EQ(direct.size(), plain.size());
    // A key word worked out byte by byte: eight characters of the slot,
    // blank-padded, the first in the top byte, the top bit flipped.
    const auto key_word = [](const std::string& record, std::size_t from) {
        std::uint64_t word = 0;
        for (std::size_t i = from; i < from + 8; ++i)
            word = word << 8 | static_cast<unsigned char>(i < record.size() ? record[i] : ' ');
        return static_cast<std::int64_t>(word ^ (std::uint64_t{1} << 63));
    };
    std::string out = "left over from before";
    std::string appended = "in front", joined = "in front";
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string upper_cased = upper(records[i]);
        EXPECT_EQ(direct.high()[i], key_word(upper_cased, 0));
        EXPECT_EQ(direct.low()[i], key_word(upper_cased, 8));
        EXPECT_EQ(plain.high()[i], key_word(upper_cased, 0));
        EXPECT_EQ(plain.low()[i], key_word(upper_cased, 8));
        direct.record_into(i, out);
        EXPECT_EQ(out, plain.record(i));
        EXPECT_EQ(out, upper(records[i]));
        direct.append_record(i, appended);
        joined += upper(records[i]);
    }
    EXPECT_EQ(appended, joined);
}

}  // namespace
}  // namespace corvamel
