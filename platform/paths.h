// The one conversion from the Windows paths the program holds to the Unix paths that
// native libraries and tools open, as Wine maps them, for the program and every layer
// under platform/, with the UTF-16 string type and the one UTF-8/UTF-16 conversion the
// program (base/text.h) and the layers share.
#pragma once
#include <windows.h>
#include <string>

// The one UTF-16 string type (WCHAR is char16_t here, wchar_t on Windows).
using WString = std::basic_string<WCHAR>;

// "C:\...", "C:/..." or "\\server\...".
bool IsAbsoluteWindowsPath(const WString& path);
// The Unix form of a Windows path, UTF-8; empty when Wine cannot map it. (Built for
// Windows, where native libraries take Windows paths, it is the path in UTF-8.)
std::string ToUnixPath(const WString& windowsPath);

// UTF-16 into UTF-8 and back, the whole string (NULs inside it too); text that is not
// valid is converted with replacement characters, not refused.
std::string Utf8Of(const WString& text);
WString Utf16Of(const std::string& utf8);
// The same up to the first NUL; empty for a null pointer.
std::string Utf8Of(const WCHAR* text);
WString Utf16Of(const char* utf8);
