// Reports the shape of the X pointer for the end-to-end tests, each time the shown shape changes.
//
// Usage: zv_cursor_watch
// Prints one line at start and one per change of the displayed cursor, until standard input
// closes: "<name or -> <width>x<height>+<xhot>+<yhot> <hash of the pixels>". Exit status 0, or
// 2 when the display or its XFixes extension is missing.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

namespace {

void PrintShape(Display* display) {
    XFixesCursorImage* image = XFixesGetCursorImage(display);
    if (image == nullptr) {
        std::printf("none\n");
        std::fflush(stdout);
        return;
    }
    // FNV-1a over the ARGB pixels: equal shapes give equal hashes.
    std::uint64_t hash = 14695981039346656037ULL;
    const unsigned long count = static_cast<unsigned long>(image->width) * image->height;
    for (unsigned long i = 0; i < count; ++i) {
        hash = (hash ^ (image->pixels[i] & 0xFFFFFFFFUL)) * 1099511628211ULL;
    }
    const char* name = image->name != nullptr && image->name[0] != '\0' ? image->name : "-";
    std::printf("%s %ux%u+%u+%u %016llx\n", name, image->width, image->height, image->xhot,
                image->yhot, static_cast<unsigned long long>(hash));
    std::fflush(stdout);
    XFree(image);
}

}  // namespace

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "zv_cursor_watch: cannot open the display\n");
        return 2;
    }
    int eventBase = 0;
    int errorBase = 0;
    if (!XFixesQueryExtension(display, &eventBase, &errorBase)) {
        std::fprintf(stderr, "zv_cursor_watch: the display has no XFixes\n");
        XCloseDisplay(display);
        return 2;
    }
    XFixesSelectCursorInput(display, DefaultRootWindow(display), XFixesDisplayCursorNotifyMask);
    XSync(display, False);
    PrintShape(display);
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == eventBase + XFixesCursorNotify) {
                PrintShape(display);
            }
        }
        if (poll(fds, 2, -1) < 0) {
            break;
        }
        char byte = 0;
        if ((fds[1].revents & (POLLIN | POLLHUP)) != 0 && read(STDIN_FILENO, &byte, 1) <= 0) {
            break;
        }
    }
    XCloseDisplay(display);
    return 0;
}
