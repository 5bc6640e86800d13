// Libraries loaded at their first call instead of at program start: FFmpeg, FluidSynth,
// SoundTouch, the Ogg Vorbis encoder and the speech-dispatcher client. The program is
// not linked against them; each function it calls is defined here as a jump through a
// slot that first points at a binder, which loads the library and fills the slot.
//
// Loading them (with the dozens of codec, network and sound-server libraries they pull
// in) took longer than everything else before the main window appears, while only
// opening a file or a stream, a MIDI song, a tempo change, an Ogg recording or the first
// announcement needs them. A function of these libraries that the program starts to use
// is added to the table below; without it the link fails with an undefined reference.
#include <dlfcn.h>
#include <cstdio>
#include <cstdlib>

// (library, function): every function of these libraries that the program calls.
#define QV_LAZY_FUNCTIONS(X) \
    X(avformat, av_find_best_stream) X(avformat, av_find_input_format) X(avformat, av_read_frame) \
    X(avformat, av_seek_frame) X(avformat, avformat_alloc_context) X(avformat, avformat_close_input) \
    X(avformat, avformat_find_stream_info) X(avformat, avformat_network_init) X(avformat, avformat_open_input) \
    X(avformat, avio_alloc_context) X(avformat, avio_closep) X(avformat, avio_context_free) \
    X(avformat, avio_open2) X(avformat, avio_read) X(avformat, avio_read_partial) X(avformat, avio_rl32) X(avformat, avio_rl64) \
    X(avformat, avio_seek) X(avformat, avio_size) \
    X(avcodec, av_packet_alloc) X(avcodec, av_packet_free) X(avcodec, av_packet_unref) \
    X(avcodec, avcodec_alloc_context3) X(avcodec, avcodec_descriptor_get) X(avcodec, avcodec_find_decoder) \
    X(avcodec, avcodec_flush_buffers) X(avcodec, avcodec_free_context) X(avcodec, avcodec_open2) \
    X(avcodec, avcodec_parameters_to_context) X(avcodec, avcodec_receive_frame) X(avcodec, avcodec_send_packet) \
    X(swresample, swr_alloc_set_opts2) X(swresample, swr_convert) X(swresample, swr_free) \
    X(swresample, swr_init) X(swresample, swr_close) X(swresample, swr_get_out_samples) X(swresample, swr_set_matrix) \
    X(avutil, av_channel_layout_copy) X(avutil, av_channel_layout_default) X(avutil, av_channel_layout_uninit) \
    X(avutil, av_dict_free) \
    X(avutil, av_dict_get) X(avutil, av_dict_set) X(avutil, av_dict_set_int) X(avutil, av_frame_alloc) X(avutil, av_frame_free) \
    X(avutil, av_frame_unref) X(avutil, av_free) X(avutil, av_freep) X(avutil, av_log_set_level) \
    X(avutil, av_malloc) X(avutil, av_max_alloc) X(avutil, av_opt_get) X(avutil, av_rescale_q) \
    X(fluidsynth, delete_fluid_settings) X(fluidsynth, delete_fluid_synth) X(fluidsynth, fluid_set_log_function) \
    X(fluidsynth, fluid_settings_setint) X(fluidsynth, fluid_settings_setnum) X(fluidsynth, fluid_synth_cc) \
    X(fluidsynth, fluid_synth_channel_pressure) X(fluidsynth, fluid_synth_key_pressure) \
    X(fluidsynth, fluid_synth_noteoff) X(fluidsynth, fluid_synth_noteon) X(fluidsynth, fluid_synth_pitch_bend) \
    X(fluidsynth, fluid_synth_program_change) X(fluidsynth, fluid_synth_program_reset) \
    X(fluidsynth, fluid_synth_set_interp_method) X(fluidsynth, fluid_synth_sfload) \
    X(fluidsynth, fluid_synth_sfunload) X(fluidsynth, fluid_synth_sysex) X(fluidsynth, fluid_synth_write_float) \
    X(fluidsynth, new_fluid_settings) X(fluidsynth, new_fluid_synth) \
    X(soundtouch, _ZN10soundtouch10SoundTouchC1Ev) X(soundtouch, _ZN10soundtouch10SoundTouch10setSettingEii) \
    X(soundtouch, _ZN10soundtouch10SoundTouch11setChannelsEj) \
    X(soundtouch, _ZN10soundtouch10SoundTouch13setSampleRateEj) \
    X(soundtouch, _ZN10soundtouch10SoundTouch17setPitchSemiTonesEd) \
    X(soundtouch, _ZN10soundtouch10SoundTouch5flushEv) X(soundtouch, _ZN10soundtouch10SoundTouch7setRateEd) \
    X(soundtouch, _ZN10soundtouch10SoundTouch8setPitchEd) X(soundtouch, _ZN10soundtouch10SoundTouch8setTempoEd) \
    X(vorbisenc, vorbis_encode_init) X(vorbisenc, vorbis_encode_init_vbr) \
    X(vorbis, vorbis_analysis) X(vorbis, vorbis_analysis_blockout) X(vorbis, vorbis_analysis_buffer) \
    X(vorbis, vorbis_analysis_headerout) X(vorbis, vorbis_analysis_init) X(vorbis, vorbis_analysis_wrote) \
    X(vorbis, vorbis_bitrate_addblock) X(vorbis, vorbis_bitrate_flushpacket) X(vorbis, vorbis_block_clear) \
    X(vorbis, vorbis_block_init) X(vorbis, vorbis_comment_clear) X(vorbis, vorbis_comment_init) \
    X(vorbis, vorbis_dsp_clear) X(vorbis, vorbis_info_clear) X(vorbis, vorbis_info_init) \
    X(ogg, ogg_stream_clear) X(ogg, ogg_stream_flush) X(ogg, ogg_stream_init) X(ogg, ogg_stream_packetin) \
    X(ogg, ogg_stream_pageout) \
    X(speechd, spd_cancel) X(speechd, spd_close) X(speechd, spd_open2) X(speechd, spd_say)

