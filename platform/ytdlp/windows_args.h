// Splitting a Windows command line into arguments by the Windows C run-time's rules
// (the rules a Windows program's main() sees), for the yt-dlp bridge.
#pragma once
#include <string>
#include <vector>

// `line` is UTF-16 (the program's WCHAR text); the first word is the program name and is
// read by its own rule: up to the first blank, or between quotes without escapes.
std::vector<std::u16string> SplitWindowsCommandLine(const std::u16string& line);
