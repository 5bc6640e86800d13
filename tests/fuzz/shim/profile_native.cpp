// The profile reader for native fuzzing builds: the in-memory file read by IniText,
// which follows the platform's rules for splitting, trimming and matching lines.
#include <windows.h>
#include "base/ini_text.h"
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

// The section's lines "key=value", each ended by NUL, the list by a second NUL; cut
// to fit the buffer as the platform cuts it (the count is then bufferChars - 2).
DWORD GetPrivateProfileSectionW(const WCHAR* section, WCHAR* buffer, DWORD bufferChars, const WCHAR* path)
{
    if (!buffer || bufferChars < 2) return 0;
    IniText ini;
    ini.Read(path);
    auto same = [](const WString& a, const WCHAR* b) {
        size_t n = 0;
        for (; b[n]; ++n) {
            if (n >= a.size()) return false;
            WCHAR x = a[n], y = b[n];
            if (x >= 'A' && x <= 'Z') x = static_cast<WCHAR>(x - 'A' + 'a');
            if (y >= 'A' && y <= 'Z') y = static_cast<WCHAR>(y - 'A' + 'a');
            if (x != y) return false;
        }
        return n == a.size();
    };
    WString all;
    for (const IniSection& s : ini.Sections()) {
        if (!same(s.name, section)) continue;
        for (const IniEntry& e : s.entries) {
            all += e.name;
            if (e.hasValue) all += WString(1, '=') + e.value;
            all += WCHAR(0);
        }
        break;
    }
    if (all.size() + 1 > bufferChars) {
        memcpy(buffer, all.data(), (bufferChars - 2) * sizeof(WCHAR));
        buffer[bufferChars - 2] = 0;
        buffer[bufferChars - 1] = 0;
        return bufferChars - 2;
    }
    memcpy(buffer, all.data(), all.size() * sizeof(WCHAR));
    buffer[all.size()] = 0;
    return static_cast<DWORD>(all.size());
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
