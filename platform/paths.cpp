// Windows paths into Unix paths through Wine, and the one UTF-8/UTF-16 conversion.
#include "platform/paths.h"

#ifdef __WINE__
// The string this returns is allocated on the process heap, so ToUnixPath copies it into a
// std::string before releasing it with HeapFree.
extern "C" char* CDECL wine_get_unix_file_name(const WCHAR* dos);
#endif

bool IsAbsoluteWindowsPath(const WString& s)
{
    auto slash = [](WCHAR c) { return c == '\\' || c == '/'; };
    // Only ASCII drive letters count, and the separator after the colon is required: "C:\x" and
    // "C:/x" pass, while "C:x" (drive-relative) and "C:" do not. A UNC path must begin with two
    // backslashes, so "//server" is not accepted.
    bool drive = s.size() >= 3 && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z')) && s[1] == ':' &&
                 slash(s[2]);
    return drive || (s.size() >= 2 && s[0] == '\\' && s[1] == '\\');
}

std::string ToUnixPath(const WString& windowsPath)
{
    // An empty path returns empty without calling into Wine.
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

namespace {

std::string Utf8OfUnits(const WCHAR* text, size_t length)
{
    if (length == 0) return std::string();
    // Passing the length rather than -1 means no terminator is counted and NULs inside the text
    // are converted too.
    int size = static_cast<int>(length);
    // The first call, with no buffer, returns the byte count needed (for example 2 for one "é"
    // unit), and the second call fills the buffer. A count of zero or less yields an empty string.
    int n = WideCharToMultiByte(CP_UTF8, 0, text, size, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text, size, &out[0], n, nullptr, nullptr);
    return out;
}

WString Utf16OfBytes(const char* utf8, size_t length)
{
    if (length == 0) return WString();
    int size = static_cast<int>(length);
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8, size, nullptr, 0);
    WString out(n > 0 ? static_cast<size_t>(n) : 0, 0);
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8, size, &out[0], n);
    return out;
}

}  // namespace

std::string Utf8Of(const WString& text) { return Utf8OfUnits(text.data(), text.size()); }

WString Utf16Of(const std::string& utf8) { return Utf16OfBytes(utf8.data(), utf8.size()); }

std::string Utf8Of(const WCHAR* text)
{
    // The length is counted up to the first NUL, so nothing after it is converted.
    return text ? Utf8OfUnits(text, std::char_traits<WCHAR>::length(text)) : std::string();
}

WString Utf16Of(const char* utf8) { return utf8 ? Utf16OfBytes(utf8, std::char_traits<char>::length(utf8)) : WString(); }
