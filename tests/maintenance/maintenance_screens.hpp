// What the SORT and CLEAN tests share: a folder of their own, a console over
// the scripted back end with a clock the test can set for the sort's two
// readings, and the screens it showed, working frames included.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "support/scripted_backend.hpp"
#include "console/screen_text.hpp"
#include "support/console_session.hpp"
#include "support/fatal_message.hpp"
#include "support/screen_lines.hpp"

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

class MaintenanceScreens : public ::testing::Test, protected ConsoleSessionOn<MaintenanceBackend> {
protected:
    std::string last_screen() const { return backend.screens().back(); }
};

}  // namespace corvamel::testing
