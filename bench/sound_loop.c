/* The floor of a sound directory run: list once, and at each regular file's turn open it without
   following a link, read its status, set its stamp through the descriptor and read it back. */
#include "loop_common.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static int OpenedTurn(int dirFd, const char* name, const struct timespec times[2]) {
    const int fd = openat(dirFd, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return -1;
    }
    struct stat status;
    const int done = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                     futimens(fd, times) == 0 && fstat(fd, &status) == 0;
    const int error = errno; /* the failing call's, for the run's message */
    close(fd);
    errno = error;
    return done ? 0 : -1;
}

int main(int argc, char** argv) {
    return RunLoop(argc, argv, "sound_loop", OpenedTurn);
}
