// Plugs the effect types and the MIDI opener into the audio library core.
#include "platform/audio/core/bass_modules.h"
#include "platform/audio/fx/fx_types.h"
#include "platform/audio/midi/midi_stream.h"

void BassInitModules() {
    RegisterEffectTypes();
    RegisterMidiOpener();
}
