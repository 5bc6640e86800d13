// The focus reader's hooks and what it says. Under Wine 8 an out-of-context window
// event hook in our own process hears EVENT_OBJECT_FOCUS and EVENT_OBJECT_CREATE, and
// the events the program raises itself with NotifyWinEvent, but none of the menu,
// selection, state or value events that Windows raises for its controls. So the reader
// also watches the thread's own messages: every window of the thread gets a window
// procedure in front of its own, which hears the menu loop (WM_ENTERMENULOOP,
// WM_MENUSELECT, WM_EXITMENULOOP, sent to the menu's owner), and a WH_GETMESSAGE hook
// sees each key taken from the queue and posts the thread a message of its own behind
// it, on which the focused control is compared with what was last read of it.
//
// The menu messages are not heard with a WH_CALLWNDPROC hook: under Wine such a hook
// costs every message sent on the thread (each list box row added, each control's
// notification) trips to the Wine server. A WH_CBT hook, which runs only as a window is
// made, activated or given the focus, puts the procedure in front of each new window;
// the procedure it replaced is kept in the process, not in a window property (which
// would cost a trip to the server for each message too).
#include "platform/speech/focus_reader.h"
#include "platform/speech/control_changes.h"
#include "platform/speech/control_reading.h"
#include "platform/speech/reader_words.h"
#include "platform/speech/speechd_client.h"
#include "platform/speech/transcript.h"
#include <string>
#include <unordered_map>
#include <vector>

const char kFocusReaderVariable[] = "QUORVELLINE_FOCUS_READER";

