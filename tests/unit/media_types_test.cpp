// The media types table: each list read from its column holds the types it always
// held, in the order each user of it relies on.
#include "gtest_win.h"
#include "base/media_types.h"

namespace {

// Joins a list's entries with single spaces, so each list is checked in one comparison and any
// change in order or content shows up as a text difference.
std::string Joined(MediaList list)
{
    std::string out;
    // The space goes only between entries, so ".m3u", ".m3u8" becomes ".m3u .m3u8", with no
    // leading or trailing space.
    for (const WString& type : MediaTypes(list)) out += (out.empty() ? "" : " ") + WideToUtf8(type);
    return out;
}

}  // namespace

TEST(MediaTypes, EachListInItsOwnOrder)
{
    const std::pair<MediaList, const char*> lists[] = {
        {MediaList::AllSupported,
         ".mp3 .mp2 .mp1 .wav .ogg .oga .flac .m4a .m4b .m4r .mp4 .wma .wmv .aac .opus .aiff .aif .ape .wv .alac .mid "
         ".midi .rmi .kar .dff .dsf .cda .mod .s3m .xm .it .mtm .umx .mkv .avi .mov .webm .flv .ts .m2ts .vob .ogv .3gp "
         ".mpg .mpeg .m4v .divx .rmvb .m3u .m3u8 .pls"},
        {MediaList::Gathered, ".mp3 .wav .ogg .oga .flac .m4a .m4b .wma .aac .opus .aiff .ape .wv .mid .midi .dff .dsf"},
        {MediaList::Scheduled, ".mp3 .wav .ogg .oga .flac .m4a .m4b .wma .aac .opus .aiff .ape .wv .mid .midi"},
        {MediaList::AudioFilter,
         ".mp3 .mp2 .mp1 .wav .ogg .oga .flac .m4a .m4b .m4r .mp4 .wma .aac .opus .aiff .aif .ape .wv .alac .mid .midi "
         ".rmi .kar .dff .dsf .cda .mod .s3m .xm .it .mtm .umx"},
        {MediaList::VideoFilter,
         ".mp4 .mkv .avi .mov .webm .wmv .flv .ts .m2ts .vob .ogv .3gp .mpg .mpeg .m4v .divx .rmvb"},
        {MediaList::PlaylistFilter, ".m3u .m3u8 .pls"},
        {MediaList::Registered,
         ".mp3 .mp2 .mp1 .wav .ogg .oga .aiff .aif .flac .aac .m4a .m4b .m4r .mp4 .wma .wmv .opus .wv .ape .alac .mid "
         ".midi .rmi .kar .dff .dsf .cda .mod .s3m .xm .it .mtm .umx .m3u .m3u8 .pls .mkv .avi .mov .webm .flv .ts "
         ".m2ts .vob .ogv .3gp .mpg .mpeg .m4v"},
        {MediaList::VideoEngine, ".mkv .avi .mov .webm .flv .ts .m2ts .vob .ogv .3gp .mpg .mpeg .m4v .divx .rmvb"},
        {MediaList::Midi, ".mid .midi .rmi .kar"},
        {MediaList::YouTubeAudio, ".m4a .mp4 .aac .mp3 .webm .opus"},
        {MediaList::YouTubeRefresh, ".m4a .mp4 .aac .mp3"},
    };
    // The list's enum value is streamed with a failure, to tell which row differed.
    for (const auto& list : lists) EXPECT_EQ(Joined(list.first), list.second) << static_cast<int>(list.first);
    // The pattern form puts "*" before each type and joins them with ";", in the list's own order.
    EXPECT_EQ(MediaTypePattern(MediaList::PlaylistFilter), WString(u"*.m3u;*.m3u8;*.pls"));
}

TEST(MediaTypes, MembershipIgnoresLetterCase)
{
    // Table entries are lower case, so this passes only if the comparison folds case.
    EXPECT_TRUE(IsMediaType(u".MKV", MediaList::VideoEngine));
    EXPECT_TRUE(IsMediaType(u".Kar", MediaList::Midi));
    // .mp4 is in VideoFilter but not in VideoEngine, so membership is checked against the one list
    // asked about.
    EXPECT_FALSE(IsMediaType(u".mp4", MediaList::VideoEngine));   // played by the audio engine
    EXPECT_FALSE(IsMediaType(u"", MediaList::AllSupported));
    // Without the leading dot, a type matches nothing.
    EXPECT_FALSE(IsMediaType(u"mp3", MediaList::Gathered));
}
