// File types registered by the real program at start when the settings ask for it,
// read back under HKEY_CURRENT_USER\Software\Classes of the test run's wine prefix.
#include "gtest_win.h"
#include "e2e/support/driver.h"
#include <string>

using namespace e2e;

namespace {

// Keys are named by appending a path relative to this prefix, which ends in a backslash so that no
// separator is needed; every read, write and delete here goes under HKEY_CURRENT_USER.
const WString kClasses = u"Software\\Classes\\";

WString DefaultValue(const WString& relative)
{
    WCHAR data[1024] = {0};
    // The size is in bytes and one WCHAR short of the buffer (2048 - 2 = 2046), so a stored string
    // without its terminating zero still ends in a zero from the initialisation.
    DWORD size = sizeof data - sizeof(WCHAR), type = 0;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, (kClasses + relative).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return u"<no key>";
    LONG rc = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    // A failed query and a value of any type other than REG_SZ both give the same marker, which
    // stays distinct from the missing-key one.
    if (rc != ERROR_SUCCESS || type != REG_SZ) return u"<no value>";
    return WString(data);
}

void SetDefaultValue(const WString& relative, const WString& value)
{
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, (kClasses + relative).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                    nullptr);
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(WCHAR)));
    RegCloseKey(key);
}

const char* const kExtensions[] = {
    ".mp3", ".mp2", ".mp1", ".wav", ".ogg", ".oga", ".aiff", ".aif", ".flac", ".aac", ".m4a", ".m4b", ".m4r",
    ".mp4", ".wma", ".wmv", ".opus", ".wv", ".ape", ".alac", ".mid", ".midi", ".rmi", ".kar", ".dff", ".dsf",
    ".cda", ".mod", ".s3m", ".xm", ".it", ".mtm", ".umx", ".m3u", ".m3u8", ".pls", ".mkv", ".avi", ".mov",
    ".webm", ".flv", ".ts", ".m2ts", ".vob", ".ogv", ".3gp", ".mpg", ".mpeg", ".m4v",
};

void Forget()
{
    // Each extension's key goes with all its subkeys; return codes are ignored, so this also runs
    // on a prefix where nothing was registered.
    for (const char* e : kExtensions) RegDeleteTreeW(HKEY_CURRENT_USER, (kClasses + W(e)).c_str());
    RegDeleteTreeW(HKEY_CURRENT_USER, (kClasses + u"Quorvelline.AudioFile").c_str());
}

void RunAndClose(const PortableCopy& copy)
{
    // A failing ASSERT in this void helper returns only from the helper, not from the calling
    // test.
    App app = Start(copy);
    ASSERT_NE(app.window, nullptr);
    Close(app.window);
    ASSERT_EQ(WaitForExit(app), 0);
}

}  // namespace

TEST(FileTypes, AStartWithTheSettingOnRegistersEveryExtensionOnceAndAStartWithItOffNone)
{
    // Clears keys left by an earlier run, which would otherwise make the start with the setting
    // off look as if it had registered.
    Forget();
    PortableCopy off("types-off");
    RunAndClose(off);
    EXPECT_EQ(DefaultValue(u".mp3"), u"<no key>");

    // A value from another program on .ogg, which the check below expects to be replaced by the
    // program's own class.
    SetDefaultValue(u".ogg", u"OtherPlayer.ogg");
    PortableCopy copy("types-on");
    copy.WriteIni("Playback", "RegisterFileTypes", "1");
    RunAndClose(copy);
    for (const char* e : kExtensions) EXPECT_EQ(U8(DefaultValue(W(e))), "Quorvelline.AudioFile") << e;
    EXPECT_EQ(DefaultValue(u"Quorvelline.AudioFile"), u"Quorvelline Audio File");
    const WString commandKey = u"Quorvelline.AudioFile\\shell\\open\\command";
    EXPECT_EQ(U8(DefaultValue(commandKey)), U8(u"\"" + copy.Exe() + u"\" \"%1\""));

    // Started again from another folder while every extension is registered: nothing is written.
    PortableCopy moved("types-moved");
    moved.WriteIni("Playback", "RegisterFileTypes", "1");
    RunAndClose(moved);
    EXPECT_EQ(U8(DefaultValue(commandKey)), U8(u"\"" + copy.Exe() + u"\" \"%1\""));
    Forget();
}
