/*
 * Sets, saves and restores signal actions, and lets a handler pass its signal on to the default
 * action. Dying and stopping both go through raise_by_default_action and differ in what follows if
 * the process is still there.
 */
#include "system/signal_dispositions.hpp"

#include <unistd.h>

#include <cstring>

namespace corvamel {

void set_signal_action(int signal, SignalHandler handler, int flags, struct sigaction* previous) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(signal, &action, previous);
}

void restore_signal_action(int signal, const struct sigaction& saved) { sigaction(signal, &saved, nullptr); }

namespace {

void change_mask(int how, int signal) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    sigprocmask(how, &set, nullptr);
}

}  // namespace

void raise_by_default_action(int signal) {
    set_signal_action(signal, SIG_DFL);
    // A signal is normally blocked while its handler runs; without this, raise would only leave it
    // pending until the handler returned.
    change_mask(SIG_UNBLOCK, signal);
    raise(signal);
}

void die_by_default_action(int signal) {
    raise_by_default_action(signal);
    _exit(128 + signal);  // a signal whose default action does not end the process
}

void stop_by_default_action(int signal, SignalHandler handler, int flags) {
    raise_by_default_action(signal);
    // Going on: as it was in the handler.
    change_mask(SIG_BLOCK, signal);
    // Set again only once the signal is blocked, so a new one waits instead of nesting inside the
    // running handler.
    set_signal_action(signal, handler, flags);
}

std::string signal_name(int signal) {
    const char* name = strsignal(signal);
    return name != nullptr ? name : "signal " + std::to_string(signal);
}

SignalIgnored::SignalIgnored(int signal) : signal_(signal) { set_signal_action(signal_, SIG_IGN, 0, &saved_); }

SignalIgnored::~SignalIgnored() { restore_signal_action(signal_, saved_); }

}  // namespace corvamel
