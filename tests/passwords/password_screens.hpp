// What the screen tests of the password functions share: a console over the
// scripted back end, a file layer over a fresh temporary folder, fixture
// master files, and the screens as rows of text.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "console/console.hpp"
#include "console/scripted_backend.hpp"
#include "console/text_rules.hpp"
#include "files/files.hpp"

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

using Rows = std::vector<std::string>;  // rows 1-25 of one screen, [0] is row 1

class PasswordScreens : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        for (char& c : name)
            if (c == '/') c = '-';
        folder_ = std::filesystem::temp_directory_path() / ("corvamel-" + name + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        files_ = std::make_unique<Files>(folder_);
        console.set_colours(7, 1);
    }
    void TearDown() override {
        files_.reset();
        std::filesystem::remove_all(folder_);
    }

    Files& files() { return *files_; }
    const std::filesystem::path& folder() const { return folder_; }

    void write_file(const std::string& name, const std::string& bytes) {
        std::ofstream out(folder_ / name, std::ios::binary);
        out << bytes;
    }
    void write_master_bytes(const std::string& bytes) { write_file("PassMast.arc", bytes); }
    void write_master(const std::vector<std::string>& lines) { write_master_bytes(records(lines)); }

    std::string file_bytes(const std::string& name) const {
        std::ifstream in(folder_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool file_exists(const std::string& name) const { return std::filesystem::exists(folder_ / name); }

    std::size_t screen_count() const { return backend.screens().size(); }
    Rows screen(std::size_t index) const {
        Rows rows;
        const std::string& text = backend.screens().at(index);
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            rows.push_back(text.substr(start, end - start));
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

    ScriptedBackend backend;
    Console console{backend};

private:
    std::filesystem::path folder_;
    std::unique_ptr<Files> files_;
};

}  // namespace corvamel::testing
