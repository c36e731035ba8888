#include "system/signal_dispositions.hpp"

namespace corvamel {

void set_signal_action(int signal, SignalHandler handler, int flags, struct sigaction* previous) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(signal, &action, previous);
}

void restore_signal_action(int signal, const struct sigaction& saved) { sigaction(signal, &saved, nullptr); }

SignalIgnored::SignalIgnored(int signal) : signal_(signal) { set_signal_action(signal_, SIG_IGN, 0, &saved_); }

SignalIgnored::~SignalIgnored() { restore_signal_action(signal_, saved_); }

}  // namespace corvamel
