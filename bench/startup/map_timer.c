/* Times a program from its exec to the first window it has mapped on the screen: starts the
 * command, waits for a new top-level window (a window manager's frame or the bare window) to be
 * mapped, prints the milliseconds and ends the program. Usage: map_timer COMMAND [ARG...]
 * Exit status: 0 timed, 1 no window within 20 s, 2 bad use or no display. */
#define _POSIX_C_SOURCE 200809L
#include <X11/Xlib.h>

#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

static void end_child(pid_t child) {
    kill(child, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (waitpid(child, NULL, WNOHANG) == child) {
            return;
        }
        const struct timespec pause = {0, 10000000};
        nanosleep(&pause, NULL);
    }
    kill(child, SIGKILL);
    waitpid(child, NULL, 0);
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: map_timer COMMAND [ARG...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "map_timer: cannot open the display\n");
        return 2;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    const double start = now_ms();
    const pid_t child = fork();
    if (child == 0) {
        close(ConnectionNumber(display));
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    if (child < 0) {
        return 2;
    }
    struct pollfd watch = {ConnectionNumber(display), POLLIN, 0};
    while (now_ms() - start < 20000.0) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect) {
                const double mapped = now_ms();
                printf("%.3f\n", mapped - start);
                end_child(child);
                return 0;
            }
        }
        poll(&watch, 1, 100);
    }
    end_child(child);
    fprintf(stderr, "map_timer: no window was mapped within 20 s\n");
    return 1;
}
