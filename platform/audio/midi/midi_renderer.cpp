// The FluidSynth-based MIDI renderer.
#include "platform/audio/midi/midi_renderer.h"
#include <algorithm>
#include <fluidsynth.h>

namespace {
void Quiet(int, const char*, void*) {}
// Sends every FluidSynth log level to a function that drops the message; the static flag makes
// later renderers skip this.
void SilenceFluidLog() {
    static bool done = false;
    if (done) return;
    done = true;
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) fluid_set_log_function(level, Quiet, nullptr);
}
}

// Polyphony is clamped to 1..65535; the synth's own locking is turned off, with lock_ guarding
// SetFonts, Render and Seek; if settings fail to allocate, no synth is made.
MidiRenderer::MidiRenderer(MidiSong song, unsigned rate, int voices, bool sinc) : song_(std::move(song)), rate_(rate) {
    SilenceFluidLog();
    settings_ = new_fluid_settings();
    if (!settings_) return;
    fluid_settings_setnum(settings_, "synth.sample-rate", (double)rate);
    fluid_settings_setint(settings_, "synth.polyphony", std::max(1, std::min(65535, voices)));
    fluid_settings_setint(settings_, "synth.threadsafe-api", 0);
    fluid_settings_setint(settings_, "synth.cpu-cores", 1);
    fluid_settings_setnum(settings_, "synth.gain", 0.5);
    sinc_ = sinc;
    NewSynth();
}

// Replaces the synth and sets the interpolation on all channels (-1); the old font ids belonged to
// the old synth, so LoadFonts must run again.
void MidiRenderer::NewSynth() {
    if (synth_) delete_fluid_synth(synth_);
    synth_ = new_fluid_synth(settings_);
    if (synth_) fluid_synth_set_interp_method(synth_, -1, sinc_ ? FLUID_INTERP_HIGHEST : FLUID_INTERP_DEFAULT);
    fontIds_.clear();
}

// Unloads the current fonts, loads fontPaths_ backwards, and resets programs so channels take
// presets from the new fonts; returns true if at least one font loaded.
bool MidiRenderer::LoadFonts() {
    for (int id : fontIds_) fluid_synth_sfunload(synth_, id, 0);
    fontIds_.clear();
    // FluidSynth lets the font loaded last win, so load the list backwards.
    for (auto it = fontPaths_.rbegin(); it != fontPaths_.rend(); ++it) {
        int id = fluid_synth_sfload(synth_, it->c_str(), 0);
        if (id != FLUID_FAILED) fontIds_.push_back(id);
    }
    fluid_synth_program_reset(synth_);
    return !fontIds_.empty();
}

MidiRenderer::~MidiRenderer() {
    if (synth_) delete_fluid_synth(synth_);
    if (settings_) delete_fluid_settings(settings_);
}

bool MidiRenderer::SetFonts(const std::vector<std::string>& paths) {
    std::lock_guard<std::mutex> hold(lock_);
    if (!synth_) return false;
    fontPaths_ = paths;
    return LoadFonts();
}

// With notes false, note on, note off and key pressure are skipped, which lets Seek replay state
// only; a note-on of velocity 0 is a note off.
void MidiRenderer::Send(const MidiEvent& e, bool notes) {
    int ch = e.status & 0x0f;
    switch (e.status & 0xF0) {
    case 0x80: if (notes) fluid_synth_noteoff(synth_, ch, e.data1); break;
    case 0x90:
        if (!notes) break;
        if (e.data2 == 0) fluid_synth_noteoff(synth_, ch, e.data1);
        else fluid_synth_noteon(synth_, ch, e.data1, e.data2);
        break;
    case 0xA0: if (notes) fluid_synth_key_pressure(synth_, ch, e.data1, e.data2); break;
    case 0xB0: fluid_synth_cc(synth_, ch, e.data1, e.data2); break;
    case 0xC0: fluid_synth_program_change(synth_, ch, e.data1); break;
    case 0xD0: fluid_synth_channel_pressure(synth_, ch, e.data1); break;
    // The 14-bit bend is data2 as high bits, data1 as low, e.g. data1 0 and data2 64 give the
    // centre, 8192.
    case 0xE0: fluid_synth_pitch_bend(synth_, ch, e.data2 << 7 | e.data1); break;
    case 0xF0:
        // Only a plain 0xF0 message with a payload is sent, read from the song's shared sysex
        // bytes at its offset; other system messages are dropped.
        if (e.status == 0xF0 && e.sysexLength > 0)
            fluid_synth_sysex(synth_, song_.sysex.data() + e.sysexOffset, (int)e.sysexLength, nullptr, nullptr, nullptr, 0);
        break;
    }
}

// Renders interleaved stereo up to the next event's frame at most, so each event takes effect on
// its exact frame; output stops at the song's length.
size_t MidiRenderer::Render(float* out, size_t frames) {
    std::lock_guard<std::mutex> hold(lock_);
    size_t done = 0;
    if (!synth_) return 0;
    while (done < frames && cursor_ < song_.lengthFrames) {
        while (next_ < song_.events.size() && song_.events[next_].frame <= cursor_) Send(song_.events[next_++], true);
        int64_t until = song_.lengthFrames;
        if (next_ < song_.events.size()) until = std::min(until, song_.events[next_].frame);
        size_t n = (size_t)std::min<int64_t>((int64_t)(frames - done), until - cursor_);
        if (n == 0) continue;
        float* p = out + done * 2;
        // Left goes to offset 0 and right to offset 1, each with stride 2, interleaving them in
        // one buffer.
        fluid_synth_write_float(synth_, (int)n, p, 0, 2, p, 1, 2);
        done += n;
        cursor_ += (int64_t)n;
    }
    return done;
}

// The target is clamped to the song, and a fresh synth gets the fonts again.
void MidiRenderer::Seek(int64_t frame) {
    std::lock_guard<std::mutex> hold(lock_);
    frame = std::max<int64_t>(0, std::min(frame, song_.lengthFrames));
    // A new synthesiser: nothing of the old voices, reverb or chorus rings on.
    // (FluidSynth shares the loaded sample data between them, so this is quick.)
    NewSynth();
    if (!synth_) return;
    LoadFonts();
    // Controllers, programs and bends up to the target, without their notes.
    size_t i = 0;
    // Events strictly before the target are replayed without notes; those on the target frame are
    // left for Render, which sends them with their notes.
    for (; i < song_.events.size() && song_.events[i].frame < frame; i++) Send(song_.events[i], false);
    next_ = i;
    cursor_ = frame;
}
