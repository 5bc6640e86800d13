// The X child window libmpv draws into, inside the Wine top-level window's X window, and
// the thread that keeps it over the video host window and makes libmpv redraw after Wine
// has painted over it.
#include "platform/mpv/x11_child.h"
#include <X11/Xlib.h>
#include <atomic>
#include <cstdio>

namespace mpvwrap {

namespace {

struct Child {
    Display* display = nullptr;
    Window window = 0;
    Window parent = 0;
    HWND host = nullptr;
    WNDPROC hostProc = nullptr;
    HANDLE thread = nullptr;
    HANDLE stop = nullptr;
    Placement placed;
};
Child g_child;
std::atomic<bool> g_hostPainted{false};

Window FrameWindow(HWND host)
{
    HWND top = GetAncestor(host, GA_ROOT);
    return top ? reinterpret_cast<Window>(GetPropA(top, "__wine_x11_whole_window")) : 0;
}

bool HostPlacement(HWND host, const Placement& last, Placement& out)
{
    HWND top = GetAncestor(host, GA_ROOT);
    RECT h, f;
    if (!top || !GetWindowRect(host, &h) || !GetWindowRect(top, &f)) return false;
    out = PlaceOverHost(h, f, IsWindowVisible(host) != FALSE, last);
    return true;
}

// libmpv's own window is the child of ours: an Expose makes it draw its picture again.
void ExposeVideo(Display* d, Window w)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &count)) return;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, children[i], &a)) continue;
        XEvent e = {};
        e.xexpose.type = Expose;
        e.xexpose.display = d;
        e.xexpose.window = children[i];
        e.xexpose.width = a.width;
        e.xexpose.height = a.height;
        XSendEvent(d, children[i], False, ExposureMask, &e);
    }
    if (children) XFree(children);
}

// The host is covered by the video: it paints nothing, so Wine has little to paint over it.
LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ERASEBKGND) return 1;
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(window, &ps);
        EndPaint(window, &ps);
        g_hostPainted = true;
        return 0;
    }
    return CallWindowProcW(g_child.hostProc, window, message, wParam, lParam);
}

DWORD WINAPI FollowHost(void*)
{
    const DWORD kPeriodMs = 50;
    int soon = 0, later = 0, sinceExpose = 0;
    while (WaitForSingleObject(g_child.stop, kPeriodMs) == WAIT_TIMEOUT) {
        Display* d = g_child.display;
        Placement next;
        bool changed = false;
        if (HostPlacement(g_child.host, g_child.placed, next)) {
            Window frame = FrameWindow(g_child.host);
            if (frame && frame != g_child.parent) {
                XReparentWindow(d, g_child.window, frame, next.x, next.y);
                g_child.parent = frame;
                changed = true;
            }
            if (changed || next != g_child.placed) {
                XMoveResizeWindow(d, g_child.window, next.x, next.y, next.width, next.height);
                XRaiseWindow(d, g_child.window);
                g_child.placed = next;
                changed = true;
            }
        }
        // Wine may paint over the picture at any time: it is drawn again soon after every
        // move or paint of the host, once more a little later, and twice a second anyway.
        if (changed || g_hostPainted.exchange(false)) {
            soon = 2;
            later = 6;
        }
        bool due = (soon > 0 && --soon == 0) | (later > 0 && --later == 0);
        if (due || ++sinceExpose * kPeriodMs >= 500) {
            if (g_child.placed.inView) ExposeVideo(d, g_child.window);
            sinceExpose = 0;
        }
        XFlush(d);
    }
    return 0;
}

}  // namespace

unsigned long CreateVideoChild(HWND host)
{
    DestroyVideoChild();
    Window frame = FrameWindow(host);
    if (!frame) return 0;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 0;
    Placement p;
    HostPlacement(host, p, p);
    XSetWindowAttributes a = {};
    a.background_pixel = BlackPixel(d, DefaultScreen(d));
    Window w = XCreateWindow(d, frame, p.x, p.y, p.width, p.height, 0, CopyFromParent, InputOutput, CopyFromParent,
                             CWBackPixel, &a);
    XMapWindow(d, w);
    XFlush(d);
    g_child.display = d;
    g_child.window = w;
    g_child.parent = frame;
    g_child.host = host;
    g_child.placed = p;
    g_child.hostProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(host, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(HostProc)));
    g_child.stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_child.thread = CreateThread(nullptr, 0, FollowHost, nullptr, 0, nullptr);
    return w;
}

void DestroyVideoChild()
{
    if (!g_child.display) return;
    SetEvent(g_child.stop);
    if (g_child.thread) WaitForSingleObject(g_child.thread, 3000);
    CloseHandle(g_child.thread);
    CloseHandle(g_child.stop);
    if (g_child.hostProc && IsWindow(g_child.host))
        SetWindowLongPtrW(g_child.host, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_child.hostProc));
    XDestroyWindow(g_child.display, g_child.window);
    XCloseDisplay(g_child.display);
    g_child = Child();
}

bool DisplayHasDirectRendering()
{
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    int opcode = 0, event = 0, error = 0;
    bool direct = XQueryExtension(d, "DRI3", &opcode, &event, &error) ||
                  XQueryExtension(d, "DRI2", &opcode, &event, &error);
    XCloseDisplay(d);
    return direct;
}

}  // namespace mpvwrap
