// The files the native Win32 stand-ins (win32_native.cpp) serve: held in memory, named
// without letter case and with '/' as '\', so a harness can hand its input to code that
// reads a file by path and look at what that code wrote.
#pragma once
#include <string>

void ShimPutFile(const std::u16string& path, const std::string& bytes);
bool ShimGetFile(const std::u16string& path, std::string* bytes);
void ShimClearFiles();
