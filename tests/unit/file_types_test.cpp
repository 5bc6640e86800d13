// File-type registration read back under HKEY_CURRENT_USER\Software\Classes of the
// test run's own wine prefix: every key and value, a second registration that writes
// nothing, and unregistration that leaves other programs' associations alone.
#include "gtest_win.h"
#include <windows.h>
#include <set>
#include <string>
#include "base/file_types.h"
#include "base/media_types.h"

namespace {

const WString kClasses = TEXT("Software\\Classes\\");

// The key's default value: its type, its bytes and whether the key exists at all.
struct Value {
    bool key = false;
    bool present = false;
    DWORD type = 0;
    std::string bytes;
    WString Text() const
    {
        WString t(reinterpret_cast<const WCHAR*>(bytes.data()), bytes.size() / sizeof(WCHAR));
        while (!t.empty() && t.back() == 0) t.pop_back();
        return t;
    }
};

Value Read(HKEY root, const WString& path, const WCHAR* name = nullptr)
{
    Value v;
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return v;
    v.key = true;
    BYTE data[2048];
    DWORD size = sizeof data;
    if (RegQueryValueExW(key, name, nullptr, &v.type, data, &size) == ERROR_SUCCESS) {
        v.present = true;
        v.bytes.assign(reinterpret_cast<const char*>(data), size);
    }
    RegCloseKey(key);
    return v;
}

Value Read(const WString& relative, const WCHAR* name = nullptr)
{
    return Read(HKEY_CURRENT_USER, kClasses + relative, name);
}

void Write(const WString& relative, const WString& value, const WCHAR* name = nullptr)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (kClasses + relative).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(WCHAR)));
    RegCloseKey(key);
}

void Forget(const WString& relative)
{
    RegDeleteTreeW(HKEY_CURRENT_USER, (kClasses + relative).c_str());
}

const WString kCommandKey = WString(TEXT("Quorvelline.AudioFile\\shell\\open\\command"));

class FileTypes : public ::testing::Test {
protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }
    static void Clean()
    {
        for (const WString& e : MediaTypes(MediaList::Registered)) Forget(e.c_str());
        Forget(TEXT("Quorvelline.AudioFile"));
    }
};

