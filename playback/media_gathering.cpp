// Extension tests, folder scans, siblings, the clipboard, and commands 101 and 110.
#include "playback/media_gathering.h"
#include "app/l10n.h"
#include "app/log.h"
#include "app/main_window.h"
#include "app/paths.h"
#include "app/settings.h"
#include "app/speech_queue.h"
#include "playback/player.h"
#include "playback/playlist_files.h"
#include "playback/transport.h"
#include <algorithm>
#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>

namespace {

// Folder scans, clipboard paths and siblings accept only these, compared after lower-casing; the
// open dialog's filter lists more types.
const WCHAR* const kAudioExtensions[] = {
    TEXT(".mp3"), TEXT(".wav"), TEXT(".ogg"), TEXT(".oga"),  TEXT(".flac"), TEXT(".m4a"),
    TEXT(".m4b"), TEXT(".wma"), TEXT(".aac"), TEXT(".opus"), TEXT(".aiff"), TEXT(".ape"),
    TEXT(".wv"),  TEXT(".mid"), TEXT(".midi"), TEXT(".dff"), TEXT(".dsf"),
};

// The root folder is depth 0, so folders up to 32 levels below it are searched.
const int kMaxScanDepth = 32;
// A dropped path this long or longer is skipped.
const size_t kMaxDropPathChars = 32768;
// When several files are chosen, the dialog writes every selected name into this one buffer.
const DWORD kOpenBufferChars = 32768;

// Set when a gather stops at kMaxGatheredFiles and cleared by TakeGatherLimitReached; until then,
// the log line is written only once.
bool g_gatherLimitReached = false;

WString ExtensionOf(const WString& path)
{
    // Taken from the last dot, dot included: "Song.MP3" gives ".MP3", and no dot gives an empty
    // string.
    size_t dot = path.find_last_of('.');
    return dot == WString::npos ? WString() : path.substr(dot);
}

bool SupportedPath(const WString& path)
{
    WString ext = ExtensionOf(path);
    return !ext.empty() && IsSupportedAudioFile(ext);
}

bool GatherFull(const std::vector<WString>& out)
{
    // True once out holds kMaxGatheredFiles entries; callers check it before adding a file.
    if (out.size() < kMaxGatheredFiles) return false;
    if (!g_gatherLimitReached) LogFormat("Gather", "stopped at %zu files", kMaxGatheredFiles);
    g_gatherLimitReached = true;
    return true;
}

// A path named on the clipboard: folders are scanned, supported files taken.
void GatherPath(const WString& path, std::vector<WString>& out)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    // Missing or unreadable paths are skipped silently.
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) ScanFolderRecursive(path, out, 0);
    else if (SupportedPath(path) && !GatherFull(out)) out.push_back(path);
}

bool IsBlank(WCHAR c) { return c == ' ' || c == '\t'; }

void GatherClipboardText(const WCHAR* text, size_t length, std::vector<WString>& out)
{
    // Splits on CR and LF, skips empty lines and trims spaces and tabs; "  a.mp3 \r\n\r\nx" yields
    // "a.mp3" and "x".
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
        // Lines with these four schemes are kept as stream addresses without any file check; all
        // other lines go through GatherPath.
        if (line.compare(0, 7, TEXT("http://")) == 0 || line.compare(0, 8, TEXT("https://")) == 0 ||
            line.compare(0, 6, TEXT("mms://")) == 0 || line.compare(0, 7, TEXT("rtsp://")) == 0)
            out.push_back(line);
        else
            GatherPath(line, out);
    }
}

bool ShowOpenFileDialog(HWND owner, std::vector<WCHAR>& selection)
{
    // Labels and patterns alternate, each ending in a null; the literal's own null ends the list
    // with the double null the dialog needs.
    static const WCHAR kFilter[] =
        TEXT("All Supported\0")
        TEXT("*.mp3;*.mp2;*.mp1;*.wav;*.ogg;*.oga;*.flac;*.m4a;*.m4b;*.m4r;*.mp4;*.wma;*.wmv;*.aac;*.opus;*.aiff;")
        TEXT("*.aif;*.ape;*.wv;*.alac;*.mid;*.midi;*.rmi;*.kar;*.dff;*.dsf;*.cda;*.mod;*.s3m;*.xm;*.it;*.mtm;*.umx;")
        TEXT("*.mkv;*.avi;*.mov;*.webm;*.flv;*.ts;*.m2ts;*.vob;*.ogv;*.3gp;*.mpg;*.mpeg;*.m4v;*.divx;*.rmvb;*.m3u;")
        TEXT("*.m3u8;*.pls\0")
        TEXT("Audio Files\0")
        TEXT("*.mp3;*.mp2;*.mp1;*.wav;*.ogg;*.oga;*.flac;*.m4a;*.m4b;*.m4r;*.mp4;*.wma;*.aac;*.opus;*.aiff;*.aif;")
        TEXT("*.ape;*.wv;*.alac;*.mid;*.midi;*.rmi;*.kar;*.dff;*.dsf;*.cda;*.mod;*.s3m;*.xm;*.it;*.mtm;*.umx\0")
        TEXT("Video Files\0")
        TEXT("*.mp4;*.mkv;*.avi;*.mov;*.webm;*.wmv;*.flv;*.ts;*.m2ts;*.vob;*.ogv;*.3gp;*.mpg;*.mpeg;*.m4v;*.divx;")
        TEXT("*.rmvb\0")
        TEXT("Playlists\0*.m3u;*.m3u8;*.pls\0")
        TEXT("All Files (*.*)\0*.*\0");
    selection.assign(kOpenBufferChars, 0);
    OPENFILENAMEW ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = kFilter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = selection.data();
    ofn.nMaxFile = kOpenBufferChars;
    // Explorer-style multi-select returns the folder, then each name, separated by nulls;
    // SplitOpenFileSelection takes this apart.
    ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_ALLOWMULTISELECT;
    return GetOpenFileNameW(&ofn) != 0;
}

