// How a child process the program ran came out: not started (and why),
// exited with a status, killed by a signal, or lost (it could not be waited
// for, so nothing is known of its end). The system layer decodes a wait
// status into this (system/child_process.hpp); everyone above reads it here.
#pragma once

namespace corvamel {

struct ChildExit {
    enum class End { not_started, lost, exited, killed };

    End end = End::lost;
    // not_started: the error number; exited: the exit status; killed: the
    // signal's number; lost: 0.
    int number = 0;

    static constexpr ChildExit not_started(int error) { return {End::not_started, error}; }
    static constexpr ChildExit exited(int status) { return {End::exited, status}; }
    static constexpr ChildExit killed(int signal) { return {End::killed, signal}; }

    // 0 once it was started.
    int start_error() const { return end == End::not_started ? number : 0; }
    bool exited_with(int status) const { return end == End::exited && number == status; }
    bool killed_by(int signal) const { return end == End::killed && number == signal; }
    // Exited with status 0.
    bool succeeded() const { return exited_with(0); }

    friend bool operator==(const ChildExit&, const ChildExit&) = default;
};

}  // namespace corvamel
