// Media gathering.
#include "playback/media_gathering.h"

static WString ExtensionOf(const WString& path)
{
    size_t dot = path.find_last_of('.');
    return dot == WString::npos ? WString() : path.substr(dot);
}

bool IsPlaylistFile(const WString& path)
{
    WString ext = ExtensionOf(path);
    return lstrcmpiW(ext.c_str(), TEXT(".m3u")) == 0 || lstrcmpiW(ext.c_str(), TEXT(".m3u8")) == 0 ||
           lstrcmpiW(ext.c_str(), TEXT(".pls")) == 0;
}

int LoadSiblingFiles(const WString& path, std::vector<WString>& playlist)
{
    playlist.assign(1, path);
    return 0;
}
