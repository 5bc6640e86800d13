// Spoken track information. Stand-ins for now: they do nothing and give empty results.
#include "playback/track_info.h"

void SpeakNowPlaying() {}
void SpeakFileName() {}
void SpeakArtist() {}
void SpeakAlbum() {}
void SpeakYear() {}
void SpeakTrackNumber() {}
void SpeakGenre() {}
void SpeakComment() {}
void SpeakStreamInfo() {}
void SpeakDuration() {}
