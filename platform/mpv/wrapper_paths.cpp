// Windows paths into Unix paths for native libmpv, and the sound-output test hook.
#include "platform/mpv/wrapper_paths.h"
#include <cstdlib>
#include <vector>
#include <windows.h>

namespace mpvwrap {

namespace {

std::basic_string<WCHAR> Wide(const std::string& utf8)
{
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    std::vector<WCHAR> out(n > 0 ? n : 1);
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, out.data(), n);
    return out.data();
}

std::string Environment(const WCHAR* name)
{
    WCHAR value[4096];
    DWORD n = GetEnvironmentVariableW(name, value, 4096);
    if (n == 0 || n >= 4096) return std::string();
    int size = WideCharToMultiByte(CP_UTF8, 0, value, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? size : 0, '\0');
    if (size > 0) WideCharToMultiByte(CP_UTF8, 0, value, static_cast<int>(n), &out[0], size, nullptr, nullptr);
    return out;
}

bool IsWindowsPath(const std::string& s)
{
    bool drive = s.size() >= 3 && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z')) && s[1] == ':' &&
                 (s[2] == '\\' || s[2] == '/');
    return drive || s.compare(0, 2, "\\\\") == 0;
}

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

std::string UnixPathOf(const std::string& utf8)
{
    if (!IsWindowsPath(utf8)) return utf8;
    char* unix = wine_get_unix_file_name(Wide(utf8).c_str());
    if (!unix) return utf8;
    std::string out = unix;
    HeapFree(GetProcessHeap(), 0, unix);
    return out;
}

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

SoundHook ParseSoundHook(const std::string& value)
{
    SoundHook hook;
    size_t colon = value.find(':');
    hook.output = value.substr(0, colon);
    if (colon != std::string::npos) hook.file = UnixPathOf(value.substr(colon + 1));
    return hook;
}

void ExportWindowsEnvironment()
{
    static const char* const kUnixOnly[] = {"PATH", "TEMP", "TMP", "HOME", "PWD", "SHELL", "USER", "LOGNAME"};
    WCHAR* block = GetEnvironmentStringsW();
    for (const WCHAR* entry = block; block && *entry; entry += lstrlenW(entry) + 1) {
        int n = WideCharToMultiByte(CP_UTF8, 0, entry, -1, nullptr, 0, nullptr, nullptr);
        std::string text(n > 0 ? n - 1 : 0, '\0');
        if (n > 1) WideCharToMultiByte(CP_UTF8, 0, entry, -1, &text[0], n, nullptr, nullptr);
        size_t eq = text.find('=', 1);
        if (eq == std::string::npos) continue;
        std::string name = text.substr(0, eq);
        bool unixOnly = false;
        for (const char* keep : kUnixOnly) unixOnly = unixOnly || lstrcmpiA(name.c_str(), keep) == 0;
        if (!unixOnly) setenv(name.c_str(), text.c_str() + eq + 1, 1);
    }
    if (block) FreeEnvironmentStringsW(block);
}

SoundHook ReadSoundHook() { return ParseSoundHook(Environment(u"QUORVELLINE_VIDEO_AO")); }

}  // namespace mpvwrap
