// What the console needs from the world: a place to show the screen model,
// a source of keys, and the clocks. Three implementations: the terminal
// (what users run), the stream (scripts and pipes: keys from standard input,
// screens as text on standard output) and the scripted one used by tests
// (keys from a list, a fake clock).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/keys.hpp"
#include "console/screen.hpp"
#include "core/child_exit.hpp"

namespace corvamel {

class Backend {
public:
    virtual ~Backend() = default;

    // Why the console shows the model now.
    enum class Moment {
        wait,     // the program begins to wait: a read_key, a pause, a read_line
                  // once its "? " is written (stream mode writes a screen here)
        echo,     // a key typed into an answer was echoed: show it at once
        working,  // drawn while working (a progress line): a terminal may skip
                  // frames that come too close together; stream mode ignores it
    };
    virtual void present(const Screen& screen, Moment moment) = 0;

    // The next key, or nullopt when `deadline` (monotonic seconds) passes
    // first; no deadline waits for ever. When the input has ended, a wait
    // with a deadline lasts until the deadline and a wait without one throws
    // FatalError("Input past end of file").
    virtual std::optional<Key> wait_key(std::optional<double> deadline) = 0;

    // A key that has come already, without waiting. A pause that such a key
    // ends need not read the clock; by default this looks at the keys with
    // a deadline of now.
    virtual std::optional<Key> key_ready() { return wait_key(monotonic_seconds()); }

    // Drops every key typed but not yet read, and any half-received sequence.
    virtual void flush_input() = 0;

    // The bell for a refused key.
    virtual void bell() = 0;

    // Monotonic seconds, for pauses and elapsed times.
    virtual double monotonic_seconds() = 0;
    // Local time of day in seconds since midnight, to the hundredth.
    virtual float time_of_day() = 0;

    // True when output goes to a screen a person looks at (the fatal report
    // then waits for a key).
    virtual bool is_screen() const = 0;

    // Runs a child process until it has ended.
    //
    // On a terminal the back end gives the child a terminal of its own that
    // it emulates (a pseudo-terminal of the program's, whose foreground the
    // child's process group is, 80 columns by the program's rows): keys
    // typed go to the child, and what the child writes is drawn as a screen
    // of the child's own, which starts as the program's picture `model` and
    // writes in the program's `colours` where the child names none. When the
    // child has ended, that screen (its cells and cursor) is in the result,
    // for the caller to take as its model. Keys typed that the child did not
    // read stay for the program. A stop signal meanwhile is passed on to the
    // child, what is left of it after a short grace is killed, and then the
    // back end throws TerminalLost as at any other wait.
    //
    // Without a terminal the child reads /dev/null and what it writes (its
    // standard output and error) is handed to `output` as it comes, for the
    // caller to write into its model; the result has no screen.
    struct ChildRun {
        ChildExit exit;
        // What the child's terminal showed when the child ended.
        std::optional<Screen> screen;
    };
    virtual ChildRun run_child(const std::vector<std::string>& argv, const Screen& model, Colours colours,
                               const std::function<void(std::string_view)>& output) = 0;

    // The program ends: show the last screen if it changed and give the
    // terminal back. Called once; harmless to call again.
    virtual void finish(const Screen& screen) = 0;
};

}  // namespace corvamel
