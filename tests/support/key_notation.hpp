// The key notation of scripted tests, which reads like what a person types:
// plain characters stand for themselves and names in angle brackets stand
// for keys: <enter> <esc> <tab> <bs> <del> <ins> <left> <right> <up> <down>
// <home> <end> <c-left> <c-right> <c-end> <c-t> <c-c> <f1>..<f10> <lt>
// (a literal '<'), <xNN> (the character of hex code NN), <other> (a key
// without a character that has no name of its own, such as Page Up).
// Names are read in any letter case. A UTF-8 character stands for the code
// page 437 code whose glyph it is ("é" is code 130), so that a script may
// type "Çé" as a person would; a byte of 128 or more that does not start a
// valid UTF-8 character stands for itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/keys.hpp"

namespace corvamel::testing {

// Parses the notation above; an unknown <name> is a mistake in the test and
// throws std::invalid_argument.
std::vector<Key> keys_from_notation(std::string_view text);
// The notation of one key, for messages; keys_from_notation reads it back.
std::string key_notation(const Key& key);
// The notation of several keys, one after the other.
std::string key_notation(const std::vector<Key>& keys);

}  // namespace corvamel::testing
