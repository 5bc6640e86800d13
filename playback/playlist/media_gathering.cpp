// Extension tests, folder scans, siblings, the clipboard, and commands 101 and 110.
#include "base/file_dialogs.h"
#include "playback/playlist/media_gathering.h"
#include "playback/playback_state.h"
#include "base/l10n.h"
#include "base/log.h"
#include "base/window_link.h"
#include "base/media_types.h"
#include "base/paths.h"
#include "base/settings.h"
#include "base/speech_queue.h"
#include "base/seams.h"
#include "playback/player.h"
#include "playback/playlist/playlist_files.h"
#include "playback/transport.h"
#include <algorithm>
#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>

namespace {

// Depth 0 is the folder that was asked for. Folders down to depth 32 are scanned, and anything
// deeper is ignored.
const int kMaxScanDepth = 32;
// Drop paths of this many characters or more are skipped, as are empty ones.
const size_t kMaxDropPathChars = 32768;
// One buffer, in characters, for the whole open dialog selection: the folder and every chosen
// name.
const DWORD kOpenBufferChars = 32768;

// GatherFull sets this flag when a gather hits the file limit, logging only when it was clear.
// TakeGatherLimitReached reads and clears it. Commands clear it before gathering, so a previous
// command's limit is not announced again.
bool g_gatherLimitReached = false;

// Whether ext[0, length) equals a row of `table`, letters compared in lower case. Only
// ASCII text can equal a row; `ascii` tells the caller when the text was not all ASCII.
bool InTable(const WCHAR* ext, size_t length, const std::vector<const char*>& table, bool* ascii)
{
    *ascii = true;
    // Any code unit of 0x80 or above rejects the whole text before any row is compared.
    for (size_t i = 0; i < length; ++i)
        if (ext[i] >= 0x80) {
            *ascii = false;
            return false;
        }
    // A match needs the text and the row to end together. "ABC" matches the row "abc", but not
    // "ab" (the row ends first) or "abcd" (the text ends first).
    for (const char* row : table) {
        size_t i = 0;
        for (; i < length && row[i]; ++i) {
            WCHAR c = ext[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<WCHAR>(c + ('a' - 'A'));
            // The row byte is widened through unsigned char, so it is compared as 0 to 255 and not
            // as a negative char.
            if (c != static_cast<unsigned char>(row[i])) break;
        }
        if (i == length && !row[i]) return true;
    }
    return false;
}

// Empty text never matches. ASCII text is decided by one table lookup, and only text with other
// characters is lowered by the system and tried a second time.
bool SupportedExtension(const WCHAR* ext, size_t length)
{
    if (length == 0) return false;
    bool ascii;
    const std::vector<const char*>& gathered = MediaTypeNames(MediaList::Gathered);
    if (InTable(ext, length, gathered, &ascii)) return true;
    if (ascii) return false;
    // Other text goes through the system's lower-casing, which maps a few letters
    // outside ASCII onto ASCII ones.
    WString lower(ext, length);
    // Lowers the copy in place; its length does not change.
    CharLowerBuffW(&lower[0], static_cast<DWORD>(lower.size()));
    return InTable(lower.data(), lower.size(), gathered, &ascii);
}

// A file name (no folder part) whose text from its last '.' is a supported extension.
bool SupportedName(const WCHAR* name)
{
    // The extension runs from the last '.' to the end and includes the dot. "song.final.mp3" is
    // tested as ".mp3", and a name with no dot is rejected.
    const WCHAR* dot = nullptr;
    for (const WCHAR* p = name; *p; ++p)
        if (*p == '.') dot = p;
    if (!dot) return false;
    size_t length = 0;
    while (dot[length]) ++length;
    return SupportedExtension(dot, length);
}

bool SupportedPath(const WString& path)
{
    // An empty extension is rejected before any table is consulted.
    WString ext = ExtensionOf(path);
    return !ext.empty() && IsSupportedAudioExtension(ext);
}

// True once out holds kMaxGatheredFiles paths. It never changes out; callers must test it before
// each push.
bool GatherFull(const std::vector<WString>& out)
{
    if (out.size() < kMaxGatheredFiles) return false;
    if (!g_gatherLimitReached) LogFormat("Gather", "stopped at %zu files", kMaxGatheredFiles);
    g_gatherLimitReached = true;
    return true;
}

// A path named on the clipboard: folders are scanned, supported files taken.
void GatherPath(const WString& path, std::vector<WString>& out)
{
    // A path that does not exist, or whose attributes cannot be read, is dropped without a word.
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) ScanFolderRecursive(path, out, 0);
    else if (SupportedPath(path) && !GatherFull(out)) out.push_back(path);
}

bool IsBlank(WCHAR c) { return c == ' ' || c == '\t'; }

void GatherClipboardText(const WCHAR* text, size_t length, std::vector<WString>& out)
{
    size_t i = 0;
    while (i < length) {
        while (i < length && (text[i] == '\r' || text[i] == '\n')) ++i;
        size_t start = i;
        while (i < length && text[i] != '\r' && text[i] != '\n') ++i;
        size_t end = i;
        while (start < end && IsBlank(text[start])) ++start;
        while (end > start && IsBlank(text[end - 1])) --end;
        if (start == end) continue;
        WString line(text + start, end - start);
        // The schemes as written, in lower case: "HTTP://x" is asked about as a path.
        if (HasUrlScheme(line, UrlSchemes::Gathered, SchemeLetters::Exact))
            out.push_back(line);
        else
            GatherPath(line, out);
    }
}

bool ShowOpenFileDialog(HWND owner, std::vector<WCHAR>& selection)
{
    // The buffer is zero-filled to its full size before the dialog writes the selection into it.
    selection.assign(kOpenBufferChars, 0);
    FileDialogRequest request;
    request.owner = owner;
    // The pointer stays valid, because OpenFileFilter returns a static string.
    request.filter = OpenFileFilter().c_str();
    request.flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_ALLOWMULTISELECT;
    request.bufferChars = kOpenBufferChars;
    return PickFileName(request, false, selection);
}

// A playlist file contributes its entries in its place. Any other path is taken as it is, and
// folders are not scanned here, unlike in AppendOpenedPath.
void AppendWithPlaylists(const WString& path, std::vector<WString>& list)
{
    if (IsPlaylistFile(path)) {
        std::vector<WString> entries = ReadPlaylistFile(path);
        list.insert(list.end(), entries.begin(), entries.end());
    } else {
        list.push_back(path);
    }
}

}  // namespace

