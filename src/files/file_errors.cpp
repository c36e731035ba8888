#include "files/file_errors.hpp"

#include <cerrno>

namespace corvamel {

std::string file_error_message(int error_number) {
    switch (error_number) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return "Disk full";
    case ENOENT:
    case ENOTDIR:
        return "File not found";
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
        return "Path/File access error";
    default:
        return "Device I/O error";
    }
}

}  // namespace corvamel
