// Spoken track information.
#pragma once
#include <windows.h>

// Each function takes no arguments and returns nothing, and none reports success.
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
