// A temporary folder tree for tests, removed with everything in it at the end.
#pragma once
#include "base/text.h"
#include <string>

// Each object makes a fresh folder under the temporary path when it is built and removes it, with
// everything beneath it, when it is destroyed. Path, File and Folder all resolve names relative to
// that root, so tests never touch the temporary folder itself.
class TempTree {
public:
    TempTree();
    ~TempTree();
    const WString& Root() const { return root_; }
    WString Path(const std::string& relative) const;   // '/' in `relative` becomes '\'
    WString File(const std::string& relative, const std::string& bytes = "x") const;   // parents made
    WString Folder(const std::string& relative) const;
    // Reads the whole file; a file that cannot be opened gives an empty string, just as an empty
    // file does.
    static std::string ReadBytes(const WString& path);

private:
    WString root_;
};

// Depth first: every entry is deleted before the folder itself is removed at the end. A folder
// that is a reparse point is removed as an entry without being entered, so nothing it points to is
// deleted.
inline void RemoveTree(const WString& path)
{
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW((path + TEXT("\\*")).c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            WString name = found.cFileName;
            // Skipping these keeps the recursion from re-entering the folder itself or its parent.
            if (name == TEXT(".") || name == TEXT("..")) continue;
            WString full = path + TEXT("\\") + name;
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                RemoveTree(full);
            else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveDirectoryW(full.c_str());
            else
                DeleteFileW(full.c_str());
        } while (FindNextFileW(h, &found));
        FindClose(h);
    }
    RemoveDirectoryW(path.c_str());
}

inline TempTree::TempTree()
{
    WCHAR temp[MAX_PATH];
    // GetTempPathW's result ends in a backslash, so the folder name is appended to it directly.
    DWORD n = GetTempPathW(MAX_PATH, temp);
    WString base(temp, n);
    // The counter is shared by every TempTree in the process. A name that already exists is passed
    // over for the next one, e.g. qv1234_0 left by an earlier run leads to qv1234_1.
    static int counter = 0;
    for (;;) {
        root_ = base + WStrPrintf("qv%lu_%d", static_cast<unsigned long>(GetCurrentProcessId()), counter++);
        if (CreateDirectoryW(root_.c_str(), nullptr)) break;
    }
}

inline TempTree::~TempTree() { RemoveTree(root_); }

inline WString TempTree::Path(const std::string& relative) const
{
    // An empty `relative` gives the root itself, with no trailing separator.
    WString rel = Utf8ToWide(relative);
    for (WCHAR& c : rel)
        if (c == '/') c = '\\';
    return rel.empty() ? root_ : root_ + TEXT("\\") + rel;
}

inline WString TempTree::Folder(const std::string& relative) const
{
    WString full = Path(relative);
    // Creates each ancestor in turn, starting past the root's own separator: "a/b" makes root\a
    // and then root\a\b. A folder that already exists only makes CreateDirectoryW fail, which is
    // ignored.
    for (size_t i = root_.size() + 1; i <= full.size(); ++i)
        if (i == full.size() || full[i] == '\\') CreateDirectoryW(full.substr(0, i).c_str(), nullptr);
    return full;
}

inline WString TempTree::File(const std::string& relative, const std::string& bytes) const
{
    // Parent folders are made only when the name holds a '/'. CREATE_ALWAYS replaces an existing
    // file, and the path is returned even when the file could not be created.
    size_t cut = relative.find_last_of('/');
    if (cut != std::string::npos) Folder(relative.substr(0, cut));
    WString full = Path(relative);
    HANDLE f = CreateFileW(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    if (f != INVALID_HANDLE_VALUE) {
        WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(f);
    }
    return full;
}

inline std::string TempTree::ReadBytes(const WString& path)
{
    std::string out;
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return out;
    char buf[65536];
    DWORD got = 0;
    while (ReadFile(f, buf, sizeof buf, &got, nullptr) && got) out.append(buf, got);
    CloseHandle(f);
    return out;
}

// The process's working folder set to `folder` for the lifetime of the object, then put back.
class WorkingFolder {
public:
    explicit WorkingFolder(const WString& folder)
    {
        WCHAR old[MAX_PATH] = {0};
        // When the current folder cannot be read, old_ stays empty and the destructor leaves the
        // working folder as it is.
        if (GetCurrentDirectoryW(MAX_PATH, old)) old_ = old;
        SetCurrentDirectoryW(folder.c_str());
    }
    ~WorkingFolder()
    {
        if (!old_.empty()) SetCurrentDirectoryW(old_.c_str());
    }
    // Copying is deleted so that only one object restores the folder.
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    WString old_;
};