namespace {

struct Reader {
    bool running = false;
    DWORD thread = 0;
    UINT checkMessage = 0;    // posted to the thread behind a key
    bool checkPosted = false;
    bool reading = false;     // inside a reading: the messages it sends are not heard
    HWND root = nullptr;      // the top-level window last read
    ControlSnapshot last;     // the focused control as last read
    ReaderKey key;            // the last key pressed
    bool keepNext = false;    // the next reading follows the last one instead of cutting it
    WString menuItem;         // the menu item last read
    bool menuBarPending = false;   // the menu bar entered, not yet said: nothing was reached in it
    bool menuRead = false;         // something was read since the menu loop began
    HWINEVENTHOOK events = nullptr;
    // Top-level windows of the process's other threads (a box shown from a download's
    // thread), whose keys this thread never sees: a timer follows their focus.
    struct Foreign {
        HWND window;
        DWORD made;
    };
    std::vector<Foreign> foreign;
    UINT_PTR foreignTimer = 0;
    std::unordered_map<HWND, LONG_PTR> procedures;  // each window's own procedure, behind the reader's
};

// Reached through a function: the reader starts while the program's globals are
// still being made, before this file's own would be.
Reader& TheReader()
{
    static Reader reader;
    return reader;
}

#define g_reader TheReader()

// Speaks the lines one after the other; the first cuts off what the reader was saying
// (never the program's own announcements, which have their own output).
void Say(const std::vector<WString>& lines)
{
    bool cut = !g_reader.keepNext;
    g_reader.keepNext = false;
    for (const WString& line : lines) {
        if (line.empty()) continue;
        TranscriptRead(line.c_str());
        SpeechdReaderSpeak(Utf8Of(line).c_str(), cut);
        cut = false;
    }
}

// Reads a new focus: the window's caption when it is another top-level window (and a
// message box's text), then the control.
void ReadFocus(HWND focus)
{
    HWND control = ReportedControl(focus);
    HWND root = GetAncestor(focus, GA_ROOT);
    std::vector<WString> lines;
    if (root != g_reader.root) {
        g_reader.root = root;
        lines.push_back(CaptionUtterance(root));
        lines.push_back(MessageBoxText(root));
    }
    if (control != root) lines.push_back(FocusUtterance(control));
    else if (lines.empty()) lines.push_back(CaptionUtterance(root));
    g_reader.last = TakeSnapshot(control);
    Say(lines);
}

// Reads what changed in the control since it was last read.
void ReadChange(HWND control)
{
    ControlSnapshot now = TakeSnapshot(control);
    std::vector<WString> lines = ChangeUtterances(g_reader.last, now, g_reader.key);
    g_reader.last = now;
    Say(lines);
}

// The focus the reader follows: this thread's, or, while the foreground window is one
// of another thread of the process, that thread's.
HWND CurrentFocus()
{
    if (!g_reader.foreign.empty()) {
        HWND front = GetForegroundWindow();
        DWORD process = 0;
        DWORD thread = front ? GetWindowThreadProcessId(front, &process) : 0;
        if (front && process == GetCurrentProcessId() && thread != g_reader.thread) {
            GUITHREADINFO info = {};
            info.cbSize = sizeof info;
            if (GetGUIThreadInfo(thread, &info) && info.hwndFocus) return info.hwndFocus;
            return front;
        }
    }
    return GetFocus();
}

// After a key: a new focus is read whole, the same one by what changed.
void Check()
{
    HWND focus = CurrentFocus();
    if (!focus) return;
    HWND control = ReportedControl(focus);
    if (control != g_reader.last.control) ReadFocus(focus);
    else ReadChange(control);
}

void PostCheck()
{
    if (g_reader.checkPosted) return;
    g_reader.checkPosted = PostThreadMessageW(g_reader.thread, g_reader.checkMessage, 0, 0) != FALSE;
}

bool OnOurThread(HWND window) { return GetWindowThreadProcessId(window, nullptr) == g_reader.thread; }

const UINT kForeignPollMs = 100;
const DWORD kForeignShowMs = 3000;   // how long a window made hidden is waited for

void CALLBACK OnForeignTimer(HWND, UINT, UINT_PTR, DWORD)
{
    DWORD now = GetTickCount();
    std::vector<Reader::Foreign>& windows = g_reader.foreign;
    for (size_t i = 0; i < windows.size();) {
        HWND w = windows[i].window;
        bool waited = !IsWindowVisible(w) && now - windows[i].made > kForeignShowMs;
        if (!IsWindow(w) || waited) windows.erase(windows.begin() + static_cast<std::ptrdiff_t>(i));
        else ++i;
    }
    if (windows.empty()) {
        KillTimer(nullptr, g_reader.foreignTimer);
        g_reader.foreignTimer = 0;
    }
    // Another thread's window is read whole and as it changes; this thread's only as the
    // focus moves (its changes come with its own keys).
    HWND focus = CurrentFocus();
    if (g_reader.reading || !focus) return;
    if (OnOurThread(focus) && ReportedControl(focus) == g_reader.last.control) return;
    g_reader.reading = true;
    Check();
    g_reader.reading = false;
}

// A top-level window made on another thread of the process is followed while it lasts.
void FollowForeign(HWND window)
{
    for (const Reader::Foreign& f : g_reader.foreign)
        if (f.window == window) return;
    g_reader.foreign.push_back({window, GetTickCount()});
    if (!g_reader.foreignTimer) g_reader.foreignTimer = SetTimer(nullptr, 0, kForeignPollMs, OnForeignTimer);
}

void CALLBACK OnWinEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD)
{
    if (!window || g_reader.reading || !IsWindow(window)) return;
    g_reader.reading = true;
    switch (event) {
    case EVENT_OBJECT_FOCUS:
        // A focus that has moved on since is read when its own event comes.
        if (!OnOurThread(window) || GetFocus() == window) {
            if (ReportedControl(window) != g_reader.last.control) ReadFocus(window);
            else ReadChange(ReportedControl(window));
        }
        break;
    case EVENT_OBJECT_CREATE:
        // A dialog or box that takes the focus while its thread is not the active one
        // raises no focus event: its creation has the focus checked.
        if (object != OBJID_WINDOW || GetAncestor(window, GA_ROOT) != window) break;
        if (OnOurThread(window)) PostCheck();
        else if (GetAncestor(window, GA_PARENT) == GetDesktopWindow()) FollowForeign(window);
        break;
    case EVENT_OBJECT_SELECTION:
    case EVENT_OBJECT_SELECTIONADD:
    case EVENT_OBJECT_SELECTIONREMOVE:
    case EVENT_OBJECT_STATECHANGE:
    case EVENT_OBJECT_VALUECHANGE:
        if (ReportedControl(window) == g_reader.last.control) ReadChange(g_reader.last.control);
        break;
    default:
        break;
    }
    g_reader.reading = false;
}

