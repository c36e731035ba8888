// What the screen tests of the password functions share: a console over the
// scripted back end, a file layer over a fresh temporary folder, fixture
// master files, and the screens as rows of text.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "console/text_rules.hpp"
#include "support/console_session.hpp"
#include "support/screen_lines.hpp"

namespace corvamel::testing {

// The lines of a master file, each ended with CR LF.
inline std::string records(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    return bytes;
}

// `count` records named prefix0001, prefix0002, ...
inline std::vector<std::string> numbered(const std::string& prefix, int count, int first = 1) {
    std::vector<std::string> lines;
    for (int i = first; i < first + count; ++i) {
        std::string number = std::to_string(i);
        lines.push_back(prefix + std::string(4 - std::min<std::size_t>(4, number.size()), '0') + number);
    }
    return lines;
}

// A screen row as text: texts placed at 1-based columns, trailing blanks removed.
inline std::string row_of(std::initializer_list<std::pair<int, std::string>> placed) {
    std::string row;
    for (const auto& [column, text] : placed) {
        const auto at = static_cast<std::size_t>(column - 1);
        if (row.size() < at + text.size()) row.resize(at + text.size(), ' ');
        row.replace(at, text.size(), text);
    }
    while (!row.empty() && row.back() == ' ') row.pop_back();
    return row;
}
inline std::string row_at(int column, const std::string& text) { return row_of({{column, text}}); }

// The rows the listing and the search results share: the rule under the
// head (on a later page of results it starts a column on and ends in one
// more dot), the count, and the prompts at the end of a page.
inline std::string dotted_rule(bool first_page = true) {
    std::string rule = first_page ? "  " : "   ";
    for (int i = 0; i < 31; ++i) rule += ". ";
    return rule + (first_page ? "" : ".");
}
inline std::string last_password_row(int last, int total) {
    return row_at(23, "Last Password #  " + std::to_string(last) + "  Of  " + std::to_string(total));
}
inline const std::string page_prompt_row = row_at(23, "Or Hit Enter for new Page : ?");
inline const std::string end_prompt_row = row_at(20, "Or Hit Enter for Main Menu : ?");

using Rows = std::vector<std::string>;  // rows 1-25 of one screen, [0] is row 1

class PasswordScreens : public ::testing::Test, protected ConsoleSession {
protected:
    void SetUp() override { console.set_colours(7, 1); }

    void write_master_bytes(const std::string& bytes) { folder.put("PassMast.arc", bytes); }
    void write_master(const std::vector<std::string>& lines) { write_master_bytes(records(lines)); }
    std::string file_bytes(const std::string& name) const { return folder.get(name); }
    bool file_exists(const std::string& name) const { return folder.has(name); }

    std::size_t screen_count() const { return backend.screens().size(); }
    Rows screen(std::size_t index) const {
        Rows rows = lines_of(backend.screens().at(index));
        rows.resize(25);
        return rows;
    }
    Rows last_screen() const { return screen(screen_count() - 1); }
    bool has_screen(int row, const std::string& text) const {
        for (std::size_t i = 0; i < screen_count(); ++i)
            if (screen(i)[static_cast<std::size_t>(row - 1)] == text) return true;
        return false;
    }
    // The first screen at or after `from` whose row `row` reads `text`.
    std::size_t find_screen(int row, const std::string& text, std::size_t from = 0) const {
        for (std::size_t i = from; i < screen_count(); ++i)
            if (screen(i)[static_cast<std::size_t>(row - 1)] == text) return i;
        ADD_FAILURE() << "no screen with row " << row << " reading \"" << text << "\"";
        return screen_count();
    }
    Rows screen_with(int row, const std::string& text, std::size_t from = 0) const {
        const std::size_t index = find_screen(row, text, from);
        return index < screen_count() ? screen(index) : Rows(25);
    }
    std::string dump() const {
        std::string all;
        for (const std::string& s : backend.screens()) all += s + "----\n";
        return all;
    }
};

}  // namespace corvamel::testing
