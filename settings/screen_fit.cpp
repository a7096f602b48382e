// Fitting a placement read from the settings file to the screens there are.
#include "settings/screen_fit.h"

#include <algorithm>
#include <cstdint>

namespace zv {
namespace {

// Wide enough that no sum of two file values overflows.
struct Span {
    std::int64_t left;
    std::int64_t top;
    std::int64_t right;
    std::int64_t bottom;
};

Span SpanOf(const WindowPlacement& p) {
    return {p.x, p.y, std::int64_t{p.x} + p.width, std::int64_t{p.y} + p.height};
}

Span SpanOf(const Rect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

std::int64_t Overlap(const Span& a, const Span& b) {
    const std::int64_t w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const std::int64_t h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

// The screen that shows most of the span, if any shows part of it.
const Rect* ShownOn(const Span& span, const std::vector<Rect>& screens) {
    const Rect* best = nullptr;
    std::int64_t bestArea = 0;
    for (const Rect& screen : screens) {
        const std::int64_t area = Overlap(span, SpanOf(screen));
        if (area > bestArea) {
            best = &screen;
            bestArea = area;
        }
    }
    return best;
}

int Fit(int wanted, int screen, int current) {
    return wanted <= screen ? wanted : std::min(wanted, std::max(screen, current));
}

WindowPlacement FitSize(WindowPlacement wanted, const Rect& screen, const WindowPlacement& stay) {
    wanted.width = Fit(wanted.width, screen.right - screen.left, stay.width);
    wanted.height = Fit(wanted.height, screen.bottom - screen.top, stay.height);
    return wanted;
}

}  // namespace

WindowPlacement FitToScreens(WindowPlacement wanted, const Rect& current,
                             const std::vector<Rect>& screens) {
    const WindowPlacement stay{current.left, current.top, current.right - current.left,
                               current.bottom - current.top};
    if (screens.empty()) {
        return stay;
    }
    if (const Rect* screen = ShownOn(SpanOf(wanted), screens)) {
        const WindowPlacement fitted = FitSize(wanted, *screen, stay);
        // A size cut to the screen can leave a window that reached onto it off it again.
        if (ShownOn(SpanOf(fitted), screens) != nullptr) {
            return fitted;
        }
    }
    wanted.x = stay.x;
    wanted.y = stay.y;
    const Rect* screen = ShownOn(SpanOf(current), screens);
    return FitSize(wanted, screen != nullptr ? *screen : screens.front(), stay);
}

}  // namespace zv
