/* The baseline: list a directory once and set each regular file's stamp with one call. */
#include "loop_common.h"

#include <fcntl.h>
#include <sys/stat.h>

static int NamedTurn(int dirFd, const char* name, const struct timespec times[2]) {
    return utimensat(dirFd, name, times, AT_SYMLINK_NOFOLLOW);
}

int main(int argc, char** argv) {
    return RunLoop(argc, argv, "utimensat_loop", NamedTurn);
}