// A window event hook set while the program is still being loaded hears nothing under
// Wine, so it is set when the thread first takes a message.
void HookWinEvents()
{
    g_reader.events = SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, OnWinEvent, GetCurrentProcessId(), 0,
                                      WINEVENT_OUTOFCONTEXT);
}

LRESULT CALLBACK OnGetMessage(int code, WPARAM removed, LPARAM param)
{
    if (!g_reader.events) HookWinEvents();
    MSG* message = reinterpret_cast<MSG*>(param);
    if (code == HC_ACTION && removed == PM_REMOVE && message) {
        if (message->message == g_reader.checkMessage && !message->hwnd) {
            g_reader.checkPosted = false;
            message->message = WM_NULL;
            if (!g_reader.reading) {
                g_reader.reading = true;
                Check();
                g_reader.reading = false;
            }
        } else if (message->message == WM_KEYDOWN || message->message == WM_SYSKEYDOWN) {
            g_reader.key.virtualKey = static_cast<WORD>(message->wParam);
            g_reader.key.ctrl = GetKeyState(VK_CONTROL) < 0;
            ++g_reader.key.press;
            PostCheck();
        } else if (message->message == WM_CHAR || message->message == WM_KEYUP || message->message == WM_LBUTTONUP) {
            PostCheck();
        } else if (!g_reader.reading && !g_reader.checkPosted) {
            // A focus moved without a focus event (as in a thread that is not the active one).
            // Under Wine each GetFocus is a trip to the server, so it is asked once, and not
            // at all while a check is already on its way.
            HWND focus = GetFocus();
            if (focus && focus != g_reader.last.control) PostCheck();
        }
    }
    return CallNextHookEx(nullptr, code, removed, param);
}

void OnMenuMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ENTERMENULOOP:
        g_reader.menuItem.clear();
        // A popup menu is read as it opens; the menu bar once it reaches an item, so that
        // Alt with a letter that nothing answers (the loop ends at once) says nothing.
        g_reader.menuBarPending = !wParam;
        g_reader.menuRead = wParam != 0;
        if (wParam) {
            Say({ReaderText(ReaderWord::Menu)});
            g_reader.keepNext = true;
        }
        break;
    case WM_MENUSELECT: {
        UINT flags = HIWORD(wParam);
        // The system menu's own entry, which has no text of its own.
        bool system = flags != 0xFFFF && (flags & MF_SYSMENU) && (flags & MF_POPUP);
        WString item = system ? WString(ReaderText(ReaderWord::SystemMenu))
                              : MenuItemUtterance(reinterpret_cast<HMENU>(lParam), LOWORD(wParam), flags);
        if (item.empty() || item == g_reader.menuItem) break;
        g_reader.menuItem = item;
        std::vector<WString> lines;
        if (g_reader.menuBarPending) lines.push_back(ReaderText(ReaderWord::MenuBar));
        g_reader.menuBarPending = false;
        g_reader.menuRead = true;
        lines.push_back(item);
        Say(lines);
        break;
    }
    case WM_EXITMENULOOP:
        g_reader.menuItem.clear();
        g_reader.menuBarPending = false;
        // A loop that read nothing leaves nothing to leave.
        if (!g_reader.menuRead) break;
        g_reader.menuRead = false;
        // The control that has the focus is read again once the menu has gone (after the
        // command the menu chose, which may open a dialog of its own).
        Say({ReaderText(ReaderWord::LeavingMenu)});
        g_reader.keepNext = true;
        g_reader.last = ControlSnapshot();
        PostCheck();
        break;
    default:
        break;
    }
}

bool IsMenuMessage(UINT message)
{
    return message == WM_ENTERMENULOOP || message == WM_MENUSELECT || message == WM_EXITMENULOOP;
}

// A top-level window that holds the focus itself and is given a new title (the main
// window, as what plays changes) is read again by it, as a screen reader reads a change
// of the focused object's name.
void OnNewTitle(HWND window, const WString& before)
{
    if (GetAncestor(window, GA_ROOT) != window || GetFocus() != window || g_reader.last.control != window) return;
    WString now = WindowText(window);
    if (now != before) Say({CaptionUtterance(window)});
}

