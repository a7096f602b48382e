/* What the C baselines share: the stamp they write, which entries of a listing they take, and the
   listing itself; each baseline is only what it does at a file's turn. */
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>

/* The access time left as it is, the modification time 2001/02/03 04:05:06 local time. */
static inline void WantedTimes(struct timespec times[2]) {
    struct tm fields = {0};
    fields.tm_year = 2001 - 1900;
    fields.tm_mon = 1;
    fields.tm_mday = 3;
    fields.tm_hour = 4;
    fields.tm_min = 5;
    fields.tm_sec = 6;
    fields.tm_isdst = -1;
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = mktime(&fields);
    times[1].tv_nsec = 0;
}

/* A regular file of the listing, asked of the file system only where the listing does not say. */
static inline int IsRegularEntry(int dirFd, const struct dirent* entry) {
    if (entry->d_type != DT_UNKNOWN) {
        return entry->d_type == DT_REG;
    }
    struct stat status;
    return fstatat(dirFd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(status.st_mode);
}

/* One file's turn: 0 when done, else -1 with errno set. */
typedef int (*Turn)(int dirFd, const char* name, const struct timespec times[2]);

/* Lists DIR (argv[1]) once and takes each regular file's turn in the listing's order; the first
   failing turn ends the run. Exit status: 0 done, 1 a failure, 2 bad use. */
static inline int RunLoop(int argc, char** argv, const char* program, Turn turn) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s DIR\n", program);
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
        if (IsRegularEntry(dirFd, entry) && turn(dirFd, entry->d_name, times) != 0) {
            perror(entry->d_name);
            closedir(dir);
            return 1;
        }
    }
    closedir(dir);
    return 0;
}
