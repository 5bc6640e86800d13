// The tests' stand-in for the native yt-dlp (tests/ytdlp_standin.py) and the bridge the
// build puts in lib/ beside the test programs: where they are, and the environment that
// points the bridge at the stand-in and the stand-in at its fixtures and log.
#pragma once
#include <windows.h>
#include <string>
#include <vector>
#include "source_path.h"

inline std::string StandinScript()
{
    return TestsPath("ytdlp_standin.py");
}

// lib\yt-dlp.exe beside the running test program.
inline std::basic_string<WCHAR> BridgeBesideTests()
{
    WCHAR module[MAX_PATH] = {0};
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    std::basic_string<WCHAR> path = module;
    path = path.substr(0, path.find_last_of(u"\\/") + 1);
    return path + u"lib\\yt-dlp.exe";
}

inline void SetEnv(const char* name, const std::string& value)
{
    std::basic_string<WCHAR> n(name, name + strlen(name));
    int size = MultiByteToWideChar(CP_UTF8, 0, value.c_str(), -1, nullptr, 0);
    std::vector<WCHAR> v(size > 0 ? size : 1);
    MultiByteToWideChar(CP_UTF8, 0, value.c_str(), -1, v.data(), size);
    SetEnvironmentVariableW(n.c_str(), value.empty() ? nullptr : v.data());
}

// The stand-in's log: one JSON array of arguments per run (and "start"/"end" lines).
inline std::vector<std::string> StandinLog(const std::string& unixLog)
{
    std::vector<std::string> lines;
    FILE* f = fopen(unixLog.c_str(), "rb");
    if (!f) return lines;
    char buf[65536];
    while (fgets(buf, sizeof buf, f)) {
        std::string line = buf;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        lines.push_back(line);
    }
    fclose(f);
    return lines;
}
