// The back end of the tests: keys come from a script, time is a fake clock
// that moves only when the program waits, and every screen the program
// shows while waiting is kept as text.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "console/backend.hpp"

namespace corvamel {

class ScriptedBackend : public Backend {
public:
    // Keys in the notation of support/key_notation.hpp, already typed (type-ahead).
    void type(std::string_view notation);
    // Keys that are pressed when the fake clock reaches `seconds`.
    void type_at(double seconds, std::string_view notation);

    // The screens shown at each wait, as 25 lines of text (code page 437
    // glyphs as UTF-8, trailing blanks removed), one string per screen.
    const std::vector<std::string>& screens() const { return screens_; }
    const Screen& last_presented() const { return last_; }
    int bells() const { return bells_; }
    bool finished() const { return finished_; }

    void set_time_of_day(float seconds) { time_of_day_ = seconds; }
    void set_monotonic(double seconds) { now_ = seconds; }
    // Each call of time_of_day advances the clock by this much (to time a sort).
    void set_time_of_day_step(float seconds) { time_of_day_step_ = seconds; }

    void present(const Screen& screen, Moment moment) override;
    std::optional<Key> wait_key(std::optional<double> deadline) override;
    void flush_input() override;
    void bell() override { ++bells_; }
    double monotonic_seconds() override { return now_; }
    float time_of_day() override;
    bool is_screen() const override { return screen_; }
    // As in stream mode: the child reads /dev/null, its output goes to `output`.
    ChildRun run_child(const std::vector<std::string>& argv, const Screen& model, Colours colours,
                       const std::function<void(std::string_view)>& output) override;
    void set_is_screen(bool on) { screen_ = on; }
    void finish(const Screen& screen) override;

private:
    struct Timed {
        double at;
        Key key;
    };
    std::deque<Timed> keys_;
    std::vector<std::string> screens_;
    Screen last_;
    double now_ = 0;
    float time_of_day_ = 36000.0f;
    float time_of_day_step_ = 0;
    int bells_ = 0;
    bool screen_ = true;
    bool finished_ = false;
};

}  // namespace corvamel
