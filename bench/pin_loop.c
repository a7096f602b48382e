/* The floor of a directory run that also never opens what is put under a name after the listing
   (a FIFO, a device): as the sound loop, but each file is pinned with a path descriptor, which
   opens nothing, and its stamp is set and read back through the pin. */
#define _GNU_SOURCE
#include "loop_common.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: pin_loop DIR\n");
        return 2;
    }
    struct timespec times[2];
    WantedTimes(times);
    DIR* dir = opendir(argv[1]);
    if (dir == NULL) {
        perror(argv[1]);
        return 1;
    }
    const int dirFd = dirfd(dir);
    struct dirent* entry;
    while ((entry = readdir(dir)) != NULL) {
        if (!IsRegularEntry(dirFd, entry)) {
            continue;
        }
        struct stat status;
        const int pin = openat(dirFd, entry->d_name, O_PATH | O_CLOEXEC | O_NOFOLLOW);
        if (pin < 0 || fstat(pin, &status) != 0 || !S_ISREG(status.st_mode) ||
            utimensat(pin, "", times, AT_EMPTY_PATH) != 0 || fstat(pin, &status) != 0) {
            perror(entry->d_name);
            closedir(dir);
            return 1;
        }
        close(pin);
    }
    closedir(dir);
    return 0;
}
