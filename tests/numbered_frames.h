// A stereo user stream of numbered frames for the audio library: frame k is left(k) on
// the left and its negative on the right, so that whoever reads the device's output can
// tell each frame by its values and find one lost, doubled or out of its place. The
// stream ends after `frames` frames.
#pragma once
#include "platform/audio/core/bass.h"
#include <algorithm>

struct NumberedFrames {
    float (*left)(long k) = nullptr;
    long frames = 0;
    long next = 0;   // the next frame to give out; the count given so far
};

inline DWORD CALLBACK NumberedFramesProc(HSTREAM, void* buffer, DWORD length, void* user)
{
    NumberedFrames* f = static_cast<NumberedFrames*>(user);
    long n = std::min<long>(f->frames - f->next, static_cast<long>(length / 8));
    float* s = static_cast<float*>(buffer);
    for (long i = 0; i < n; ++i, ++f->next) {
        s[i * 2] = f->left(f->next);
        s[i * 2 + 1] = -f->left(f->next);
    }
    return static_cast<DWORD>(n * 8) | (f->next == f->frames ? BASS_STREAMPROC_END : 0);
}
