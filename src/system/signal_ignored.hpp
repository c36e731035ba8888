// A signal ignored for a while: while one of these lives its signal is
// ignored, and the action it had before is put back at its end.
#pragma once

#include <signal.h>

namespace corvamel {

class SignalIgnored {
public:
    explicit SignalIgnored(int signal) : signal_(signal) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(signal_, &ignore, &saved_);
    }
    ~SignalIgnored() { sigaction(signal_, &saved_, nullptr); }
    SignalIgnored(const SignalIgnored&) = delete;
    SignalIgnored& operator=(const SignalIgnored&) = delete;

private:
    int signal_;
    struct sigaction saved_ {};
};

}  // namespace corvamel
