// Renders a parsed MIDI song through a FluidSynth synthesiser of its own (no audio
// driver: the stream pulls the samples), with sample-accurate events and seeking.
#pragma once
#include <mutex>
#include <string>
#include <vector>
#include "platform/audio/midi/midi_song.h"

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;

class MidiRenderer {
public:
    MidiRenderer(MidiSong song, unsigned rate, int voices, bool sincInterpolation);
    ~MidiRenderer();
    bool Ok() const { return synth_ != nullptr; }
    // Replaces the SoundFonts (Unix paths, the first one wins where they overlap);
    // false when none of them could be loaded.
    bool SetFonts(const std::vector<std::string>& paths);
    // Stereo float frames; fewer than asked only at the end.
    size_t Render(float* out, size_t frames);
    int64_t Length() const { return song_.lengthFrames; }
    int64_t Position() const { return cursor_; }
    void Seek(int64_t frame);

private:
    void Send(const MidiEvent& e, bool notes);
    void NewSynth();
    bool LoadFonts();
    MidiSong song_;
    unsigned rate_;
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    bool sinc_ = false;
    std::vector<std::string> fontPaths_;
    std::vector<int> fontIds_;
    size_t next_ = 0;       // next event to send
    int64_t cursor_ = 0;    // frames rendered
    std::mutex lock_;       // fonts may change while the stream plays
};
