// Plugs the effect types and the MIDI opener into the audio library core.
#include "platform/audio/bass_modules.h"
#include "platform/audio/fx_types.h"
#include "platform/audio/midi_stream.h"

void BassInitModules() {
    RegisterEffectTypes();
    RegisterMidiOpener();
}
