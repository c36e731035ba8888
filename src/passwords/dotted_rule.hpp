// The dotted line under the head of a page of passwords, written at row 3
// from column 5: the listing's on every page and the search results' on
// their first page. A later page of search results writes it one column on
// with one more dot.
#pragma once

#include <string>

namespace corvamel {

inline std::string dotted_rule() {
    std::string rule = "  ";
    for (int i = 0; i < 31; ++i) rule += ". ";
    return rule;
}

}  // namespace corvamel
