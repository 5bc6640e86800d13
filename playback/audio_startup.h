// The audio output's early start: a worker lists the output devices while start-up goes
// on, then, once the settings are read, starts the library on the saved device (or the
// default one) before the main window exists; InitAudio takes the outcome.
#pragma once
#include <windows.h>
#include "base/text.h"

// Starts the worker: its first listing loads the system's audio layers.
void StartAudioOutputEarly();
// Hands the worker the settings the start needs: it starts the library on the device
// named `deviceName` (empty: the default one), falling back to the default device.
void RequestEarlyAudioStart(const WString& deviceName, DWORD bufferMs, DWORD updatePeriodMs);

struct EarlyAudioStart {
    bool done = false;      // false: there was no worker, the caller starts the library
    bool started = false;   // the library runs on `device`
    int device = -1;        // the device in use, -1 = the default device
    bool fellBack = false;  // the named device failed or was missing; the default one runs
};
// Waits for the worker and returns what it did (also ends a worker never asked).
EarlyAudioStart FinishEarlyAudioStart();
