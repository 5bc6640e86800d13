// The update script "update.bat": unpacks the archive over the program folder and
// starts the program again once it has exited.
#pragma once
#include "base/paths.h"
#include "base/text.h"

// The file the script leaves in the program folder when the archive did not unpack
// into the program (the command interpreter's unpacking tool missing or doing nothing,
// as under wine): the program it starts again finds it and says so.
WString UpdateNotAppliedMarkerPath(const WString& programFolder);

// The script's bytes, every line ending in CR LF. It waits for the program to exit
// (with ping where timeout is missing), unpacks, and copies, deletes the archive and
// starts the new program only once the unpacking gave the program's executable;
// otherwise it removes what it unpacked, keeps the archive, leaves the marker above
// (holding the archive's path) and starts the program as it was. Every path is quoted, '%' in a path is
// written "%%", and in the PowerShell line each single-quote character is doubled. A
// script whose paths are all ASCII is ASCII; otherwise it switches the console to
// UTF-8 (chcp 65001) first and is written in UTF-8. False for a path holding a double
// quote or a control character, which no quoting can carry.
bool BuildUpdateScript(const WString& archive, const WString& unpackFolder, const WString& programFolder,
                       const WString& exeName, std::string& script);

