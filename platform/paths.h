// The one conversion from the Windows paths the program holds to the Unix paths that
// native libraries and tools open, as Wine maps them, for the program and every layer
// under platform/, with the UTF-8 and UTF-16 conversions the layers share.
#pragma once
#include <windows.h>
#include <string>

// "C:\...", "C:/..." or "\\server\...".
bool IsAbsoluteWindowsPath(const std::basic_string<WCHAR>& path);
// The Unix form of a Windows path, UTF-8; empty when Wine cannot map it. (Built for
// Windows, where native libraries take Windows paths, it is the path in UTF-8.)
std::string ToUnixPath(const std::basic_string<WCHAR>& windowsPath);

std::string Utf8Of(const std::basic_string<WCHAR>& text);
std::basic_string<WCHAR> Utf16Of(const std::string& utf8);
