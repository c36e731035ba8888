// A print-menu session over a scripted back end, with its files in a fresh
// temporary folder and the printer writing to a file beside it.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "console/command_interpreter.hpp"
#include "console/console.hpp"
#include "console/printer.hpp"
#include "console/screen_text.hpp"
#include "console/scripted_backend.hpp"
#include "files/files.hpp"

namespace corvamel::reminders_test {

inline std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string fixture(const std::string& name) {
    const std::filesystem::path path = std::filesystem::path(CORVAMEL_TEST_DATA) / "reminders" / name;
    if (!std::filesystem::exists(path)) ADD_FAILURE() << "missing fixture " << path;
    return read_bytes(path);
}

struct TempFolder {
    std::filesystem::path path;
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvamel-reminders-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path = pattern;
        std::filesystem::create_directory(path / "files");
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

struct ReminderSession {
    TempFolder temp;
    std::filesystem::path folder = temp.path / "files";
    ScriptedBackend backend;
    Console console{backend};
    Files files{folder};
    Printer printer{(temp.path / "printer.out").string()};
    CommandInterpreter commands{console, files};

    void put(const std::string& name, const std::string& bytes) { write_bytes(folder / name, bytes); }
    std::string get(const std::string& name) const { return read_bytes(folder / name); }
    bool has(const std::string& name) const { return std::filesystem::exists(folder / name); }
    // Everything the printer was sent; empty when it never was.
    std::string printed() const { return read_bytes(temp.path / "printer.out"); }
    unsigned mode(const std::string& name) const {
        struct stat st {};
        if (stat((folder / name).c_str(), &st) != 0) return 0;
        return st.st_mode & 07777;
    }

    // A selection record as the finding functions write it.
    void select(const std::string& password) { put("Selected.dat", "\"" + password + "\"\r\n"); }

    std::string row(int r) const { return screen_row_text(console.screen(), r); }

    // The message of the fatal stop that `run` ends in, or "" when it returns.
    static std::string fatal_message(const std::function<void()>& run) {
        try {
            run();
        } catch (const FatalError& error) {
            return error.what();
        }
        return "";
    }

    // Row `r` (1-25) of every screen shown at a wait, in order.
    std::vector<std::string> rows_shown(int r) const {
        std::vector<std::string> rows;
        for (const std::string& screen : backend.screens()) rows.push_back(screen_row(screen, r));
        return rows;
    }
    // True when some screen shown at a wait had `text` on row `r`.
    bool shown(int r, const std::string& text) const {
        for (const std::string& row_text : rows_shown(r))
            if (row_text == text) return true;
        return false;
    }

    static std::string screen_row(const std::string& screen, int r) {
        std::istringstream lines(screen);
        std::string line;
        for (int i = 1; i <= r && std::getline(lines, line); ++i) {
            if (i == r) return line;
        }
        return "";
    }
};

}  // namespace corvamel::reminders_test
