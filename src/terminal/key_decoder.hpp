// Turns the bytes a terminal (or a script on a pipe) sends into keys.
//
// A pure state machine: bytes go in with feed(), keys come out with
// next_key(). There is no file descriptor and no clock inside; the caller
// passes the time a byte arrived and asks timeout(now) to settle a
// half-received sequence, so a lone Esc is told from the start of a
// sequence by the caller's clock (on a terminal) or by what follows (on a
// pipe, where end_of_input() settles the rest).
//
// One table accepts what every common terminal family sends: xterm, VTE,
// kitty and alacritty; tmux and screen; rxvt; the Linux console. A CSI or
// SS3 sequence is always consumed whole; one that names no key of ours is a
// key without a character. Bytes of 0x80 and above are UTF-8, mapped to the
// code page 437 code of the character (no such code: a key without one).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/keys.hpp"

namespace corvamel {

class KeyDecoder {
public:
    enum class Input {
        terminal,  // a person at a keyboard: sequences arrive whole, Esc settled by time
        stream,    // bytes from a pipe or file: no timing, and CR LF is one Enter
    };

    // How long a terminal may take between the bytes of one sequence.
    static constexpr double escape_timeout_seconds = 0.050;

    explicit KeyDecoder(Input input = Input::terminal) : input_(input) {}

    // One byte that arrived at `now` (seconds on the caller's clock).
    void feed(std::uint8_t byte, double now = 0);
    void feed(std::string_view bytes, double now = 0);

    // True while a sequence or character is half received.
    bool pending() const { return state_ != State::ground; }
    // When the half-received sequence is to be given up (terminal input only).
    std::optional<double> pending_deadline() const;
    // Gives up a half-received sequence whose deadline has passed: a lone
    // ESC becomes Esc and the bytes after it are decoded as ordinary keys.
    void timeout(double now);
    // Settles whatever is half received at once (the input has ended, or a
    // pipe has nothing more to say before the program must go on).
    void end_of_input();
    // Drops every decoded key and any half-received sequence.
    void reset();
    // Drops only a half-received sequence (its rest went elsewhere, such as
    // to a child process that had the terminal); decoded keys stay.
    void drop_pending();

    std::optional<Key> next_key();
    // Takes the first decoded key equal to `key` out of the queue, wherever
    // it stands; false when there is none.
    bool take(Key key);

private:
    enum class State { ground, escape, csi, linux_function, ss3, utf8 };

    void feed_ground(std::uint8_t byte);
    void feed_escape(std::uint8_t byte);
    void feed_csi(std::uint8_t byte);
    void feed_linux_function(std::uint8_t byte);
    void feed_ss3(std::uint8_t byte);
    void feed_utf8(std::uint8_t byte);
    // The half-received bytes are not a sequence: Esc, then the bytes after
    // the ESC as ordinary keys.
    void abandon_sequence();
    void start_sequence_byte(std::uint8_t byte);
    void finish_csi(char final_byte);
    void finish_ss3(char final_byte);
    void emit(Key key) { keys_.push_back(key); }

    Input input_;
    State state_ = State::ground;
    std::string sequence_;  // the bytes after ESC of the sequence being received
    bool sequence_overflow_ = false;
    double last_byte_time_ = 0;
    bool after_cr_ = false;  // the previous byte was a CR (for CR LF on a pipe)

    char32_t utf8_value_ = 0;
    int utf8_remaining_ = 0;
    char32_t utf8_minimum_ = 0;

    // The keys decoded and not yet read: those from next_ on. A vector
    // rather than a deque, which allocates as it is made: most runs of the
    // stream read a handful of keys.
    std::vector<Key> keys_;
    std::size_t next_ = 0;
};

}  // namespace corvamel