bool IsSupportedAudioExtension(const WString& extension) { return SupportedExtension(extension.data(), extension.size()); }

// The dot must lie in the name part. "C:\my.dir\file" is rejected because its last dot comes
// before the name. It is tested against the AllSupported list with the ASCII comparison only.
bool IsOpenableMediaName(const WString& path)
{
    size_t cut = path.find_last_of(TEXT("\\/"));
    size_t name = cut == WString::npos ? 0 : cut + 1;
    size_t dot = path.find_last_of('.');
    if (dot == WString::npos || dot < name) return false;
    bool ascii;
    return InTable(path.data() + dot, path.size() - dot, MediaTypeNames(MediaList::AllSupported), &ascii);
}

const WString& OpenFileFilter()
{
    // Built once. Each row is a description and a pattern, each followed by NUL, and the list ends
    // with an extra NUL, as the common file dialog's filter expects.
    static const WString filter = [] {
        const WString nul(1, 0);
        WString text;
        const std::pair<const WCHAR*, MediaList> rows[] = {
            {TEXT("All Supported"), MediaList::AllSupported}, {TEXT("Audio Files"), MediaList::AudioFilter},
            {TEXT("Video Files"), MediaList::VideoFilter},     {TEXT("Playlists"), MediaList::PlaylistFilter},
        };
        for (const auto& row : rows) text += row.first + nul + MediaTypePattern(row.second) + nul;
        return text + TEXT("All Files (*.*)") + nul + TEXT("*.*") + nul + nul;
    }();
    return filter;
}

