// Names for the cases of a parameterised test, made from the words that
// describe each case, so that a test's name says what it checks:
// "reading a missing file" is ReadingAMissingFile.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace corvamel::testing {

// The words run together, each with a capital, everything but letters and
// digits left out.
inline std::string case_name(std::string_view words) {
    std::string name;
    bool word_start = true;
    for (const char c : words) {
        const auto byte = static_cast<unsigned char>(c);
        if (!std::isalnum(byte)) {
            word_start = true;
            continue;
        }
        name += word_start ? static_cast<char>(std::toupper(byte)) : c;
        word_start = false;
    }
    return name.empty() ? "Unnamed" : name;
}

// The name generator of INSTANTIATE_TEST_SUITE_P for cases that have a
// `what` (their description).
struct NamedByWhat {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return case_name(info.param.what);
    }
};

}  // namespace corvamel::testing
