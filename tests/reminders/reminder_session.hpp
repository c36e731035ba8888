// A print-menu session over a scripted back end, with its files in a fresh
// temporary folder and the printer writing to a file in another.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commands/printer.hpp"
#include "console/screen_text.hpp"
#include "support/console_session.hpp"
#include "support/fatal_message.hpp"
#include "support/screen_lines.hpp"
#include "support/test_folder.hpp"

namespace corvamel::reminders_test {

using testing::read_bytes;

inline std::string fixture(const std::string& name) {
    const std::filesystem::path path = std::filesystem::path(CORVAMEL_TEST_DATA) / "reminders" / name;
    if (!std::filesystem::exists(path)) ADD_FAILURE() << "missing fixture " << path;
    return read_bytes(path);
}

struct ReminderSession : testing::ConsoleSession {
    // The printer writes outside the program's folder.
    testing::TempFolder printer_folder;
    Printer printer{(printer_folder / "printer.out").string()};

    void put(const std::string& name, const std::string& bytes) { folder.put(name, bytes); }
    std::string get(const std::string& name) const { return folder.get(name); }
    bool has(const std::string& name) const { return folder.has(name); }
    // Everything the printer was sent; empty when it never was.
    std::string printed() const { return read_bytes(printer_folder / "printer.out"); }
    unsigned mode(const std::string& name) const { return folder.mode_of(name); }

    // A selection record as the finding functions write it.
    void select(const std::string& password) { put("Selected.dat", "\"" + password + "\"\r\n"); }

    std::string row(int r) const { return screen_row_text(console.screen(), r); }

    // Row `r` (1-25) of every screen shown at a wait, in order.
    std::vector<std::string> rows_shown(int r) const {
        std::vector<std::string> rows;
        for (const std::string& screen : backend.screens()) rows.push_back(testing::line_of(screen, r));
        return rows;
    }
    // True when some screen shown at a wait had `text` on row `r`.
    bool shown(int r, const std::string& text) const {
        for (const std::string& row_text : rows_shown(r))
            if (row_text == text) return true;
        return false;
    }
};

}  // namespace corvamel::reminders_test