bool ShowFolderDialog(HWND owner, WString& folder)
{
    // COM is uninitialised only when this call succeeded, so a thread already in another mode
    // keeps its state.
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    BROWSEINFOW info = {};
    info.hwndOwner = owner;
    info.lpszTitle = Translate("Select folder to add to playlist");
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_NONEWFOLDERBUTTON;
    LPITEMIDLIST chosen = SHBrowseForFolderW(&info);
    bool ok = false;
    if (chosen) {
        WCHAR path[MAX_PATH] = {0};
        // A choice with no file-system path counts as cancelled.
        ok = SHGetPathFromIDListW(chosen, path) && path[0];
        if (ok) folder = path;
        CoTaskMemFree(chosen);
    }
    if (SUCCEEDED(com)) CoUninitialize();
    return ok;
}

// Swapped through SetOpenFilePicker and SetFolderPicker; passing null restores these dialogs.
OpenFilePicker g_openFilePicker = ShowOpenFileDialog;
FolderPicker g_folderPicker = ShowFolderDialog;

void AppendWithPlaylists(const WString& path, std::vector<WString>& list)
{
    // A playlist file adds its entries in its own place.
    if (IsPlaylistFile(path)) {
        std::vector<WString> entries = ReadPlaylistFile(path);
        list.insert(list.end(), entries.begin(), entries.end());
    } else {
        list.push_back(path);
    }
}

}  // namespace

bool IsSupportedAudioFile(const WString& extension)
{
    if (extension.empty()) return false;
    WString lower = extension;
    // Lowercasing a copy lets ".MP3" match ".mp3".
    CharLowerBuffW(&lower[0], static_cast<DWORD>(lower.size()));
    for (const WCHAR* ext : kAudioExtensions)
        if (lower == ext) return true;
    return false;
}

bool IsPlaylistFile(const WString& path)
{
    WString ext = ExtensionOf(path);
    if (ext.empty()) return false;
    CharLowerBuffW(&ext[0], static_cast<DWORD>(ext.size()));
    return ext == TEXT(".m3u") || ext == TEXT(".m3u8") || ext == TEXT(".pls");
}

void ScanFolderRecursive(const WString& folder, std::vector<WString>& out, int depth)
{
    // Stops past kMaxScanDepth or once the limit is reached.
    if (depth > kMaxScanDepth || GatherFull(out)) return;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW((folder + TEXT("\\*")).c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                     nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const WCHAR* name = found.cFileName;
        if ((name[0] == '.' && name[1] == 0) || (name[0] == '.' && name[1] == '.' && name[2] == 0)) continue;
        // Links and junctions are not followed, so a link back to a parent cannot loop.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
        WString full = folder + TEXT("\\") + name;
        // Subfolders are entered as they are found, so the list follows the search's order and is
        // not sorted.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            ScanFolderRecursive(full, out, depth + 1);
        } else if (SupportedPath(full)) {
            if (GatherFull(out)) break;
            out.push_back(full);
        }
    } while (!GatherFull(out) && FindNextFileW(search, &found));
    FindClose(search);
}

int LoadSiblingFiles(const WString& path, std::vector<WString>& out)
{
    out.clear();
    // Both slash and backslash count as separators; with none, or when the search fails, out holds
    // only path and 0 is returned.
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
    std::vector<WString> list;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        // Only supported files are kept; directories are skipped.
        if (!SupportedPath(found.cFileName)) continue;
        if (GatherFull(list)) break;
        list.push_back(folder + found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    int index = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        // Names are compared case-insensitively. When path's file is missing from the list
        // (unsupported, or past the limit), the index stays 0.
        if (lstrcmpiW(FileNameFromPath(list[i]).c_str(), name.c_str()) == 0) {
            index = static_cast<int>(i);
            break;
        }
    }
    out.swap(list);
    return index;
}

