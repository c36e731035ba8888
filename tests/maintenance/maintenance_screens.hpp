// What the SORT and CLEAN tests share: a folder of their own, a console over
// the scripted back end with a clock the test can set for the sort's two
// readings, and the screens it showed, working frames included.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/scripted_backend.hpp"
#include "console/screen_text.hpp"
#include "files/file_test_support.hpp"
#include "files/files.hpp"

namespace corvamel::testing {

// The scripted back end, with the readings of the monotonic clock that the
// next calls get (then the fake clock again) and the frames drawn while
// working, which the scripted back end does not keep.
class MaintenanceBackend : public ScriptedBackend {
public:
    std::deque<double> readings;
    std::vector<std::string> working_frames;

    double monotonic_seconds() override {
        if (readings.empty()) return ScriptedBackend::monotonic_seconds();
        const double reading = readings.front();
        readings.pop_front();
        return reading;
    }
    void present(const Screen& screen, Moment moment) override {
        if (moment == Moment::working) working_frames.push_back(screen_text(screen));
        ScriptedBackend::present(screen, moment);
    }
};

// Row `row` (1-25) of a screen's text.
inline std::string row_of(const std::string& screen, int row) {
    std::size_t start = 0;
    for (int r = 1; r < row; ++r) start = screen.find('\n', start) + 1;
    return screen.substr(start, screen.find('\n', start) - start);
}

// Text placed at a column, as a row of the screen text shows it.
inline std::string at_column(int column, const std::string& text) {
    return std::string(static_cast<std::size_t>(column - 1), ' ') + text;
}

inline std::string lines(const std::vector<std::string>& records) {
    std::string bytes;
    for (const std::string& record : records) bytes += record + "\r\n";
    return bytes;
}

class MaintenanceScreens : public ::testing::Test {
protected:
    TempFolder folder;
    MaintenanceBackend backend;
    Console console{backend};
    Files files{folder.path()};

    std::string last_screen() const { return backend.screens().back(); }
};

}  // namespace corvamel::testing