// One library: its file name (the build passes the SONAMEs) and, once loaded, its handle.
struct LazyLibrary {
    const char* soname;
    void* handle;
};

static LazyLibrary g_avformat = {QUORVELLINE_SONAME_AVFORMAT, nullptr};
static LazyLibrary g_avcodec = {QUORVELLINE_SONAME_AVCODEC, nullptr};
static LazyLibrary g_swresample = {QUORVELLINE_SONAME_SWRESAMPLE, nullptr};
static LazyLibrary g_avutil = {QUORVELLINE_SONAME_AVUTIL, nullptr};
static LazyLibrary g_fluidsynth = {QUORVELLINE_SONAME_FLUIDSYNTH, nullptr};
static LazyLibrary g_soundtouch = {QUORVELLINE_SONAME_SOUNDTOUCH, nullptr};
static LazyLibrary g_vorbisenc = {QUORVELLINE_SONAME_VORBISENC, nullptr};
static LazyLibrary g_vorbis = {QUORVELLINE_SONAME_VORBIS, nullptr};
static LazyLibrary g_ogg = {QUORVELLINE_SONAME_OGG, nullptr};
static LazyLibrary g_speechd = {QUORVELLINE_SONAME_SPEECHD, nullptr};

// One function: where its jump goes (the binder's stub until bound), its library and name.
// `target` comes first: the jump reads it at offset 0.
struct LazyFunction {
    void* target;
    LazyLibrary* library;
    const char* name;
};

// Called by the stubs with all argument registers saved: loads the library when it is
// not loaded yet, finds the function and makes the slot jump straight to it from now
// on. Two threads binding at once both find the same address.
extern "C" __attribute__((visibility("hidden"))) void* QvLazyBind(LazyFunction* function)
{
    LazyLibrary* library = function->library;
    void* handle = __atomic_load_n(&library->handle, __ATOMIC_ACQUIRE);
    if (!handle) {
        handle = dlopen(library->soname, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            fprintf(stderr, "Quorvelline: cannot load %s: %s\n", library->soname, dlerror());
            abort();
        }
        __atomic_store_n(&library->handle, handle, __ATOMIC_RELEASE);
    }
    void* address = dlsym(handle, function->name);
    if (!address) {
        fprintf(stderr, "Quorvelline: %s has no %s\n", library->soname, function->name);
        abort();
    }
    __atomic_store_n(&function->target, address, __ATOMIC_RELEASE);
    return address;
}

