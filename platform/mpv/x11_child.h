// The X window that native libmpv draws into: a child of the Wine top-level window's
// own X window, kept over the video host window (moved, sized, shown and hidden with it).
#pragma once
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace mpvwrap {

// Where the child goes inside the top-level window's X window, from the host's and the
// top-level window's screen rectangles. A hidden or empty host puts the child out of
// view, keeping its last size: the child itself stays mapped, because libmpv takes any
// map of its parent window for its own.
struct Placement {
    int x = 0, y = 0, width = 1, height = 1;
    bool inView = false;
    bool operator==(const Placement& o) const
    {
        return x == o.x && y == o.y && width == o.width && height == o.height && inView == o.inView;
    }
    bool operator!=(const Placement& o) const { return !(*this == o); }
};
Placement PlaceOverHost(const RECT& host, const RECT& frame, bool hostVisible, const Placement& last);

// Creates the child over `host` and starts following it; 0 when there is no X window to
// put it in. One child at a time.
unsigned long CreateVideoChild(HWND host);
void DestroyVideoChild();

// Whether the display can render with a GPU (direct rendering); false under Xvfb.
bool DisplayHasDirectRendering();

}  // namespace mpvwrap
