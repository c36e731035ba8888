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
// `seconds`; ENOLCK when the system had no lock to give all that time (a
// passing ENOLCK, like EINTR, is asked again within the wait); else the
// errno of flock at once (EOPNOTSUPP, EBADF: no such lock to be had here).
int lock_within(int fd, double seconds);
// Takes the lock at once when it is free: 0, else the errno of flock
// (EWOULDBLOCK: someone holds it).
int lock_at_once(int fd);
// Whether nobody holds an exclusive lock on the file `fd` is open on (a
// shared lock is taken and given back at once). False too when no lock can
// be had at all: then nothing is proved.
bool nobody_holds(int fd);
// Gives the lock back.
void unlock(int fd);

}  // namespace corvamel
