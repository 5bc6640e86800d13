// Spoken track information: the keys 0 to 9 each speak one fact about the current
// item (file name, title line, artist, album, year, track, genre, comment, stream
// format, duration), from the one tag lookup of the tag module.
#include "playback/tags/track_info.h"
#include "base/l10n.h"
#include "base/speech_queue.h"
#include "platform/audio/core/bass.h"
#include "playback/player.h"
#include "playback/tags/tags.h"
#include "playback/tempo/tempo_processor.h"

namespace {

// Every announcement built from a fixed text keeps to this many bytes.
const size_t kMaxSpokenBytes = 127;

// A translated lead-in followed by a tag value. The value is joined as text,
// never read as a format, and the whole is cut on a character boundary.
void SpeakLabelled(const char* label, const std::string& value)
{
    // The label is translated before the value is appended, and the joined text is cut as a whole,
    // so a long value is shortened while the label stays intact.
    SpeakInfoText(LimitUtf8(std::string(TranslateUtf8(label)) + value, kMaxSpokenBytes));
}

// Fixed messages are spoken translated and are not cut to the byte limit.
void SpeakTranslated(const char* text) { SpeakInfoText(TranslateUtf8(text)); }

// The first non-empty value.
std::string FirstOf(std::initializer_list<std::string> values)
{
    for (const std::string& v : values)
        if (!v.empty()) return v;
    return {};
}

}  // namespace

void SpeakInfoText(const std::string& utf8) { SpeakWide(Utf8ToWide(utf8), true); }

void SpeakFileName()
{
    const WString item = PlayingItem();
    if (item.empty()) {
        SpeakTranslated("Nothing playing");
        return;
    }
    // A network URL is spoken whole after its label and a file by its name alone; both go through
    // the 127-byte cut.
    if (IsNetworkUrl(item.c_str())) SpeakLabelled("URL: ", WideToUtf8(item));
    else SpeakLabelled("Filename: ", WideToUtf8(FileNameFromPath(item)));
}

void SpeakNowPlaying()
{
    DWORD channel = GetTagChannel();
    if (!channel) return SpeakTranslated("Nothing playing");
    std::string streamTitle = GetStreamTitle(channel);
    // The stream title is spoken as found, without the byte limit that applies to the joined tag
    // line below.
    if (!streamTitle.empty()) return SpeakInfoText(streamTitle);
    Id3v1Fields id3 = GetId3v1(channel);
    // Each part takes its ID3v1 field only when the tag lookup for it is empty.
    std::string title = FirstOf({GetTagValue(channel, "TITLE"), id3.title});
    std::string artist = FirstOf({GetTagValue(channel, "ARTIST"), id3.artist});
    // Only the joined line is cut to 127 bytes; a lone title or artist is spoken as found.
    if (!artist.empty() && !title.empty()) return SpeakInfoText(LimitUtf8(artist + " - " + title, kMaxSpokenBytes));
    if (!title.empty()) return SpeakInfoText(title);
    if (!artist.empty()) return SpeakInfoText(artist);
    if (!g_player.directTitle.empty()) return SpeakInfoText(WideToUtf8(g_player.directTitle));
    SpeakTranslated("No title");
}

void SpeakArtist()
{
    DWORD channel = GetTagChannel();
    if (!channel) return SpeakTranslated("Nothing playing");
    std::string artist = FirstOf({GetTagValue(channel, "ARTIST"), GetId3v1(channel).artist});
    if (artist.empty()) return SpeakTranslated("No artist");
    SpeakLabelled("Artist: ", artist);
}

void SpeakAlbum()
{
    DWORD channel = GetTagChannel();
    if (!channel) return SpeakTranslated("Nothing playing");
    std::string album = FirstOf({GetTagValue(channel, "ALBUM"), GetId3v1(channel).album});
    if (!album.empty()) return SpeakLabelled("Album: ", album);
    // The station name is tried only after both album sources are empty, and it is announced under
    // its own label, whereas the tag window shows it as the album.
    std::string station = GetStationName(channel);
    if (!station.empty()) return SpeakLabelled("Station: ", station);
    SpeakTranslated("No album");
}

void SpeakYear()
{
    DWORD channel = GetTagChannel();
    if (!channel) return SpeakTranslated("Nothing playing");
    // DATE, then YEAR, then the ID3v1 year: the same order the tag window uses.
    std::string year = FirstOf({GetTagValue(channel, "DATE"), GetTagValue(channel, "YEAR"), GetId3v1(channel).year});
    if (year.empty()) return SpeakTranslated("No year");
    SpeakLabelled("Year: ", year);
}

