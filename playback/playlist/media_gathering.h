// Collecting media for the playlist: the audio extension test, the
// recursive folder scan, the files beside an opened file, the clipboard reader,
// and the Open and Add Folder commands.
#pragma once
#include "base/text.h"
#include <vector>

// One gather (a folder scan, or every folder of one playlist) stops once the list
// it fills holds this many entries.
const size_t kMaxGatheredFiles = 100000;

// `extension` is the text from a path's last '.', dot included; case is ignored.
bool IsSupportedAudioExtension(const WString& extension);
// True when the path's file name (after its last '\' or '/') ends in a type the Open
// dialog lists under "All Supported" (case ignored): such a name is taken as a file.
bool IsOpenableMediaName(const WString& path);
// The Open dialog's filter: display text and patterns of each row, each ended by
// NUL, then a closing NUL.
const WString& OpenFileFilter();

// Appends the supported audio files under `folder` in listing order, entering
// subfolders where they are listed, 32 levels deep at most; links are skipped.
void ScanFolderRecursive(const WString& folder, std::vector<WString>& out, int depth);
// A path given to the program to open (named on its command line or handed over by a
// later start), appended to `out`: a playlist file as its entries, a folder as its
// supported audio files (as ScanFolderRecursive), anything else as it is.
void AppendOpenedPath(const WString& path, std::vector<WString>& out);
// Replaces `out` with the supported audio files of the folder of `path`; returns
// the index of `path` among them (0 when it is not one of them).
int LoadSiblingFiles(const WString& path, std::vector<WString>& out);
// Files, folder contents and stream URLs on the clipboard.
std::vector<WString> GetFilesFromClipboard();

// True once since a gather stopped at kMaxGatheredFiles; AnnounceGatherLimit
// speaks the notice then.
bool TakeGatherLimitReached();
void AnnounceGatherLimit();

void OpenFolderAsPlaylist();   // Add Folder: replaces the playlist with a folder's files
void OpenFilesDialog();        // Open: replaces the playlist with the chosen files

// The dialogs behind the commands are the seams' (base/seams.h), which tests replace. The
// Open dialog's buffer holds one full path, or the folder and then each name, each ended
// by NUL; these are the paths it names (several files: the folder joined with each name).
std::vector<WString> SplitOpenFileSelection(const std::vector<WCHAR>& selection);
