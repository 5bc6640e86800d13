// Files read and written whole: a rewrite that a failure (a full disk, a crash, a second
// writer) never leaves half done, and a whole read.
#pragma once
#include "base/text.h"
#include <string>

// What WriteWholeFile does when the new file cannot be put in place because another
// program holds the old one open.
enum class HeldOpenFile {
    Fail,             // the old file stays as it was and the result is false
    WaitThenRewrite,  // that moment is waited out, up to half a second; then the old file
                      // is written over in place (the settings file: an editor may hold it)
};

// Writes `bytes` as the whole file: a new file beside it (named for this process and
// thread, so two writers never share one), flushed and closed, then put in the place
// of the old one. When anything fails the old file is left as it was, the new one is
// deleted, and the result is false with GetLastError saying why.
bool WriteWholeFile(const WString& path, const std::string& bytes, HeldOpenFile heldOpen = HeldOpenFile::Fail);
// The whole file, of at most 64 MiB; false when it cannot be opened or read, with
// `missing` (when given) saying whether it is not there at all.
bool ReadWholeFileBytes(const WString& path, std::string& bytes, bool* missing = nullptr);
