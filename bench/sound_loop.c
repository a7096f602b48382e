/* The floor of a sound directory run: list once, and at each regular file's turn open it without
   following a link, read its status, set its stamp through the descriptor and read it back. */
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
    struct tm fields = {0};
    fields.tm_year = 2001 - 1900;
    fields.tm_mon = 1;
    fields.tm_mday = 3;
    fields.tm_hour = 4;
    fields.tm_min = 5;
    fields.tm_sec = 6;
    fields.tm_isdst = -1;
    const struct timespec times[2] = {{0, UTIME_OMIT}, {mktime(&fields), 0}};
    DIR* dir = opendir(argv[1]);
    if (dir == NULL) {
        perror(argv[1]);
        return 1;
    }
    const int dirFd = dirfd(dir);
    struct dirent* entry;
    while ((entry = readdir(dir)) != NULL) {
        unsigned char type = entry->d_type;
        struct stat status;
        if (type == DT_UNKNOWN) {
            if (fstatat(dirFd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
                continue;
            }
            type = S_ISREG(status.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type != DT_REG) {
            continue;
        }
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