// A window of ours activated from outside the program (the tray, another program's
// window) is read anew, its caption first, as the focus lands in it.
void OnActivated(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == WA_INACTIVE) return;
    HWND from = reinterpret_cast<HWND>(lParam);
    DWORD process = 0;
    if (from) GetWindowThreadProcessId(from, &process);
    if (from && process == GetCurrentProcessId()) return;
    g_reader.root = nullptr;
    g_reader.last = ControlSnapshot();
    PostCheck();
}

// In front of each window's own procedure: hears the menu loop's messages before the
// window does, and leaves every other message to it.
LRESULT WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool unicode)
{
    auto found = g_reader.procedures.find(window);
    if (found == g_reader.procedures.end())
        return unicode ? DefWindowProcW(window, message, wParam, lParam) : DefWindowProcA(window, message, wParam, lParam);
    WNDPROC own = reinterpret_cast<WNDPROC>(found->second);
    if (message == WM_NCDESTROY) g_reader.procedures.erase(found);
    if (IsMenuMessage(message) && !g_reader.reading) {
        g_reader.reading = true;
        OnMenuMessage(message, wParam, lParam);
        g_reader.reading = false;
    }
    if (message == WM_ACTIVATE && !g_reader.reading) OnActivated(wParam, lParam);
    bool retitled = message == WM_SETTEXT && !g_reader.reading && window == g_reader.last.control;
    WString before = retitled ? WindowText(window) : WString();
    LRESULT result = unicode ? CallWindowProcW(own, window, message, wParam, lParam)
                             : CallWindowProcA(own, window, message, wParam, lParam);
    if (retitled) {
        g_reader.reading = true;
        OnNewTitle(window, before);
        g_reader.reading = false;
    }
    return result;
}

LRESULT CALLBACK WindowProcedureW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return WindowProcedure(window, message, wParam, lParam, true);
}

LRESULT CALLBACK WindowProcedureA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return WindowProcedure(window, message, wParam, lParam, false);
}

// A window keeps its kind of text (wide or narrow) with the procedure put in front.
void FollowWindow(HWND window)
{
    if (GetWindowThreadProcessId(window, nullptr) != g_reader.thread) return;
    bool unicode = IsWindowUnicode(window) != FALSE;
    WNDPROC ours = unicode ? WindowProcedureW : WindowProcedureA;
    LONG_PTR current = unicode ? GetWindowLongPtrW(window, GWLP_WNDPROC) : GetWindowLongPtrA(window, GWLP_WNDPROC);
    if (current == reinterpret_cast<LONG_PTR>(ours)) return;
    LONG_PTR own = unicode ? SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ours))
                           : SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ours));
    if (own) g_reader.procedures[window] = own;
}

LRESULT CALLBACK OnCbt(int code, WPARAM wParam, LPARAM param)
{
    if (code == HCBT_CREATEWND) FollowWindow(reinterpret_cast<HWND>(wParam));
    return CallNextHookEx(nullptr, code, wParam, param);
}

BOOL CALLBACK FollowChild(HWND window, LPARAM)
{
    FollowWindow(window);
    return TRUE;
}

BOOL CALLBACK FollowTopLevel(HWND window, LPARAM)
{
    FollowWindow(window);
    EnumChildWindows(window, FollowChild, 0);
    return TRUE;
}

bool TurnedOff()
{
    char value[16] = {0};
    DWORD n = GetEnvironmentVariableA(kFocusReaderVariable, value, sizeof value);
    if (n == 0 || n >= sizeof value) return false;
    return lstrcmpiA(value, "off") == 0 || lstrcmpA(value, "0") == 0;
}

}  // namespace

bool StartFocusReader()
{
    if (g_reader.running) return true;
    if (TurnedOff()) return false;
    SetReaderFrench(PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_FRENCH);
    g_reader.thread = GetCurrentThreadId();
    g_reader.checkMessage = RegisterWindowMessageW(TEXT("QuorvellineFocusReaderCheck"));
    HHOOK keys = SetWindowsHookExW(WH_GETMESSAGE, OnGetMessage, nullptr, g_reader.thread);
    HHOOK windows = SetWindowsHookExW(WH_CBT, OnCbt, nullptr, g_reader.thread);
    // Windows made before the reader started.
    if (windows) EnumThreadWindows(g_reader.thread, FollowTopLevel, 0);
    g_reader.running = keys && windows && g_reader.checkMessage;
    return g_reader.running;
}
