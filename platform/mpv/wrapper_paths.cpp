// Windows paths into Unix paths for native libmpv, and the sound-output test hook.
#include "platform/mpv/wrapper_paths.h"
#include "platform/paths.h"
#include <cstdlib>
#include <windows.h>

namespace mpvwrap {

namespace {

// Empty when the variable is unset or empty, or when it does not fit: the call then returns the
// size it needs, which is 4096 or more.
std::string Environment(const WCHAR* name)
{
    WCHAR value[4096];
    DWORD n = GetEnvironmentVariableW(name, value, 4096);
    if (n == 0 || n >= 4096) return std::string();
    return Utf8Of(std::basic_string<WCHAR>(value, n));
}

// Compares the last four characters case-insensitively, lowering only ASCII letters.
bool EndsWithExe(const std::string& s)
{
    if (s.size() < 4) return false;
    std::string tail = s.substr(s.size() - 4);
    for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return tail == ".exe";
}

}  // namespace

bool CommandNamesFile(const std::string& command)
{
    return command == "loadfile" || command == "sub-add" || command == "screenshot-to-file";
}

// Anything but an absolute Windows path passes through unchanged, as does a path whose Unix form
// comes back empty.
std::string UnixPathOf(const std::string& utf8)
{
    std::basic_string<WCHAR> wide = Utf16Of(utf8);
    if (!IsAbsoluteWindowsPath(wide)) return utf8;
    std::string unix = ToUnixPath(wide);
    return unix.empty() ? utf8 : unix;
}

// Only the first occurrence is rewritten; the value runs to the next comma. For
// "a=1,ytdl_hook-ytdl_path=C:\t\yt-dlp.exe,b=2" the path ends in ".exe", so it becomes
// QUORVELLINE_YTDLP or "yt-dlp", and ",b=2" is kept.
std::string UnixScriptOpts(const std::string& opts)
{
    const std::string key = "ytdl_hook-ytdl_path=";
    size_t at = opts.find(key);
    if (at == std::string::npos) return opts;
    size_t from = at + key.size(), end = opts.find(',', from);
    std::string path = opts.substr(from, end == std::string::npos ? std::string::npos : end - from);
    std::string unix = UnixPathOf(path);
    if (EndsWithExe(unix)) {
        unix = Environment(u"QUORVELLINE_YTDLP");
        if (unix.empty()) unix = "yt-dlp";
    }
    return opts.substr(0, from) + unix + (end == std::string::npos ? std::string() : opts.substr(end));
}

// The string is split at its first colon, so "pcm:C:\a.wav" gives output "pcm" and file "C:\a.wav"
// in Unix form. Without a colon the whole value is the output and the file stays empty.
SoundHook ParseSoundHook(const std::string& value)
{
    SoundHook hook;
    size_t colon = value.find(':');
    hook.output = value.substr(0, colon);
    if (colon != std::string::npos) hook.file = UnixPathOf(value.substr(colon + 1));
    return hook;
}

// The search for '=' starts at 1 so that a name beginning with '=' keeps that character. Names are
// matched case-insensitively, and existing Unix values are overwritten.
void ExportWindowsEnvironment()
{
    static const char* const kUnixOnly[] = {"PATH", "TEMP", "TMP", "HOME", "PWD", "SHELL", "USER", "LOGNAME"};
    WCHAR* block = GetEnvironmentStringsW();
    for (const WCHAR* entry = block; block && *entry; entry += lstrlenW(entry) + 1) {
        std::string text = Utf8Of(entry);
        size_t eq = text.find('=', 1);
        if (eq == std::string::npos) continue;
        std::string name = text.substr(0, eq);
        bool unixOnly = false;
        for (const char* keep : kUnixOnly) unixOnly = unixOnly || lstrcmpiA(name.c_str(), keep) == 0;
        if (!unixOnly) setenv(name.c_str(), text.c_str() + eq + 1, 1);
    }
    if (block) FreeEnvironmentStringsW(block);
}

// With the variable unset, the output is empty and ApplySoundHook changes nothing.
SoundHook ReadSoundHook() { return ParseSoundHook(Environment(u"QUORVELLINE_VIDEO_AO")); }

}  // namespace mpvwrap
