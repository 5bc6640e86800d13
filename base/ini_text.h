// The settings file as text in memory: read whole, looked up and changed by the
// rules the platform's profile functions follow, and written back whole as UTF-16.
#pragma once
#include "base/text.h"
#include <string>
#include <utility>
#include <vector>

// One line of a section: "name=value", or a line without '=' (a comment or a bare word).
struct IniEntry {
    WString name;
    WString value;
    bool hasValue = false;
};

struct IniSection {
    WString name;                    // as written between the brackets
    std::vector<IniEntry> entries;   // in file order
};

enum class IniFileState { Missing, Read, Unreadable };

// The profile functions re-read the whole file on every call for two seconds after
// any write, and write the whole file for every key. A file of thousands of lines
// is therefore read once into an IniText, read and changed there, and written once.
// Lines are split, trimmed and matched as those functions do (names ignore letter
// case, the first section of a name counts, blank lines are dropped), and the file
// is written in their format, so nothing that reads the file can tell the difference.
class IniText {
public:
    // Text with a byte-order mark is read in its encoding; text without one as UTF-8
    // when it is valid UTF-8, else in the ANSI code page.
    IniFileState Read(const WString& path);
    // Writes the text as UTF-16LE with its mark when it differs from the file as read:
    // as a new file put in place, so a failed write leaves the old file whole, or, when
    // another program holds the file open, over the file itself.
    bool Write(const WString& path) const;
    bool IsUtf16() const { return utf16_; }   // the file as read was UTF-16LE with its mark
    bool Changed() const { return changed_; }

    // GetPrivateProfileStringW: the value without enclosing quotes, cut to
    // bufferChars - 1 characters; the default when the key is missing.
    WString String(const WCHAR* section, const WCHAR* key, const WCHAR* defaultValue, size_t bufferChars) const;
    // GetPrivateProfileIntW: the number that starts the value ("0x" for hex), the
    // default when the key is missing or empty.
    int Int(const WCHAR* section, const WCHAR* key, int defaultValue) const;
    // The values of prefix0, prefix1, .. prefix(count - 1) of one section, each read as String reads it.
    std::vector<WString> Numbered(const WCHAR* section, const WCHAR* prefix, int count, size_t bufferChars) const;

    // WritePrivateProfileStringW: the key's value is replaced in place, or the key is
    // added at the end of its section, or the section at the end of the file.
    void Set(const WCHAR* section, const WCHAR* key, const WString& value);
    // WritePrivateProfileStringW with no value: the first line of that name in a section
    // of that name goes. With no key either: the first section of that name goes whole.
    void Remove(const WCHAR* section, const WCHAR* key);
    // WritePrivateProfileSectionW: the section's lines become these, in this order.
    void ReplaceSection(const WCHAR* section, std::vector<std::pair<WString, WString>> entries);

    // The text in the profile functions' UTF-16LE form, with its mark.
    std::string Bytes() const;
    const std::vector<IniSection>& Sections() const { return sections_; }

private:
    const IniSection* Find(const WCHAR* section) const;
    IniSection* Find(const WCHAR* section);
    IniSection* FindOrAdd(const WCHAR* section);   // a new one goes last
    const IniEntry* Find(const WCHAR* section, const WCHAR* key) const;

    std::vector<IniSection> sections_{IniSection()};   // the first holds the lines before any header
    std::string bytes_;                                // the file as read
    bool utf16_ = false;
    bool changed_ = false;
};

// Held from reading the settings file to writing it back: the program's threads (the
// yt-dlp updater beside the user interface) then never interleave their changes, and
// none writes over another's. Not re-entrant.
class IniFileLock {
public:
    IniFileLock();
    ~IniFileLock();
    IniFileLock(const IniFileLock&) = delete;
    IniFileLock& operator=(const IniFileLock&) = delete;
};

// Removes what writes of the file cut short left behind (its new copies, "NAME.PID.new")
// once they are a minute old: a write that is still running is never that old.
void RemoveStaleIniWrites(const WString& path);

// True when two section or key names are one to the profile functions: equal but for
// letter case.
bool SameIniName(const WString& a, const WString& b);

// prefix + the decimal digits of n ("Track12"), the names of numbered keys.
WString NumberedKey(const WCHAR* prefix, size_t n);
