// The arguments the native yt-dlp gets from the bridge: the Windows paths the player
// hands it (in the options that take a file or folder, and bare path arguments) in Unix
// form, everything else as UTF-8, unchanged.
#pragma once
#include "platform/paths.h"
#include <string>
#include <vector>

// One option of the native tool that takes a path: its long name, its short name ("" when
// none), how many values follow it, which of them is the path, and whether the path may
// carry a "TYPES:" prefix (as in -o "subtitle:TEMPLATE" or -P "temp:FOLDER").
struct YtdlpPathOption {
    const char* longName;
    const char* shortName;
    int values;
    int pathValue;
    bool typed;
};
extern const YtdlpPathOption kYtdlpPathOptions[];
extern const size_t kYtdlpPathOptionCount;

// The Unix form of a Windows path: the deepest part that exists (or whose last name is
// new) mapped by wine, the names below it appended as they are. An absolute path (drive
// or UNC) is mapped whole; a relative one only has its backslashes turned into slashes,
// since the native tool starts in the Unix form of the bridge's current folder.
std::string UnixPathForTool(const std::u16string& path);

// `words` are the arguments after the program name.
std::vector<std::string> NativeArguments(const std::vector<std::u16string>& words);
