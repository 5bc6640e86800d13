// Windows paths into Unix paths through Wine, and UTF-8/UTF-16 for the layers.
#include "platform/paths.h"

#ifdef __WINE__
extern "C" char* CDECL wine_get_unix_file_name(const WCHAR* dos);
#endif

bool IsAbsoluteWindowsPath(const std::basic_string<WCHAR>& s)
{
    auto slash = [](WCHAR c) { return c == '\\' || c == '/'; };
    bool drive = s.size() >= 3 && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z')) && s[1] == ':' &&
                 slash(s[2]);
    return drive || (s.size() >= 2 && s[0] == '\\' && s[1] == '\\');
}

std::string ToUnixPath(const std::basic_string<WCHAR>& windowsPath)
{
    if (windowsPath.empty()) return std::string();
#ifdef __WINE__
    char* unixPath = wine_get_unix_file_name(windowsPath.c_str());
    if (!unixPath) return std::string();
    std::string out(unixPath);
    HeapFree(GetProcessHeap(), 0, unixPath);
    return out;
#else
    return Utf8Of(windowsPath);
#endif
}

std::string Utf8Of(const std::basic_string<WCHAR>& text)
{
    if (text.empty()) return std::string();
    int size = static_cast<int>(text.size());
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), size, &out[0], n, nullptr, nullptr);
    return out;
}

std::basic_string<WCHAR> Utf16Of(const std::string& utf8)
{
    if (utf8.empty()) return std::basic_string<WCHAR>();
    int size = static_cast<int>(utf8.size());
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::basic_string<WCHAR> out(n > 0 ? static_cast<size_t>(n) : 0, 0);
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, &out[0], n);
    return out;
}
