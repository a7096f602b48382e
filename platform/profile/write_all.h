// Writing a whole text to a descriptor, across short writes and interruptions.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace zv {

// False on a write error (errno tells it) or when nothing more could be written.
inline bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace zv