std::vector<WString> GetFilesFromClipboard()
{
    std::vector<WString> result;
    if (!OpenClipboard(nullptr)) return result;
    // Dropped files come first; the clipboard text is read only when they gave nothing.
    if (HANDLE drop = GetClipboardData(CF_HDROP)) {
        HDROP files = static_cast<HDROP>(drop);
        UINT count = DragQueryFileW(files, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            UINT length = DragQueryFileW(files, i, nullptr, 0);
            if (length == 0 || length >= kMaxDropPathChars) continue;
            // One extra character holds the terminator, and the string is resized to what was
            // copied.
            WString path(length + 1, 0);
            UINT got = DragQueryFileW(files, i, &path[0], length + 1);
            path.resize(got);
            if (!path.empty()) GatherPath(path, result);
        }
    }
    if (result.empty()) {
        if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            if (const WCHAR* text = static_cast<const WCHAR*>(GlobalLock(data))) {
                // The text need not be terminated inside its block.
                size_t limit = GlobalSize(data) / sizeof(WCHAR), length = 0;
                while (length < limit && text[length]) ++length;
                GatherClipboardText(text, length, result);
                GlobalUnlock(data);
            }
        }
    }
    // Reached on every path once the clipboard was opened.
    CloseClipboard();
    return result;
}

bool TakeGatherLimitReached()
{
    // Read and clear, so each limit hit is announced at most once.
    bool reached = g_gatherLimitReached;
    g_gatherLimitReached = false;
    return reached;
}

void AnnounceGatherLimit()
{
    // Callers clear the flag before gathering, so only this gather's limit hit is spoken.
    if (!TakeGatherLimitReached()) return;
    Speak(StrPrintf("%s %zu", TranslateUtf8("File limit reached, files taken:"), kMaxGatheredFiles), false);
}

void SetOpenFilePicker(OpenFilePicker picker) { g_openFilePicker = picker ? picker : ShowOpenFileDialog; }
void SetFolderPicker(FolderPicker picker) { g_folderPicker = picker ? picker : ShowFolderDialog; }

std::vector<WString> SplitOpenFileSelection(const std::vector<WCHAR>& selection)
{
    std::vector<WString> parts;
    size_t i = 0;
    // Splits at nulls until an empty string. With several parts, the first is the folder: "C:\M",
    // "a.mp3", "b.mp3" give C:\M\a.mp3 and C:\M\b.mp3.
    while (i < selection.size() && selection[i]) {
        size_t start = i;
        while (i < selection.size() && selection[i]) ++i;
        parts.emplace_back(selection.data() + start, i - start);
        ++i;
    }
    // A single part is already a full path, and an empty selection gives an empty list.
    if (parts.size() <= 1) return parts;
    std::vector<WString> paths;
    for (size_t k = 1; k < parts.size(); ++k) paths.push_back(JoinPath(parts[0], parts[k]));
    return paths;
}

void OpenFolderAsPlaylist()
{
    WString folder;
    if (!g_folderPicker(GetMainWindow(), folder) || folder.empty()) return;
    std::vector<WString> list;
    TakeGatherLimitReached();
    ScanFolderRecursive(folder, list, 0);
    std::sort(list.begin(), list.end());   // code unit by code unit, case kept
    // The current playlist stays when nothing was found.
    if (list.empty()) {
        Speak(TranslateUtf8("No audio files found"), true);
        return;
    }
    g_player.playlist.swap(list);
    g_player.currentIndex = -1;
    PlayPlaylistItem(0, true);
    Speak(StrPrintf("%zu %s", g_player.playlist.size(), TranslateUtf8("files loaded")), true);
    AnnounceGatherLimit();
}

void OpenFilesDialog()
{
    std::vector<WCHAR> selection;
    if (!g_openFilePicker(GetMainWindow(), selection)) return;
    std::vector<WString> chosen = SplitOpenFileSelection(selection);
    if (chosen.empty()) return;
    bool several = chosen.size() > 1;
    TakeGatherLimitReached();
    // The playlist is cleared before rebuilding, even if the result stays empty.
    g_player.playlist.clear();
    g_player.currentIndex = -1;
    int start = 0;
    // Several files are appended with playlists expanded. One playlist replaces the list; with
    // loadFolder set, siblings load and play starts on the chosen file. Otherwise only that file
    // is added.
    if (several) {
        for (const WString& path : chosen) AppendWithPlaylists(path, g_player.playlist);
    } else if (IsPlaylistFile(chosen[0])) {
        g_player.playlist = ReadPlaylistFile(chosen[0]);
    } else if (g_settings.loadFolder) {
        start = LoadSiblingFiles(chosen[0], g_player.playlist);
    } else {
        g_player.playlist.push_back(chosen[0]);
    }
    if (!g_player.playlist.empty()) PlayPlaylistItem(start, true);
    AnnounceGatherLimit();
}