// Per function: the program's calls land on NAME, which jumps through its slot; the slot
// starts at qv_stub_NAME, which hands the slot to the common binder below. Everything is
// hidden, so the libraries, once loaded, still bind to one another and never to these.
#define QV_DECLARE(library, name)                                                   \
    extern "C" __attribute__((visibility("hidden"))) void qv_stub_##name();         \
    extern "C" __attribute__((visibility("hidden"))) LazyFunction qv_slot_##name;
#define QV_SLOT(library, name) LazyFunction qv_slot_##name = {(void*)&qv_stub_##name, &g_##library, #name};
#define QV_JUMPS(library, name)                         \
    ".globl " #name "\n"                                \
    ".hidden " #name "\n"                               \
    ".type " #name ", @function\n" #name ":\n"          \
    "    jmp *qv_slot_" #name "(%rip)\n"                \
    ".globl qv_stub_" #name "\n"                        \
    ".hidden qv_stub_" #name "\n"                       \
    "qv_stub_" #name ":\n"                              \
    "    leaq qv_slot_" #name "(%rip), %r11\n"          \
    "    jmp qv_lazy_bind_common\n"

QV_LAZY_FUNCTIONS(QV_DECLARE)
QV_LAZY_FUNCTIONS(QV_SLOT)

// The common binder (x86-64 System V): entered with the return address on the stack and
// the slot in r11; saves every register that can carry arguments (rdi, rsi, rdx, rcx, r8,
// r9, al for variadic calls, xmm0-7), binds, restores them and jumps to the function as if
// the program had called it directly.
asm(".text\n"
    ".p2align 4\n"
    "qv_lazy_bind_common:\n"
    "    pushq %rbp\n"
    "    movq %rsp, %rbp\n"
    "    pushq %rdi\n"
    "    pushq %rsi\n"
    "    pushq %rdx\n"
    "    pushq %rcx\n"
    "    pushq %r8\n"
    "    pushq %r9\n"
    "    pushq %rax\n"
    "    pushq %r11\n"
    "    subq $128, %rsp\n"
    "    movdqu %xmm0, 0(%rsp)\n"
    "    movdqu %xmm1, 16(%rsp)\n"
    "    movdqu %xmm2, 32(%rsp)\n"
    "    movdqu %xmm3, 48(%rsp)\n"
    "    movdqu %xmm4, 64(%rsp)\n"
    "    movdqu %xmm5, 80(%rsp)\n"
    "    movdqu %xmm6, 96(%rsp)\n"
    "    movdqu %xmm7, 112(%rsp)\n"
    "    movq %r11, %rdi\n"
    "    call QvLazyBind\n"
    "    movq %rax, 128(%rsp)\n"   // the function's address takes the slot's place
    "    movdqu 0(%rsp), %xmm0\n"
    "    movdqu 16(%rsp), %xmm1\n"
    "    movdqu 32(%rsp), %xmm2\n"
    "    movdqu 48(%rsp), %xmm3\n"
    "    movdqu 64(%rsp), %xmm4\n"
    "    movdqu 80(%rsp), %xmm5\n"
    "    movdqu 96(%rsp), %xmm6\n"
    "    movdqu 112(%rsp), %xmm7\n"
    "    addq $128, %rsp\n"
    "    popq %r11\n"
    "    popq %rax\n"
    "    popq %r9\n"
    "    popq %r8\n"
    "    popq %rcx\n"
    "    popq %rdx\n"
    "    popq %rsi\n"
    "    popq %rdi\n"
    "    popq %rbp\n"
    "    jmp *%r11\n"
    QV_LAZY_FUNCTIONS(QV_JUMPS));
