// Loading libmpv from the lib folder or the search path, resolving its entry points, and
// the test of whether a file is a video; every attempt is logged with the tag "MPV".
#include "playback/video/mpv_loader.h"
#include "playback/video/video.h"
#include "base/log.h"
#include "base/media_types.h"
#include <windows.h>

namespace {

// Set only by TakeMpvModule once every entry point has resolved; while it is set, LoadMpv returns
// true at once without loading again.
HMODULE g_mpvModule = nullptr;
MpvApi g_mpvApi;
// IsMpvAvailable sets this once and never retries a failure; EnsureMpvLoaded calls LoadMpv
// whenever it is not 1, but leaves it unchanged.
int g_mpvLoadState = -1;   // -1 not tried, 0 failed, 1 loaded
// Cleared at the start of each LoadMpv and set to the last failure's text, or by ResolveMpvApi to
// the first missing entry point.
WString g_mpvLoadError;

// Each location tries these names in this order: first every name in the lib folder, then every
// bare name through the search path.
const WCHAR* const kLibraryNames[] = {TEXT("libmpv-2.dll"), TEXT("mpv-2.dll"), TEXT("mpv-1.dll"), TEXT("libmpv.dll")};

// The entry points in the order they are resolved, each with its slot in the table.
template <typename F>
void** Slot(F& field) { return reinterpret_cast<void**>(&field); }

struct Entry {
    const char* name;
    void** slot;
};

std::string Narrow(const WString& text) { return WideToUtf8(text); }

// Builds, for example, LoadLibraryW("mpv-2.dll") failed: followed by the system's text and the
// code in hex.
WString LoadFailure(const WString& function, const WString& what, DWORD code)
{
    return function + TEXT("(\"") + what + TEXT("\") failed: ") + FormatWin32Error(code);
}

// Logs how a load went; a failure also becomes the last error text.
HMODULE Outcome(HMODULE module, const WCHAR* function, const WString& what, WString& lastError)
{
    // Read before any logging, since the logging calls could overwrite the thread's last error.
    DWORD code = GetLastError();
    if (module) {
        LogWrite("MPV", "  -> loaded OK");
        return module;
    }
    LogFormat("MPV", "  -> failed: 0x%08lX", static_cast<unsigned long>(code));
    lastError = LoadFailure(function, what, code);
    return nullptr;
}

HMODULE TryLibFolder(WString& lastError)
{
    WCHAR exe[32768];
    DWORD n = GetModuleFileNameW(nullptr, exe, 32768);
    WString folder(exe, n);
    size_t slash = folder.rfind('\\');
    // With no backslash the folder is empty, so the path becomes "lib\" plus the name, relative to
    // the current directory.
    folder = slash == WString::npos ? WString() : folder.substr(0, slash + 1);
    for (const WCHAR* name : kLibraryNames) {
        WString path = folder + TEXT("lib\\") + name;
        // Paths that reach the wide API's 32767-character limit are skipped.
        if (path.size() >= 32767) continue;
        LogFormat("MPV", "Trying LoadLibraryExW: %s", Narrow(path).c_str());
        // A missing file is logged and recorded as "File not found" rather than going through
        // LoadLibraryExW's error.
        if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
            LogWrite("MPV", "  -> file not present at this path");
            lastError = TEXT("File not found: ") + path;
            continue;
        }
        // With the altered search path, the library's own dependencies are looked up starting from
        // the library's own folder.
        HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (Outcome(module, TEXT("LoadLibraryExW"), path, lastError)) return module;
    }
    return nullptr;
}

HMODULE TryBareNames(WString& lastError)
{
    for (const WCHAR* name : kLibraryNames) {
        LogFormat("MPV", "Trying LoadLibraryW (bare): %s", Narrow(name).c_str());
        // A bare name is found through the system's normal DLL search order.
        HMODULE module = LoadLibraryW(name);
        if (Outcome(module, TEXT("LoadLibraryW"), name, lastError)) return module;
    }
    return nullptr;
}

}  // namespace

WString FormatWin32Error(DWORD code)
{
    WCHAR* buffer = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                             reinterpret_cast<WCHAR*>(&buffer), 0, nullptr);
    WString text = n && buffer ? WString(buffer, n) : WString();
    if (buffer) LocalFree(buffer);
    // The system text typically ends in ".\r\n"; all of that goes before the code is appended in
    // parentheses.
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return text + WStrPrintf(" (0x%08lX)", static_cast<unsigned long>(code));
}

