/* The baseline: list a directory once and set each regular file's stamp with one call. */
#include "loop_common.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: utimensat_loop DIR\n");
        return 2;
    }
    struct timespec times[2];
    WantedTimes(times);
    DIR* dir = opendir(argv[1]);
    if (dir == NULL) {
        perror(argv[1]);
        return 1;
    }
    const int fd = dirfd(dir);
    struct dirent* entry;
    while ((entry = readdir(dir)) != NULL) {
        if (IsRegularEntry(fd, entry) &&
            utimensat(fd, entry->d_name, times, AT_SYMLINK_NOFOLLOW) != 0) {
            perror(entry->d_name);
            closedir(dir);
            return 1;
        }
    }
    closedir(dir);
    return 0;
}
