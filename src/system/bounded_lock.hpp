// An exclusive advisory lock (flock) on an open descriptor, waited for at
// most a given time: no wait for ever, and no spinning while it waits.
//
// The wait is one blocking flock, cut short by a timer signal of its own (a
// real-time signal with a handler that does nothing, installed for the wait
// and put back after it), which repeats after the deadline so that an
// expiry that comes just before the call cannot be missed.
#pragma once

namespace corvamel {

// 0 once the lock is held; ETIMEDOUT when another holder kept it for
// `seconds`; else the errno of flock (ENOLCK, EOPNOTSUPP: the file system
// keeps no such locks).
int lock_within(int fd, double seconds);
// Gives the lock back.
void unlock(int fd);

}  // namespace corvamel
