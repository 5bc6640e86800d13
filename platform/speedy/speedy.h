// The speech speed-up kit: a sonic stream whose speed follows a per-chunk schedule
// drawn from a short-time spectrum, so that pauses and steady sounds are compressed
// more than transients while the mean speed stays the one asked.
#pragma once

struct SpeedyStream;

// A stream for a sample rate (Hz) and channel count; null on failure.
SpeedyStream* speedyCreateStream(int sampleRate, int channels);
void speedyDestroyStream(SpeedyStream* stream);
// 0 = linear (every chunk at the asked speed); 1 = the full nonlinear schedule.
void speedySetNonlinearFactor(SpeedyStream* stream, float factor);
void speedySetSpeed(SpeedyStream* stream, float speed);
// The pitch factor of the underlying sonic stream, kept within 0.05 to 20.
void speedySetPitch(SpeedyStream* stream, float pitch);
// Interleaved float frames in; false when memory runs out.
bool speedyWriteFloatToStream(SpeedyStream* stream, const float* samples, int frames);
// Up to maxFrames interleaved frames out; the frames read, 0 when none is ready.
int speedyReadFloatFromStream(SpeedyStream* stream, float* samples, int maxFrames);
// Pushes out everything still held, once the input has ended.
void speedyFlushStream(SpeedyStream* stream);
// Where output frame `outputFrame` (counted from the stream's start) came from in the
// input, in input frames from the start: what the stream holds (its look-ahead, the
// sonic stream) stays out of it. Kept for the last ten seconds of output read.
double speedyInputFrameFor(SpeedyStream* stream, double outputFrame);
// The output frames read from the stream so far.
double speedyOutputFramesRead(SpeedyStream* stream);
