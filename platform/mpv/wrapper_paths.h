// What the libmpv wrapper turns from Windows into Unix form: the files that commands name,
// the yt-dlp path in "script-opts", and the test hook's sound output.
#pragma once
#include <string>

namespace mpvwrap {

// "loadfile", "sub-add" and "screenshot-to-file" name a file in their first argument.
bool CommandNamesFile(const std::string& command);
// A Windows path ("C:\x", "C:/x", "\\server\x") in Unix form; anything else (URLs, Unix
// paths, paths Wine cannot map) unchanged.
std::string UnixPathOf(const std::string& utf8);
// "ytdl_hook-ytdl_path=" with a Unix path. The native tool cannot start a Windows program,
// so a path to one (our yt-dlp.exe bridge) becomes the native yt-dlp the bridge would run:
// QUORVELLINE_YTDLP, else "yt-dlp".
std::string UnixScriptOpts(const std::string& opts);

// QUORVELLINE_VIDEO_AO: "pcm:FILE" writes the sound into the WAV file FILE (Unix or Windows
// path) at the pace of real time; any other value is libmpv's name of a sound output.
struct SoundHook {
    std::string output, file;
};
SoundHook ParseSoundHook(const std::string& value);
SoundHook ReadSoundHook();

// The variables of the Windows environment copied into the Unix one (all but the few Wine
// keeps in Unix form), so that what libmpv starts (the yt-dlp hook) sees them: Wine gives
// a program started with an environment block only the Windows side of it.
void ExportWindowsEnvironment();

}  // namespace mpvwrap
