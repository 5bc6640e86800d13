// Where the X child window that libmpv draws into goes over the video host window.
#include "platform/mpv/x11_child.h"

namespace mpvwrap {

Placement PlaceOverHost(const RECT& host, const RECT& frame, bool hostVisible, const Placement& last)
{
    Placement p;
    int width = host.right - host.left, height = host.bottom - host.top;
    if (!hostVisible || width <= 0 || height <= 0) {
        p.width = last.width > 0 ? last.width : 1;
        p.height = last.height > 0 ? last.height : 1;
        p.x = -p.width - 64;
        p.y = -p.height - 64;
        p.inView = false;
        return p;
    }
    p.x = host.left - frame.left;
    p.y = host.top - frame.top;
    p.width = width;
    p.height = height;
    p.inView = true;
    return p;
}

}  // namespace mpvwrap
