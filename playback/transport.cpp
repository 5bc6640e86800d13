// Transport.
#include "playback/transport.h"
#include "playback/player.h"

bool PlayPlaylistItem(int index, bool)
{
    if (index < 0 || index >= static_cast<int>(g_player.playlist.size())) return false;
    g_player.currentIndex = index;
    return true;
}

void PlayNextTrack(bool) {}
void PlayPreviousTrack() {}
void MoveByTracks(int) {}
void StartPlayback() {}
void TogglePlayPause() {}
void PausePlayback() {}
void StopPlayback() {}
void SeekBy(double) {}
void SeekTo(double) {}
void SetVolume(float) {}
void ToggleMute() {}
void CycleRepeatMode() {}
void SpeakElapsedTime() {}
void SpeakRemainingTime() {}
void SpeakTotalTime() {}
void SeedShuffle(unsigned int) {}
