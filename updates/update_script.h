// The update script "update.bat": unpacks the archive over the program folder and
// starts the program again once it has exited.
#pragma once
#include "app/paths.h"
#include "app/text.h"

// The script's bytes, every line ending in CR LF. Every path is quoted, '%' in a path is
// written "%%", and in the PowerShell line each single-quote character is doubled. A
// script whose paths are all ASCII is ASCII; otherwise it switches the console to
// UTF-8 (chcp 65001) first and is written in UTF-8. False for a path holding a double
// quote or a control character, which no quoting can carry.
bool BuildUpdateScript(const WString& archive, const WString& unpackFolder, const WString& programFolder,
                       const WString& exeName, std::string& script);

