// A file size limit (RLIMIT_FSIZE) for the life of the object. Past it a
// write fails with EFBIG as on a full disk; SIGXFSZ is ignored meanwhile, as
// it is for a whole run of the program, so the write comes back with the
// error instead of ending the test.
#pragma once

#include <sys/resource.h>

#include "system/signal_dispositions.hpp"

namespace corvamel::testing {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &saved_); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    ProgramDispositions dispositions_;
    rlimit saved_;
};

}  // namespace corvamel::testing