void SpeakTrackNumber()
{
    DWORD channel = GetTagChannel();
    if (!channel) return SpeakTranslated("Nothing playing");
    // A track byte of 0 means none; it becomes an empty string so FirstOf skips it.
    int v11 = GetId3v1(channel).track;
    std::string track = FirstOf({GetTagValue(channel, "TRACKNUMBER"), GetTagValue(channel, "TRACK"),
                                 v11 ? std::to_string(v11) : std::string()});
    if (track.empty()) return SpeakTranslated("No track number");
    SpeakLabelled("Track: ", track);
}

// Speech names every genre byte of the standard list (the tag window only the
// first 20); bytes past the list give nothing.
void SpeakGenre()
{
    DWORD channel = GetTagChannel();
    if (!channel) return SpeakTranslated("Nothing playing");
    Id3v1Fields id3 = GetId3v1(channel);
    std::string genre = GetTagValue(channel, "GENRE");
    // The bound of 80 is the size of g_id3v1GenreNames, so the index stays inside the list.
    if (genre.empty() && id3.present && id3.genre < 80) genre = g_id3v1GenreNames[id3.genre];
    if (genre.empty()) return SpeakTranslated("No genre");
    SpeakLabelled("Genre: ", genre);
}

void SpeakComment()
{
    DWORD channel = GetTagChannel();
    if (!channel) return SpeakTranslated("Nothing playing");
    std::string comment = FirstOf(
        {GetTagValue(channel, "COMMENT"), GetTagValue(channel, "DESCRIPTION"), GetId3v1(channel).comment});
    if (comment.empty()) return SpeakTranslated("No comment");
    SpeakLabelled("Comment: ", comment);
}

void SpeakStreamInfo()
{
    // Rate, channel count and sample flags come from the played output stream, while the bitrate
    // and the carried channel count come from the tag channel, which is the decoding source when
    // there is one.
    DWORD output = g_player.outputStream;
    if (!output) return SpeakTranslated("Nothing playing");
    BASS_CHANNELINFO info = {};
    if (!BASS_ChannelGetInfo(output, &info)) return SpeakTranslated("Cannot get info");
    DWORD channel = GetTagChannel();
    float value = 0;
    // The float attribute is truncated, e.g. 127.6 gives 127, unlike the rounded figure in the tag
    // window.
    int bitrate = BASS_ChannelGetAttribute(channel, BASS_ATTRIB_BITRATE, &value) ? static_cast<int>(value) : 0;
    // When the attribute gives no bitrate, the icy-br header of a network stream is used.
    if (bitrate <= 0) bitrate = GetIcyBitrate(channel);
    DWORD chans = GetCarriedChannels(channel, info.chans);
    const char* layout = TranslateUtf8(chans == 1 ? "mono" : chans == 2 ? "stereo" : "multi-channel");
    int rate = static_cast<int>(info.freq);
    std::string text;
    if (bitrate > 0) {
        text = StrPrintf(TranslateUtf8("%d kbps, %d Hz, %s"), bitrate, rate, layout);
    } else {
        // With no bitrate, the sample format is described instead: the 8-bit flag gives 8, the
        // float flag gives 32, and anything else gives 16.
        int bits = (info.flags & BASS_SAMPLE_8BITS) ? 8 : (info.flags & BASS_SAMPLE_FLOAT) ? 32 : 16;
        text = StrPrintf(TranslateUtf8("%d-bit, %d Hz, %s"), bits, rate, layout);
    }
    SpeakInfoText(LimitUtf8(text, kMaxSpokenBytes));
}

void SpeakDuration()
{
    const PlayerState& p = g_player;
    if (!p.outputStream) return SpeakTranslated("Nothing playing");
    TempoProcessor* processor = GetTempoProcessor();
    // Only an active tempo processor supplies a length here; in every other case the code falls
    // through to the live or unknown text.
    double length = processor && processor->IsActive() ? processor->GetLength() : 0;
    if (length > 0) {
        // Whole seconds are split up, e.g. 3725.9 s gives s=3725, h=1, m=2, r=5; the hours form is
        // used from 3600 s and the minutes form from 60 s.
        int s = static_cast<int>(length), h = s / 3600, m = (s % 3600) / 60, r = s % 60;
        std::string text = h >= 1  ? StrPrintf(TranslateUtf8("Duration: %d hours, %d minutes, %d seconds"), h, m, r)
                           : m > 0 ? StrPrintf(TranslateUtf8("Duration: %d minutes, %d seconds"), m, r)
                                   : StrPrintf(TranslateUtf8("Duration: %d seconds"), r);
        return SpeakInfoText(LimitUtf8(text, kMaxSpokenBytes));
    }
    bool url = IsNetworkUrl(PlayingItem().c_str());
    // A network item with no length is announced as live, and any other item as of unknown
    // duration.
    SpeakTranslated(url ? "Live stream" : "Unknown duration");
}