bool ResolveMpvApi(HMODULE module, MpvApi& api, WString& error)
{
    // Each slot points into the caller's api, so resolving writes straight into it.
    const Entry entries[] = {
        {"mpv_create", Slot(api.create)},
        {"mpv_initialize", Slot(api.initialize)},
        {"mpv_destroy", Slot(api.destroy)},
        {"mpv_terminate_destroy", Slot(api.terminate_destroy)},
        {"mpv_set_option", Slot(api.set_option)},
        {"mpv_set_option_string", Slot(api.set_option_string)},
        {"mpv_command", Slot(api.command)},
        {"mpv_command_async", Slot(api.command_async)},
        {"mpv_command_string", Slot(api.command_string)},
        {"mpv_set_property", Slot(api.set_property)},
        {"mpv_set_property_string", Slot(api.set_property_string)},
        {"mpv_get_property", Slot(api.get_property)},
        {"mpv_get_property_string", Slot(api.get_property_string)},
        {"mpv_observe_property", Slot(api.observe_property)},
        {"mpv_wait_event", Slot(api.wait_event)},
        {"mpv_free", Slot(api.free)},
        {"mpv_free_node_contents", Slot(api.free_node_contents)},
        {"mpv_error_string", Slot(api.error_string)},
    };
    for (const Entry& e : entries) {
        FARPROC found = GetProcAddress(module, e.name);
        if (!found) {
            DWORD code = GetLastError();
            error = LoadFailure(TEXT("GetProcAddress"), Utf8ToWide(e.name), code);
            LogFormat("MPV", "GetProcAddress(\"%s\") failed: 0x%08lX", e.name, static_cast<unsigned long>(code));
            // A partly filled table is cleared, so the caller never keeps some entry points
            // without the rest.
            api = MpvApi();
            return false;
        }
        *e.slot = reinterpret_cast<void*>(found);
    }
    return true;
}

bool LoadMpv()
{
    if (g_mpvModule) return true;
    g_mpvLoadError.clear();
    WString lastError;
    HMODULE module = TryLibFolder(lastError);
    if (!module) module = TryBareNames(lastError);
    if (!module) {
        // The fixed text is used only when no attempt recorded an error.
        g_mpvLoadError = lastError.empty() ? WString(TEXT("libmpv-2.dll not found")) : lastError;
        LogFormat("MPV", "All load attempts failed. Last error: %s", Narrow(g_mpvLoadError).c_str());
        return false;
    }
    return TakeMpvModule(module);
}

bool TakeMpvModule(HMODULE module)
{
    LogWrite("MPV", "DLL loaded, resolving exports...");
    MpvApi api;
    // The failure text goes straight into g_mpvLoadError, and the library is freed, so the next
    // LoadMpv starts the search over.
    if (!ResolveMpvApi(module, api, g_mpvLoadError)) {
        FreeLibrary(module);
        return false;
    }
    // Module and table are stored together, and only after every export resolved.
    g_mpvModule = module;
    g_mpvApi = api;
    return true;
}

bool IsMpvAvailable()
{
    if (g_mpvLoadState < 0) g_mpvLoadState = LoadMpv() ? 1 : 0;
    return g_mpvLoadState == 1;
}

bool EnsureMpvLoaded() { return g_mpvLoadState == 1 || LoadMpv(); }

bool HasVideoExtension(const WString& path)
{
    return IsMediaType(ExtensionOf(path), MediaList::VideoEngine);
}

// The extension first: the library (and the video libraries it maps) is loaded only
// once a video is opened, never for an audio file.
bool IsVideoFile(const WString& path) { return HasVideoExtension(path) && IsMpvAvailable(); }

WString GetMpvLoadError() { return g_mpvLoadError; }

const MpvApi& MpvFunctions() { return g_mpvApi; }

void SetMpvFunctionsForTests(const MpvApi& api)
{
    g_mpvApi = api;
    // A table with create set counts as loaded. An empty table returns the state to not tried, so
    // the next IsMpvAvailable attempts the real load again; g_mpvModule is left as it was.
    g_mpvLoadState = api.create ? 1 : -1;
}
