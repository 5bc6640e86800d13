// Lets BASS_StreamCreateFile open MIDI files once the MIDI add-on is loaded.
#pragma once

void RegisterMidiOpener();
