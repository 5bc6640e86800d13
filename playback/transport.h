// Playlist navigation and transport: play, pause, stop, next and previous with
// repeat and shuffle, seeks, volume, mute and the spoken times.
#pragma once
#include "base/text.h"
#include <vector>

enum RepeatMode { REPEAT_OFF = 0, REPEAT_TRACK = 1, REPEAT_ALL = 2 };

// Opens playlist item `index` and plays it, or only loads it paused when `play` is
// false; when it fails the following items are tried, 10 opens in all.
bool PlayPlaylistItem(int index, bool play);   // true when an item opened
// The one way to replace the playlist: the place of the item being left is remembered
// under its own name first, the current index goes to -1 before the new items go in
// (so that nothing is remembered under one of them), and item `start` plays. An empty
// list leaves the playlist empty and plays nothing. True when an item opened.
bool ReplacePlaylistAndPlay(std::vector<WString> items, int start = 0);
// The name of the station at `url` (a favourite's), which its announcement says when
// the stream sends no title; the last call's station only.
void NameStation(const WString& url, const WString& name);
void PlayNextTrack(bool play);
// For the message the video engine posts when a file it took fails once loading
// (wParam: its count of started files): says so and goes on to the next item, if
// any, unless the user has since loaded something else.
void OnVideoFailed(unsigned filesStarted);
void PlayPreviousTrack();
void MoveByTracks(int delta);

void StartPlayback();
void TogglePlayPause();
void PausePlayback();
void StopPlayback();

void SeekBy(double seconds);   // negative goes back
void SeekTo(double seconds);

void SetVolume(float volume);
void ToggleMute();
void CycleRepeatMode();

void SpeakElapsedTime();
void SpeakRemainingTime();
void SpeakTotalTime();

// The draws of shuffle come from this seed from now on (tests fix it).
void SeedShuffle(unsigned int seed);
