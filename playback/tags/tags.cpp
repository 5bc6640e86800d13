// Tags of the current item: the lookup over its channel's tag blocks (name=value
// lists, ID3v2 frames, the ID3v1 block, HTTP/ICY headers and the in-band stream
// title) that every caller uses; the blocks themselves are read in tag_blocks.cpp.
#include "playback/tags/tags.h"
#include "platform/audio/core/bass.h"
#include "playback/tags/id3v2.h"
#include "playback/player.h"
#include <cstring>

namespace {

// An attribute of the audio layer this program is built with on Linux, which mixes an
// item of more than two channels down to stereo as it decodes: the channels the item
// itself carries. The library proper, which plays every channel, refuses an attribute
// it does not know, and the channel's own count stands.
const DWORD kAttribCarriedChannels = 0x1F002;

}  // namespace

DWORD GetTagChannel() { return g_player.sourceStream ? g_player.sourceStream : g_player.outputStream; }

DWORD GetCarriedChannels(DWORD channel, DWORD played)
{
    float carried = 0;
    if (channel && BASS_ChannelGetAttribute(channel, kAttribCarriedChannels, &carried) && carried >= 1)
        return static_cast<DWORD>(carried);
    return played;
}

Id3v1Fields GetId3v1(DWORD channel)
{
    return channel ? ReadId3v1(BASS_ChannelGetTags(channel, BASS_TAG_ID3)) : Id3v1Fields();
}

std::string GetStationName(DWORD channel)
{
    if (!channel) return {};
    std::string name = GetHeaderValue(BASS_ChannelGetTags(channel, BASS_TAG_ICY), "icy-name");
    if (name.empty()) name = GetHeaderValue(BASS_ChannelGetTags(channel, BASS_TAG_HTTP), "icy-name");
    return name;
}

int GetIcyBitrate(DWORD channel)
{
    if (!channel) return 0;
    std::string value = GetHeaderValue(BASS_ChannelGetTags(channel, BASS_TAG_ICY), "icy-br");
    if (value.empty()) value = GetHeaderValue(BASS_ChannelGetTags(channel, BASS_TAG_HTTP), "icy-br");
    return IcyBitrateValue(value);
}

std::string GetStreamTitle(DWORD channel)
{
    if (!channel) return {};
    std::string streamTitle = GetQuotedMetaValue(BASS_ChannelGetTags(channel, BASS_TAG_META), "StreamTitle");
    if (streamTitle.empty()) return {};
    std::string artist, title;
    SplitArtistTitle(streamTitle, artist, title);
    if (!artist.empty() && !title.empty()) return artist + " - " + title;
    if (!title.empty()) return title;
    return streamTitle;
}

std::string GetTagValue(DWORD channel, const char* name)
{
    if (!channel || !name) return {};
    for (DWORD type : {BASS_TAG_OGG, BASS_TAG_APE, BASS_TAG_MP4, BASS_TAG_WMA, BASS_TAG_RIFF_INFO, BASS_TAG_MF}) {
        std::string value = FindNameValueTag(BASS_ChannelGetTags(channel, type), name);
        if (!value.empty()) return value;
    }
    struct Frame { const char* name; const char* id; };
    static const Frame kFrames[] = {
        {"TITLE", "TIT2"}, {"ARTIST", "TPE1"}, {"ALBUM", "TALB"}, {"YEAR", "TYER"}, {"DATE", "TDRC"},
        {"TRACK", "TRCK"}, {"TRACKNUMBER", "TRCK"}, {"GENRE", "TCON"}, {"COMMENT", "COMM"},
    };
    const char* id3v2 = BASS_ChannelGetTags(channel, BASS_TAG_ID3V2);
    for (const Frame& f : kFrames) {
        if (lstrcmpiA(name, f.name) != 0) continue;
        std::string value = FindId3v2Frame(id3v2, f.id);
        if (!value.empty()) return value;
        break;
    }
    // A value written under its own name, as FFmpeg writes a comment.
    std::string userText = FindId3v2UserText(id3v2, name);
    if (!userText.empty()) return userText;
    bool isTitle = lstrcmpiA(name, "TITLE") == 0, isArtist = lstrcmpiA(name, "ARTIST") == 0;
    bool isGenre = lstrcmpiA(name, "GENRE") == 0;
    if (const char* icy = BASS_ChannelGetTags(channel, BASS_TAG_ICY)) {
        if (isTitle || isArtist) {
            std::string streamTitle = GetQuotedMetaValue(BASS_ChannelGetTags(channel, BASS_TAG_META), "StreamTitle");
            if (!streamTitle.empty()) {
                std::string artist, title;
                SplitArtistTitle(streamTitle, artist, title);
                if (isTitle && !title.empty()) return title;
                if (isArtist && !artist.empty()) return artist;
            }
        }
        std::string value;
        if (isTitle) value = GetHeaderValue(icy, "icy-name");
        if (isGenre) value = GetHeaderValue(icy, "icy-genre");
        if (!value.empty()) return value;
    }
    if (const char* http = BASS_ChannelGetTags(channel, BASS_TAG_HTTP)) {
        if (isTitle) return GetHeaderValue(http, "icy-name");
        if (isGenre) return GetHeaderValue(http, "icy-genre");
    }
    return {};
}
