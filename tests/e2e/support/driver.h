// The end-to-end driver: a fresh portable copy of the program, starting it with
// arguments and environment, finding its window, sending it commands, keys and
// hand-off records, dismissing its message boxes, and reading what it left.
#pragma once
#include <windows.h>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace e2e {

using WString = std::basic_string<WCHAR>;

WString W(const std::string& utf8);
std::string U8(const WString& wide);

// The folder of the built program (the parent of the tests folder).
WString BuildDirectory();

// A new, empty folder holding a copy of the program: a portable copy, so its
// settings file and database live beside it.
class PortableCopy {
public:
    explicit PortableCopy(const std::string& name);
    ~PortableCopy();
    const WString& Dir() const { return dir_; }
    WString Exe() const;
    WString Path(const std::string& name) const;   // a file inside the folder
    WString IniPath() const { return Path("Quorvelline.ini"); }
    void WriteIni(const std::string& section, const std::string& key, const std::string& value) const;
    std::string ReadIni(const std::string& section, const std::string& key, const std::string& fallback = "") const;
    WString MakeFile(const std::string& name, const std::string& content = "x") const;   // returns its path
    WString MakeFolder(const std::string& name) const;

private:
    WString dir_;
};

struct App {
    HANDLE process = nullptr;
    HANDLE thread = nullptr;   // kept only for a start made suspended
    DWORD pid = 0;
    HWND window = nullptr;
    ~App();
    App() = default;
    App(const App&) = delete;
    App& operator=(const App&) = delete;
    App(App&& other) noexcept;
};

struct StartOptions {
    std::vector<WString> args;
    std::map<std::string, std::string> env;   // added to the driver's own environment
    WString workingDir;                       // default: the copy's folder
    bool waitForWindow = true;
    DWORD windowTimeoutMs = 15000;
    bool suspended = false;   // created with its first thread suspended, until Resume (no wait for the window)
};

// Starts the program of `copy`. With waitForWindow, waits until its main window exists.
App Start(const PortableCopy& copy, const StartOptions& options = StartOptions());
void Resume(App& app);   // lets a suspended start run
HWND WaitForWindow(DWORD pid, DWORD timeoutMs);
std::vector<HWND> MainWindows();   // every window of class "QuorvellineWindow"
// The top-level windows of a class (hidden ones too) of process `pid` (0: of any process).
std::vector<HWND> TopLevelWindows(DWORD pid, const WCHAR* className);
// Exit code, or -1 after the time-out (the process is then killed).
int WaitForExit(App& app, DWORD timeoutMs = 15000);
bool IsRunning(const App& app);

void PostCommand(HWND window, int id, LPARAM lParam = 0);
bool SendHandoff(HWND window, ULONG_PTR kind, const WString& path);
bool SendRawCopyData(HWND window, ULONG_PTR kind, const void* data, DWORD bytes);
// Waits until a file handed over to the player of `window` no longer joins the playlist
// it started with (a while after its start ended), as a start the user makes later.
bool WaitPastStartJoin(HWND window);
void Close(HWND window);   // WM_CLOSE

// Real key input (SendInput), as the keyboard gives it to the window that has the
// focus: `window`'s top-level window is brought to the foreground first.
bool BringToFront(HWND window);
// The window that has the keyboard focus in the thread that owns `window`.
HWND FocusOf(HWND window);
void PressKey(WORD virtualKey, bool ctrl = false, bool shift = false, bool alt = false);
// A key pressed on the keyboard for `window`, as the user presses it there: its top-level
// window brought to the front, and the key (with its modifiers) sent once the keyboard
// focus is in that window, on it or on one of its controls. False, and no key sent, when
// the focus did not come there in time.
bool PressKeyOn(HWND window, WORD virtualKey, bool ctrl = false, bool shift = false, bool alt = false);

// Message boxes and dialogs (class #32770) of a process: their texts, and pressing
// the button with `buttonId` (IDOK by default) on each one found.
std::vector<std::string> DismissDialogs(DWORD pid, int buttonId = IDOK);
std::vector<std::string> WaitAndDismissDialog(DWORD pid, DWORD timeoutMs, int buttonId = IDOK);

// Files the program leaves.
std::string ReadFileBytes(const WString& path);
std::vector<std::string> ReadLines(const WString& path);   // split at CR LF or LF
WString LogPath();
void DeleteLog();

// What the program said: start it with StartOptions.env[kSpeechLogVariable] set to
// a file (SpeechEnv does that) and it appends one UTF-8 line per call to its
// screen reader: "SPEAK\t1\ttext" (interrupting) or "SPEAK\t0\ttext", and "STOP".
// One delivery joins the announcements queued since the last one with ", ", and
// a line break inside a text is written as one blank.
// The focus reader's lines, "READ\ttext", are kept apart: ReadSpeech leaves them out
// and ReadTexts gives them.
extern const char kSpeechLogVariable[];   // "QUORVELLINE_SPEECH_LOG"
void SpeechEnv(StartOptions& options, const WString& transcriptPath);
std::vector<std::string> ReadSpeech(const WString& transcriptPath);   // every SPEAK and STOP line, in order
// The texts of the READ lines, from the `fromRead`-th READ line on.
std::vector<std::string> ReadTexts(const WString& transcriptPath, size_t fromRead = 0);
// The texts of the SPEAK lines from line `fromLine` on.
std::vector<std::string> SpokenTexts(const WString& transcriptPath, size_t fromLine = 0);
// The line from which what is said next will be: the `fromLine` of the two calls around
// it (a count of SpokenTexts leaves out the STOP lines, and falls earlier).
inline size_t SpeechMark(const WString& transcriptPath) { return ReadSpeech(transcriptPath).size(); }
// Waits until a SPEAK line from `fromLine` on has exactly this text.
bool WaitForSpeech(const WString& transcriptPath, const std::string& text, DWORD timeoutMs = 5000,
                   size_t fromLine = 0);
bool WaitUntil(DWORD timeoutMs, const std::function<bool()>& condition);   // polls every 20 ms
bool PathExists(const WString& path);
// The Unix form of a Windows path (UTF-8), for reading the program's files with
// native libraries such as SQLite; empty when it cannot be mapped.
std::string UnixPath(const WString& path);

// A stand-in for a running instance: owns the single-instance mutex and a window
// of the program's class, and records every WM_COPYDATA it receives.
class FakeInstance {
public:
    struct Record {
        ULONG_PTR kind;
        DWORD bytes;
        WString text;   // the UTF-16 data up to its first NUL
    };
    // With `busyMs`, its thread takes no message for that long after the window is made
    // (an instance busy starting up). With `refuse`, it answers every record with 0, as
    // a player that has begun closing does (the records are kept all the same), and
    // never answers the check a start posts behind its files.
    explicit FakeInstance(DWORD busyMs = 0, bool refuse = false);
    ~FakeInstance();
    // Closes its window and lets the mutex go (call it from the thread that made it).
    void End();
    std::vector<Record> Records();
    HWND Window() const { return window_; }

private:
    static DWORD WINAPI Thread(void* self);
    static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);
    HANDLE thread_ = nullptr;
    HANDLE ready_ = nullptr;
    HANDLE mutex_ = nullptr;
    HWND window_ = nullptr;
    DWORD threadId_ = 0;
    DWORD busyMs_ = 0;
    bool refuse_ = false;
    CRITICAL_SECTION lock_;
    std::vector<Record> records_;
};

}  // namespace e2e
