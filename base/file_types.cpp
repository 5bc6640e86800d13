// File-type registration: the registered media and playlist types (base/media_types)
// pointed at the program's own class under HKEY_CURRENT_USER\Software\Classes, and taken back.
#include "base/file_types.h"
#include "base/media_types.h"
#include <shlobj.h>
#include <vector>

const WCHAR kFileTypeClass[] = TEXT("Quorvelline.AudioFile");
const WCHAR kFileTypeDisplayName[] = TEXT("Quorvelline Audio File");

namespace {

// Everything is written below this key of HKEY_CURRENT_USER, never through the
// merged HKEY_CLASSES_ROOT view, which may write for every user.
const WCHAR kClasses[] = TEXT("Software\\Classes\\");

WString ClassesPath(const WString& name)
{
    return WString(kClasses) + name;
}

// The key's default value when it is a REG_SZ, else nothing.
bool ReadDefaultValue(HKEY key, WString& value)
{
    BYTE data[512];
    DWORD type = 0, size = sizeof data;
    if (RegQueryValueExW(key, nullptr, nullptr, &type, data, &size) != ERROR_SUCCESS || type != REG_SZ) return false;
    value.assign(reinterpret_cast<const WCHAR*>(data), size / sizeof(WCHAR));
    while (!value.empty() && value.back() == 0) value.pop_back();
    return true;
}

void WriteDefaultValue(const WString& path, const WString& value)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(WCHAR)));
    RegCloseKey(key);
}

// A plain ".ext": the key path built from it stays the extension's own key.
bool IsPlainExtension(const WCHAR* extension)
{
    if (!extension || extension[0] != '.' || extension[1] == 0) return false;
    for (const WCHAR* c = extension; *c; ++c)
        if (*c == '\\' || *c == '/') return false;
    return true;
}

void NotifyShell()
{
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}

}  // namespace

WString FileTypeOpenCommand()
{
    // The path is read whole however long it is: a cut one would start nothing.
    std::vector<WCHAR> path(MAX_PATH);
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return WString();
        if (n < path.size()) return TEXT("\"") + WString(path.data(), n) + TEXT("\" \"%1\"");
        if (path.size() >= 32768) return WString();
        path.resize(path.size() * 2);
    }
}

bool IsFileTypeRegistered(const WCHAR* extension)
{
    if (!IsPlainExtension(extension)) return false;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, ClassesPath(extension).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    WString value;
    bool ours = ReadDefaultValue(key, value) && value == kFileTypeClass;
    RegCloseKey(key);
    return ours;
}

void SetFileTypeRegistration(const WCHAR* extension)
{
    if (!IsPlainExtension(extension)) return;
    WString command = FileTypeOpenCommand();
    WriteDefaultValue(ClassesPath(extension), kFileTypeClass);
    WriteDefaultValue(ClassesPath(kFileTypeClass), kFileTypeDisplayName);
    if (!command.empty())
        WriteDefaultValue(ClassesPath(kFileTypeClass) + TEXT("\\shell\\open\\command"), command);
    NotifyShell();
}

void RegisterAllFileTypes()
{
    for (const WString& extension : MediaTypes(MediaList::Registered))
        if (!IsFileTypeRegistered(extension.c_str())) SetFileTypeRegistration(extension.c_str());
}

void UnregisterAllFileTypes()
{
    for (const WString& extension : MediaTypes(MediaList::Registered)) {
        if (!IsFileTypeRegistered(extension.c_str())) continue;
        WString path = ClassesPath(extension);
        // Only the class name is taken off: subkeys and other values that the shell
        // or other programs keep under the extension stay, and the key itself goes
        // only when nothing else is left in it.
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS)
            continue;
        RegDeleteValueW(key, nullptr);
        DWORD subkeys = 0, values = 0;
        bool empty = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                                      nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
                     subkeys == 0 && values == 0;
        RegCloseKey(key);
        if (empty) RegDeleteKeyW(HKEY_CURRENT_USER, path.c_str());
        NotifyShell();
    }
}
