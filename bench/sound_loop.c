/* The floor of a sound directory run: list once, and at each regular file's turn open it without
   following a link, read its status, set its stamp through the descriptor and read it back. */
#include "loop_common.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: sound_loop DIR\n");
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
        const int fd =
            openat(dirFd, entry->d_name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0 || fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
            futimens(fd, times) != 0 || fstat(fd, &status) != 0) {
            perror(entry->d_name);
            closedir(dir);
            return 1;
        }
        close(fd);
    }
    closedir(dir);
    return 0;
}
