// The focus reader's hooks and what it says. Under Wine 8 an out-of-context window
// event hook in our own process hears EVENT_OBJECT_FOCUS and EVENT_OBJECT_CREATE, and
// the events the program raises itself with NotifyWinEvent, but none of the menu,
// selection, state or value events that Windows raises for its controls. So the reader
// also watches the thread's own messages: a WH_CALLWNDPROC hook hears the menu loop
// (WM_ENTERMENULOOP, WM_MENUSELECT, WM_EXITMENULOOP), and a WH_GETMESSAGE hook sees each
// key taken from the queue and posts the thread a message of its own behind it, on
// which the focused control is compared with what was last read of it.
#include "platform/speech/focus_reader.h"
#include "platform/speech/control_changes.h"
#include "platform/speech/control_reading.h"
#include "platform/speech/reader_words.h"
#include "platform/speech/speechd_client.h"
#include "platform/speech/transcript.h"
#include <string>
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
    HWINEVENTHOOK events = nullptr;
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
        SpeechdReaderSpeak(WideToUtf8(line).c_str(), cut);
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

// After a key: a new focus is read whole, the same one by what changed.
void Check()
{
    HWND focus = GetFocus();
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
        if (object == OBJID_WINDOW && OnOurThread(window) && GetAncestor(window, GA_ROOT) == window) PostCheck();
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
            PostCheck();
        } else if (message->message == WM_CHAR || message->message == WM_KEYUP || message->message == WM_LBUTTONUP) {
            PostCheck();
        } else if (!g_reader.reading && GetFocus() != g_reader.last.control && GetFocus()) {
            // A focus moved without a focus event (as in a thread that is not the active one).
            PostCheck();
        }
    }
    return CallNextHookEx(nullptr, code, removed, param);
}

void OnMenuMessage(const CWPSTRUCT& sent)
{
    switch (sent.message) {
    case WM_ENTERMENULOOP:
        g_reader.menuItem.clear();
        Say({ReaderText(sent.wParam ? ReaderWord::Menu : ReaderWord::MenuBar)});
        g_reader.keepNext = true;
        break;
    case WM_MENUSELECT: {
        WString item = MenuItemUtterance(reinterpret_cast<HMENU>(sent.lParam), LOWORD(sent.wParam),
                                         HIWORD(sent.wParam));
        if (item.empty() || item == g_reader.menuItem) break;
        g_reader.menuItem = item;
        Say({item});
        break;
    }
    case WM_EXITMENULOOP:
        g_reader.menuItem.clear();
        Say({ReaderText(ReaderWord::LeavingMenu)});
        break;
    default:
        break;
    }
}

LRESULT CALLBACK OnCallWndProc(int code, WPARAM wParam, LPARAM param)
{
    const CWPSTRUCT* sent = reinterpret_cast<const CWPSTRUCT*>(param);
    if (code == HC_ACTION && sent && !g_reader.reading &&
        (sent->message == WM_ENTERMENULOOP || sent->message == WM_MENUSELECT || sent->message == WM_EXITMENULOOP)) {
        g_reader.reading = true;
        OnMenuMessage(*sent);
        g_reader.reading = false;
    }
    return CallNextHookEx(nullptr, code, wParam, param);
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
    HHOOK menus = SetWindowsHookExW(WH_CALLWNDPROC, OnCallWndProc, nullptr, g_reader.thread);
    g_reader.running = keys && menus && g_reader.checkMessage;
    return g_reader.running;
}

bool FocusReaderRunning() { return g_reader.running; }