void ScanFolderRecursive(const WString& folder, std::vector<WString>& out, int depth)
{
    if (depth > kMaxScanDepth || GatherFull(out)) return;
    // "\*" lists everything. The '*' is then dropped, so "folder\" remains as the shared stem.
    WString path = folder + TEXT("\\*");
    WIN32_FIND_DATAW found;
    HANDLE search =
        FindFirstFileExW(path.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) return;
    // One buffer holds folder + "\" and each entry's name in turn; a path is built
    // only for what is taken or entered.
    path.pop_back();
    const size_t stem = path.size();
    do {
        const WCHAR* name = found.cFileName;
        // Skips the "." and ".." entries, which would rescan the same folder or climb to its
        // parent.
        if ((name[0] == '.' && name[1] == 0) || (name[0] == '.' && name[1] == '.' && name[2] == 0)) continue;
        // Reparse points such as junctions and symbolic links are neither entered nor taken, so a
        // link that leads back to an ancestor cannot loop the scan.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
        bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // Files are filtered by name before any path is built. Folders are entered whatever their
        // name.
        if (!isFolder && !SupportedName(name)) continue;
        path.resize(stem);
        path += name;
        // Entries are taken in the order the file system lists them; OpenFolderAsPlaylist sorts
        // afterwards.
        if (isFolder) {
            ScanFolderRecursive(path, out, depth + 1);
        } else {
            if (GatherFull(out)) break;
            out.push_back(path);
        }
    } while (!GatherFull(out) && FindNextFileW(search, &found));
    FindClose(search);
}

