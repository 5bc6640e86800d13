// A database of the program's own schema in a temporary folder of this process, open
// for the benchmark's lifetime and removed after, and the track paths its rows name.
#pragma once
#include "base/paths.h"
#include "storage/database.h"

struct TempDatabase {
    WString dir, path;
    explicit TempDatabase(const char* folderPrefix)
    {
        WCHAR temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        dir = JoinPath(temp, WStrPrintf("%s%u", folderPrefix, static_cast<unsigned>(GetCurrentProcessId())));
        CreateDirectoryW(dir.c_str(), nullptr);
        path = JoinPath(dir, TEXT("Quorvelline.db"));
        OpenDatabaseAt(path);
    }
    ~TempDatabase()
    {
        CloseDatabase();
        for (const char16_t* suffix : {u"", u"-wal", u"-shm"}) DeleteFileW((path + suffix).c_str());
        RemoveDirectoryW(dir.c_str());
    }
};

inline WString TrackPath(int i)
{
    return WStrPrintf("C:\\Music\\Album %d\\Track %05d.mp3", i / 12, i);
}
