// The test hook's sound output: libmpv's "pcm" output writes into a FIFO, and a native
// thread copies it into a growing WAV file at the pace of real time, so that a clip plays
// as long as it lasts and the file's header always tells how much has been written.
#pragma once
#include <string>

namespace mpvwrap {

// Starts the pump into `wavPath` (a Unix path); the FIFO to hand libmpv, or empty.
std::string StartPcmPump(const std::string& wavPath);
void StopPcmPump();

}  // namespace mpvwrap
