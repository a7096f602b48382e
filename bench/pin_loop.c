/* The floor of a directory run that also never opens what is put under a name after the listing
   (a FIFO, a device): as the sound loop, but each file is pinned with a path descriptor, which
   opens nothing, and its stamp is set and read back through the pin. */
#define _GNU_SOURCE
#include "loop_common.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static int PinnedTurn(int dirFd, const char* name, const struct timespec times[2]) {
    const int pin = openat(dirFd, name, O_PATH | O_CLOEXEC | O_NOFOLLOW);
    if (pin < 0) {
        return -1;
    }
    struct stat status;
    const int done = fstat(pin, &status) == 0 && S_ISREG(status.st_mode) &&
                     utimensat(pin, "", times, AT_EMPTY_PATH) == 0 && fstat(pin, &status) == 0;
    const int error = errno; /* the failing call's, for the run's message */
    close(pin);
    errno = error;
    return done ? 0 : -1;
}

int main(int argc, char** argv) {
    return RunLoop(argc, argv, "pin_loop", PinnedTurn);
}
