// Collecting media: extension tests, folder scans, the files beside an opened file.
#pragma once
#include "app/text.h"
#include <vector>

bool IsPlaylistFile(const WString& path);   // ".m3u", ".m3u8" or ".pls"
// Replaces `playlist` with the supported files of the folder of `path`; returns
// the index of `path` among them.
int LoadSiblingFiles(const WString& path, std::vector<WString>& playlist);
