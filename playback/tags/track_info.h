// Spoken track information: one fact about the current item per key.
#pragma once
#include <windows.h>
#include <string>

void SpeakNowPlaying();
void SpeakFileName();
void SpeakArtist();
void SpeakAlbum();
void SpeakYear();
void SpeakTrackNumber();
void SpeakGenre();
void SpeakComment();
void SpeakStreamInfo();
void SpeakDuration();
// Speaks a UTF-8 text, interrupting: the common tail of the announcements above.
void SpeakInfoText(const std::string& utf8);
