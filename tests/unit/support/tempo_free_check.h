// The check each tempo processor's tests run: freeing the processor while the audio
// thread is reading its stream never waits for that thread. Include after gtest_win.h.
#pragma once
#include "device_capture.h"
#include "playback/tempo/tempo_processor.h"

// Makes, starts and frees a processor of `algorithm` on a 3 s tone `rounds` times at a
// test device named `name`, each freed a few milliseconds into its play.
inline void ExpectFreeWhilePlayingNeverWaits(int algorithm, const char* name, int rounds)
{
    WString file = capture::TempPath(name) + TEXT(".wav");
    ASSERT_TRUE(capture::WriteSegments(file, {{3.0, 440, 0.5}}));
    capture::Device device(name, 50);
    if (!device.ok()) FAIL() << "the audio library did not start";
    capture::WinThread worker([&] {
        for (int i = 0; i < rounds; ++i) {
            DWORD source = capture::OpenDecoder(file);
            DWORD output = CreateTempoOutput(algorithm, source, 44100, 50, 0);
            if (!output) break;
            BASS_ChannelPlay(output, FALSE);
            Sleep(i % 5);
            DestroyTempoProcessor();
            BASS_StreamFree(source);
        }
    });
    ASSERT_TRUE(worker.Join(15000)) << "freeing the processor deadlocked with its stream procedure";
    DeleteFileW(file.c_str());
}
