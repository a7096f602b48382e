/* What the C baselines share: the stamp they write and which entries of a listing they take. */
#pragma once

#include <dirent.h>
#include <fcntl.h>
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
