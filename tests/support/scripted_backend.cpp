#include "support/scripted_backend.hpp"

#include "core/fatal.hpp"
#include "console/screen_text.hpp"
#include "support/key_notation.hpp"
#include "system/child_process.hpp"

namespace corvamel {

void ScriptedBackend::type(std::string_view notation) { type_at(now_, notation); }

void ScriptedBackend::type_at(double seconds, std::string_view notation) {
    for (const Key& key : testing::keys_from_notation(notation)) keys_.push_back(Timed{seconds, key});
}

Backend::ChildRun ScriptedBackend::run_child(const std::vector<std::string>& argv, const Screen&, Colours,
                                             const std::function<void(std::string_view)>& output) {
    return ChildRun{run_child_collecting_output(argv, output), std::nullopt};
}

void ScriptedBackend::present(const Screen& screen, Moment moment) {
    if (moment != Moment::wait) return;
    // Waiting again on an unchanged screen adds no entry, so a list index counts changes, not
    // waits.
    if (!screens_.empty() && screen == last_) return;
    last_ = screen;
    screens_.push_back(screen_text(screen));
}

std::optional<Key> ScriptedBackend::wait_key(std::optional<double> deadline) {
    if (!keys_.empty() && (!deadline || keys_.front().at <= *deadline)) {
        if (keys_.front().at > now_) now_ = keys_.front().at;
        const Key key = keys_.front().key;
        keys_.pop_front();
        return key;
    }
    // With no key left and no deadline the wait could never end, so it throws.
    if (!deadline) throw FatalError("Input past end of file");
    if (*deadline > now_) now_ = *deadline;
    return std::nullopt;
}

void ScriptedBackend::flush_input() {
    // Only the keys already pressed are dropped; keys scripted for later
    // are still to come.
    while (!keys_.empty() && keys_.front().at <= now_) keys_.pop_front();
}

float ScriptedBackend::time_of_day() {
    const float now = time_of_day_;
    time_of_day_ += time_of_day_step_;
    return now;
}

void ScriptedBackend::finish(const Screen& screen) {
    if (finished_) return;
    finished_ = true;
    if (screens_.empty() || !(screen == last_)) {
        last_ = screen;
        screens_.push_back(screen_text(screen));
    }
}

}  // namespace corvamel