void AppendOpenedPath(const WString& path, std::vector<WString>& out)
{
    if (IsPlaylistFile(path)) {
        std::vector<WString> entries = ReadPlaylistFile(path);
        out.insert(out.end(), entries.begin(), entries.end());
    } else if (IsDirectoryPath(path)) {
        WString folder = path;
        while (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
        ScanFolderRecursive(folder, out, 0);
    } else {
        out.push_back(path);
    }
}

// Returns the chosen file's index in out. A path without a separator, or a folder that cannot be
// listed, gives just the path at index 0.
int LoadSiblingFiles(const WString& path, std::vector<WString>& out)
{
    out.clear();
    size_t cut = path.find_last_of(TEXT("\\/"));
    if (cut == WString::npos) {
        out.push_back(path);
        return 0;
    }
    WString folder = path.substr(0, cut + 1);
    WString name = path.substr(cut + 1);
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW((folder + TEXT("*")).c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                     nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        out.push_back(path);
        return 0;
    }
    // The chosen file is taken whatever its extension (one the player plays but the
    // folder's files are not gathered by, such as .mp4 or .aif): choosing it plays it.
    std::vector<WString> list;
    int index = -1;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        // Only the first name equal to the chosen one counts as chosen.
        bool chosen = index < 0 && SamePath(found.cFileName, name);
        if (!chosen && !SupportedName(found.cFileName)) continue;
        // The limit is tested before each push, so the chosen file may be left out, and then the
        // branch below handles it.
        if (GatherFull(list)) break;
        if (chosen) index = static_cast<int>(list.size());
        list.push_back(folder + found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    if (index < 0) {   // not listed (past the gathering limit, or gone meanwhile): it leads the list
        list.insert(list.begin(), path);
        index = 0;
    }
    out.swap(list);
    return index;
}

// The clipboard's dropped files come first. Its text is read only when the drop gave nothing, and
// the clipboard is closed on every path after it opens.
std::vector<WString> GetFilesFromClipboard()
{
    std::vector<WString> result;
    if (!OpenClipboard(nullptr)) return result;
    if (HANDLE drop = GetClipboardData(CF_HDROP)) {
        HDROP files = static_cast<HDROP>(drop);
        // The index 0xFFFFFFFF asks for the number of files.
        UINT count = DragQueryFileW(files, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            // The length excludes the terminator, so the buffer gets one more character and is
            // then cut to the count actually copied.
            UINT length = DragQueryFileW(files, i, nullptr, 0);
            if (length == 0 || length >= kMaxDropPathChars) continue;
            WString path(length + 1, 0);
            UINT got = DragQueryFileW(files, i, &path[0], length + 1);
            path.resize(got);
            if (!path.empty()) GatherPath(path, result);
        }
    }
    if (result.empty()) {
        WString text = OpenClipboardText();
        GatherClipboardText(text.c_str(), text.size(), result);
    }
    CloseClipboard();
    return result;
}

bool TakeGatherLimitReached()
{
    bool reached = g_gatherLimitReached;
    g_gatherLimitReached = false;
    return reached;
}

void AnnounceGatherLimit()
{
    if (!TakeGatherLimitReached()) return;
    Speak(StrPrintf("%s %zu", TranslateUtf8("File limit reached, files taken:"), kMaxGatheredFiles), false);
}


// One chosen file arrives as a single full path. Several arrive as the folder followed by names,
// each ending in NUL, with a final extra NUL. Example: "C:\M", NUL, "a.mp3", NUL, "b.mp3", NUL,
// NUL gives "C:\M\a.mp3" and "C:\M\b.mp3". An empty buffer gives nothing.
std::vector<WString> SplitOpenFileSelection(const std::vector<WCHAR>& selection)
{
    std::vector<WString> parts;
    size_t i = 0;
    while (i < selection.size() && selection[i]) {
        size_t start = i;
        while (i < selection.size() && selection[i]) ++i;
        parts.emplace_back(selection.data() + start, i - start);
        ++i;
    }
    if (parts.size() <= 1) return parts;
    std::vector<WString> paths;
    for (size_t k = 1; k < parts.size(); ++k) paths.push_back(JoinPath(parts[0], parts[k]));
    return paths;
}

void OpenFolderAsPlaylist()
{
    WString folder;
    if (!PickFolder(GetMainWindow(), Translate("Select folder to add to playlist"), false, folder) || folder.empty())
        return;
    std::vector<WString> list;
    // Clears a flag left by an earlier gather, so only this scan's limit is announced.
    TakeGatherLimitReached();
    ScanFolderRecursive(folder, list, 0);
    std::sort(list.begin(), list.end());   // code unit by code unit, case kept
    // With no files found, the current playlist is left as it is.
    if (list.empty()) {
        Speak(TranslateUtf8("No audio files found"), true);
        return;
    }
    ReplacePlaylistAndPlay(std::move(list));
    // Counted from the player's playlist after the replace.
    Speak(StrPrintf("%zu %s", g_player.playlist.size(), TranslateUtf8("files loaded")), true);
    AnnounceGatherLimit();
}

void OpenFilesDialog()
{
    std::vector<WCHAR> selection;
    if (!ShowOpenFileDialog(GetMainWindow(), selection)) return;
    std::vector<WString> chosen = SplitOpenFileSelection(selection);
    if (chosen.empty()) return;
    bool several = chosen.size() > 1;
    TakeGatherLimitReached();
    std::vector<WString> items;
    int start = 0;
    // Several files each add their own path, with playlists expanded in place. A single playlist
    // gives its entries. A single file gives its folder's files when loadFolder is set, starting
    // at that file, and otherwise the file alone.
    if (several) {
        for (const WString& path : chosen) AppendWithPlaylists(path, items);
    } else if (IsPlaylistFile(chosen[0])) {
        items = ReadPlaylistFile(chosen[0]);
    } else if (g_settings.loadFolder) {
        start = LoadSiblingFiles(chosen[0], items);
    } else {
        items.push_back(chosen[0]);
    }
    ReplacePlaylistAndPlay(std::move(items), start);
    AnnounceGatherLimit();
}
