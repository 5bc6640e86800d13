// Registers the effect types and the MIDI file opener with the audio library core;
// the core calls it from BASS_Init (calling it again is harmless).
//
// The add-on modules over the core (bass_extend.h), by file:
//   bass_fx.h      tempo_stream.cpp (BASS_FX_TempoCreate) over tempo_engine.* (SoundTouch);
//                  the effect types in fx_types.cpp over the DSPs fx_*.* (no allocation
//                  while processing; parameters handed over through fx_common.h)
//   bassmidi.h     midi_stream.cpp (streams, SoundFonts, the "bassmidi.dll" opener) over
//                  midi_song.* (file reading, tempo map) and midi_renderer.* (FluidSynth)
//   bassenc*.h     encoder.cpp (a DSP at BASS_ENCODE_PRIORITY feeding a worker thread)
//                  over enc_writers.h: enc_file.cpp (file, WAV), enc_mp3.cpp (LAME),
//                  enc_ogg.cpp (libvorbisenc), enc_flac.cpp (libFLAC)
#pragma once

void BassInitModules();
