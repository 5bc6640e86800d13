// File-type registration under the current user's classes key
// (HKEY_CURRENT_USER\Software\Classes), file-type class "Quorvelline.AudioFile".
#pragma once
#include "base/text.h"

// The extensions registered are MediaTypes(MediaList::Registered) (base/media_types.h).
extern const WCHAR kFileTypeClass[];         // "Quorvelline.AudioFile"
extern const WCHAR kFileTypeDisplayName[];   // "Quorvelline Audio File"

// Whether the extension's key names this program's class, exactly.
bool IsFileTypeRegistered(const WCHAR* extension);
// Points the extension at the class and writes the class's name and open command.
void SetFileTypeRegistration(const WCHAR* extension);
// Registers every extension that is not registered yet; nothing is written for
// those that are.
void RegisterAllFileTypes();
// Takes the class name off every extension that carries it; an extension that
// names another program is left alone, and so are the class key and its command.
void UnregisterAllFileTypes();
// The open command: the running executable's path in quotes, a blank and "%1" in quotes.
WString FileTypeOpenCommand();
