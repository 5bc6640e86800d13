// The profile reader for native fuzzing builds: the in-memory file read by IniText,
// which follows the platform's rules for splitting, trimming and matching lines.
#include <windows.h>
#include "app/ini_text.h"
#include <cstring>

DWORD GetPrivateProfileStringW(const WCHAR* section, const WCHAR* key, const WCHAR* defaultValue, WCHAR* buffer,
                               DWORD bufferChars, const WCHAR* path)
{
    if (!buffer || bufferChars == 0) return 0;
    IniText ini;
    ini.Read(path);
    WString value = ini.String(section, key, defaultValue, bufferChars);
    // The platform copies values as C strings: a NUL in the file ends the value.
    memcpy(buffer, value.c_str(), (value.size() + 1) * sizeof(WCHAR));
    return static_cast<DWORD>(lstrlenW(buffer));
}

UINT GetPrivateProfileIntW(const WCHAR* section, const WCHAR* key, INT defaultValue, const WCHAR* path)
{
    IniText ini;
    ini.Read(path);
    return static_cast<UINT>(ini.Int(section, key, defaultValue));
}

BOOL WritePrivateProfileStringW(const WCHAR* section, const WCHAR* key, const WCHAR* value, const WCHAR* path)
{
    IniText ini;
    ini.Read(path);
    ini.Set(section, key, value ? WString(value) : WString());
    return ini.Write(path);
}

BOOL WritePrivateProfileSectionW(const WCHAR* section, const WCHAR* lines, const WCHAR* path)
{
    std::vector<std::pair<WString, WString>> entries;
    for (const WCHAR* p = lines; p && *p; p += lstrlenW(p) + 1) {
        WString line(p);
        size_t equals = line.find('=');
        entries.emplace_back(line.substr(0, equals), equals == WString::npos ? WString() : line.substr(equals + 1));
    }
    IniText ini;
    ini.Read(path);
    ini.ReplaceSection(section, std::move(entries));
    return ini.Write(path);
}