TEST_F(FileTypes, EveryExtensionTheClassAndItsCommandAreWrittenForTheCurrentUser)
{
    std::set<WString> seen;
    for (const WString& e : MediaTypes(MediaList::Registered)) seen.insert(e.c_str());
    EXPECT_EQ(seen.size(), 49u);
    EXPECT_EQ(MediaTypes(MediaList::Registered)[0], WString(TEXT(".mp3")));
    EXPECT_EQ(MediaTypes(MediaList::Registered)[35], WString(TEXT(".pls")));
    EXPECT_EQ(MediaTypes(MediaList::Registered)[48], WString(TEXT(".m4v")));

    for (const WString& e : MediaTypes(MediaList::Registered)) EXPECT_FALSE(IsFileTypeRegistered(e.c_str()));
    RegisterAllFileTypes();
    for (const WString& e : MediaTypes(MediaList::Registered)) {
        Value v = Read(e.c_str());
        EXPECT_EQ(v.type, static_cast<DWORD>(REG_SZ)) << WideToUtf8(e.c_str());
        // 21 characters and the terminating null.
        EXPECT_EQ(v.bytes, std::string(reinterpret_cast<const char*>(TEXT("Quorvelline.AudioFile")), 44))
            << WideToUtf8(e.c_str());
        EXPECT_TRUE(IsFileTypeRegistered(e.c_str()));
    }
    Value name = Read(TEXT("Quorvelline.AudioFile"));
    EXPECT_EQ(name.type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(name.bytes.size(), 46u);
    EXPECT_EQ(name.Text(), WString(TEXT("Quorvelline Audio File")));

    WCHAR exe[MAX_PATH] = {0};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    Value command = Read(kCommandKey);
    EXPECT_EQ(command.type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(command.Text(), TEXT("\"") + WString(exe) + TEXT("\" \"%1\""));
    EXPECT_EQ(command.bytes.size() % 2, 0u);
    EXPECT_EQ(command.bytes.substr(command.bytes.size() - 2), std::string(2, '\0'));

    // Nothing reaches the machine-wide classes.
    EXPECT_FALSE(Read(HKEY_LOCAL_MACHINE, TEXT("Software\\Classes\\Quorvelline.AudioFile")).key);
}

TEST_F(FileTypes, ASecondRegistrationWritesNothingUntilAnExtensionIsMissing)
{
    RegisterAllFileTypes();
    // As if the program had moved: the command stays while every extension is ours.
    Write(kCommandKey, TEXT("\"C:\\old\\Quorvelline.exe\" \"%1\""));
    RegisterAllFileTypes();
    EXPECT_EQ(Read(kCommandKey).Text(), WString(TEXT("\"C:\\old\\Quorvelline.exe\" \"%1\"")));
    for (const WString& e : MediaTypes(MediaList::Registered)) EXPECT_TRUE(IsFileTypeRegistered(e.c_str()));

    // The class name in another case is not ours: it is written again, and with it the command.
    Write(TEXT(".ogg"), TEXT("quorvelline.audiofile"));
    EXPECT_FALSE(IsFileTypeRegistered(TEXT(".ogg")));
    RegisterAllFileTypes();
    EXPECT_EQ(Read(TEXT(".ogg")).Text(), WString(TEXT("Quorvelline.AudioFile")));
    EXPECT_NE(Read(kCommandKey).Text(), WString(TEXT("\"C:\\old\\Quorvelline.exe\" \"%1\"")));
}

TEST_F(FileTypes, UnregisteringLeavesForeignAssociationsAndOtherProgramsEntriesAlone)
{
    Write(TEXT(".mp3"), TEXT("OtherPlayer.mp3"));
    Write(TEXT(".wav"), TEXT("audio/wav"), TEXT("Content Type"));
    Write(TEXT(".wav\\OpenWithProgids"), TEXT(""), TEXT("OtherPlayer.wav"));
    RegisterAllFileTypes();
    EXPECT_TRUE(IsFileTypeRegistered(TEXT(".mp3")));   // asked for, so taken over
    EXPECT_TRUE(IsFileTypeRegistered(TEXT(".wav")));

    Write(TEXT(".mp3"), TEXT("OtherPlayer.mp3"));   // the other program takes it back
    UnregisterAllFileTypes();

    EXPECT_EQ(Read(TEXT(".mp3")).Text(), WString(TEXT("OtherPlayer.mp3")));
    // The shell's and other programs' entries under an extension stay; only the class name goes.
    Value wav = Read(TEXT(".wav"));
    EXPECT_TRUE(wav.key);
    EXPECT_FALSE(wav.present);
    EXPECT_FALSE(IsFileTypeRegistered(TEXT(".wav")));
    EXPECT_EQ(Read(TEXT(".wav"), TEXT("Content Type")).Text(), WString(TEXT("audio/wav")));
    EXPECT_TRUE(Read(TEXT(".wav\\OpenWithProgids"), TEXT("OtherPlayer.wav")).present);
    // Keys that held only the class name are gone; the class and its command stay.
    EXPECT_FALSE(Read(TEXT(".flac")).key);
    EXPECT_FALSE(Read(TEXT(".m4v")).key);
    EXPECT_EQ(Read(TEXT("Quorvelline.AudioFile")).Text(), WString(TEXT("Quorvelline Audio File")));
    EXPECT_TRUE(Read(kCommandKey).present);

    // A second unregistration finds nothing of its own.
    UnregisterAllFileTypes();
    EXPECT_EQ(Read(TEXT(".mp3")).Text(), WString(TEXT("OtherPlayer.mp3")));
    EXPECT_EQ(Read(TEXT(".wav"), TEXT("Content Type")).Text(), WString(TEXT("audio/wav")));
}

}  // namespace
