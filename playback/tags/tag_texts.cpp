// The ten texts of the tag window: each tag of the current item with its
// fallbacks (ID3v1 fields, the station name), the stream format, the duration
// and the item's file name.
#include "base/l10n.h"
#include "platform/audio/core/bass.h"
#include "playback/player.h"
#include "playback/tags/tags.h"
#include "playback/tempo/tempo_processor.h"

namespace {

// Each text gives this when there is no current item: the tag texts when GetTagChannel returns 0,
// the file name when PlayingItem is empty.
WString NothingPlaying() { return Translate("Nothing playing"); }

// The first non-empty of the tag values, else `fallback` (translated).
WString FirstOf(std::initializer_list<std::string> values, const char* fallback)
{
    for (const std::string& v : values)
        if (!v.empty()) return Utf8ToWide(v);
    // Only the fallback is translated; a found tag value is shown as stored, converted from UTF-8.
    return Translate(fallback);
}

}  // namespace

WString GetTitleText()
{
    DWORD channel = GetTagChannel();
    if (!channel) return NothingPlaying();
    std::string streamTitle = GetStreamTitle(channel);
    // A radio stream's in-band title wins over every file tag, and GetStreamTitle has already
    // joined its artist and title when both were found.
    if (!streamTitle.empty()) return Utf8ToWide(streamTitle);
    std::string title = GetTagValue(channel, "TITLE"), artist = GetTagValue(channel, "ARTIST");
    Id3v1Fields id3 = GetId3v1(channel);
    // Each part falls back to ID3v1 on its own, so a TITLE tag with only an ID3v1 artist still
    // gives "artist - title".
    if (title.empty()) title = id3.title;
    if (artist.empty()) artist = id3.artist;
    if (!artist.empty() && !title.empty()) return Utf8ToWide(artist + " - " + title);
    // With one part or none, the order is title, then artist, then g_player.directTitle, then the
    // translated placeholder.
    return FirstOf({title, artist, WideToUtf8(g_player.directTitle)}, "No title");
}

WString GetArtistText()
{
    DWORD channel = GetTagChannel();
    if (!channel) return NothingPlaying();
    return FirstOf({GetTagValue(channel, "ARTIST"), GetId3v1(channel).artist}, "No artist");
}

WString GetAlbumText()
{
    DWORD channel = GetTagChannel();
    if (!channel) return NothingPlaying();
    // For a radio stream with no album tag, the station name stands in as the album.
    return FirstOf({GetTagValue(channel, "ALBUM"), GetId3v1(channel).album, GetStationName(channel)}, "No album");
}

WString GetYearText()
{
    DWORD channel = GetTagChannel();
    if (!channel) return NothingPlaying();
    return FirstOf({GetTagValue(channel, "DATE"), GetTagValue(channel, "YEAR"), GetId3v1(channel).year}, "No year");
}

WString GetTrackText()
{
    DWORD channel = GetTagChannel();
    if (!channel) return NothingPlaying();
    Id3v1Fields id3 = GetId3v1(channel);
    // A track byte of 0 means no ID3v1.1 track, so it becomes an empty string and is skipped
    // rather than shown as "0".
    std::string v11 = id3.track ? std::to_string(id3.track) : std::string();
    return FirstOf({GetTagValue(channel, "TRACKNUMBER"), GetTagValue(channel, "TRACK"), v11}, "No track");
}

// The window names only the basic genres and shows the rest of the standard
// byte range as numbers; 192 and above mean no genre.
WString GetGenreText()
{
    DWORD channel = GetTagChannel();
    if (!channel) return NothingPlaying();
    Id3v1Fields id3 = GetId3v1(channel);
    std::string byGenreByte;
    if (id3.present && id3.genre < 20) byGenreByte = g_id3v1BasicGenreNames[id3.genre];
    else if (id3.present && id3.genre < 192) byGenreByte = std::to_string(id3.genre);
    return FirstOf({GetTagValue(channel, "GENRE"), byGenreByte}, "No genre");
}

WString GetCommentText()
{
    DWORD channel = GetTagChannel();
    if (!channel) return NothingPlaying();
    return FirstOf({GetTagValue(channel, "COMMENT"), GetTagValue(channel, "DESCRIPTION"), GetId3v1(channel).comment},
                   "No comment");
}

WString GetStreamInfoText()
{
    DWORD channel = GetTagChannel();
    if (!channel) return NothingPlaying();
    BASS_CHANNELINFO info = {};
    float bitrate = 0;
    // Any failure, or a bitrate of 0 or less, gives this one text; this window does not fall back
    // to the icy-br header.
    if (!BASS_ChannelGetInfo(channel, &info) || !BASS_ChannelGetAttribute(channel, BASS_ATTRIB_BITRATE, &bitrate) ||
        bitrate <= 0)
        return Translate("Unknown bitrate");
    // The layout follows the channels the item carries, so a 6-channel item heard as stereo reads
    // "Multi-channel".
    DWORD chans = GetCarriedChannels(channel, info.chans);
    const char* layout = chans == 1 ? "Mono" : chans == 2 ? "Stereo" : "Multi-channel";
    // %.0f rounds to whole kbps, e.g. 127.6 gives "128 kbps".
    return Utf8ToWide(StrPrintf(TranslateUtf8("%.0f kbps, %d Hz, %s"), static_cast<double>(bitrate),
                                static_cast<int>(info.freq), TranslateUtf8(layout)));
}

WString GetDurationText()
{
    DWORD channel = GetTagChannel();
    if (!channel) return NothingPlaying();
    TempoProcessor* processor = GetTempoProcessor();
    // While a tempo processor is active, its source length is shown, so the duration is not scaled
    // by the tempo.
    if (processor && processor->IsActive()) return FormatClockTime(processor->GetLength());
    QWORD bytes = BASS_ChannelGetLength(channel, BASS_POS_BYTE);
    // A length of -1 (the library's error value) or 0 gives the unknown text.
    if (bytes != static_cast<QWORD>(-1) && bytes > 0) return FormatClockTime(BASS_ChannelBytes2Seconds(channel, bytes));
    return Translate("Unknown duration");
}

WString GetFileNameText()
{
    const WString item = PlayingItem();
    if (item.empty()) return NothingPlaying();
    if (IsNetworkUrl(item.c_str())) return item;
    size_t cut = item.rfind('\\');
    // Only a path with no backslash is cut at its last slash, so "a/b\c.mp3" gives "c.mp3" but
    // "a\b/c.mp3" gives "b/c.mp3".
    if (cut == WString::npos) cut = item.rfind('/');
    return cut == WString::npos ? item : item.substr(cut + 1);
}
