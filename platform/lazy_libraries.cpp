// FFmpeg and FluidSynth loaded at their first call instead of at program start: the
// program is not linked against them; each function it calls is defined here as a jump
// through a slot that first points at a binder, which loads the library and fills it.
//
// Loading these libraries (with the dozens of codec, network and sound-server libraries
// they pull in) took longer than everything else before the main window appears, while
// only opening a file, a stream or a MIDI song needs them.
// A function of these libraries that the program starts to use is added to its list
// below; without it the link fails with an undefined reference.
#include <dlfcn.h>
#include <cstdio>
#include <cstdlib>

#define QV_AVFORMAT_FUNCTIONS(X)                                                                        \
    X(av_find_best_stream) X(av_find_input_format) X(av_read_frame) X(av_seek_frame)                  \
    X(avformat_alloc_context) X(avformat_close_input) X(avformat_find_stream_info)                   \
    X(avformat_network_init) X(avformat_open_input) X(avio_alloc_context) X(avio_closep)             \
    X(avio_context_free) X(avio_open2) X(avio_read_partial) X(avio_rl32) X(avio_rl64) X(avio_seek)   \
    X(avio_size)
#define QV_AVCODEC_FUNCTIONS(X)                                                                         \
    X(av_packet_alloc) X(av_packet_free) X(av_packet_unref) X(avcodec_alloc_context3)                 \
    X(avcodec_descriptor_get) X(avcodec_find_decoder) X(avcodec_flush_buffers) X(avcodec_free_context) \
    X(avcodec_open2) X(avcodec_parameters_to_context) X(avcodec_receive_frame) X(avcodec_send_packet)
#define QV_SWRESAMPLE_FUNCTIONS(X) X(swr_alloc_set_opts2) X(swr_convert) X(swr_free) X(swr_init)
#define QV_AVUTIL_FUNCTIONS(X)                                                                          \
    X(av_channel_layout_copy) X(av_channel_layout_uninit) X(av_dict_free) X(av_dict_get) X(av_dict_set) \
    X(av_frame_alloc) X(av_frame_free) X(av_frame_unref) X(av_free) X(av_freep) X(av_log_set_level)   \
    X(av_malloc) X(av_opt_get) X(av_rescale_q)
#define QV_FLUIDSYNTH_FUNCTIONS(X)                                                                      \
    X(delete_fluid_settings) X(delete_fluid_synth) X(fluid_set_log_function) X(fluid_settings_setint) \
    X(fluid_settings_setnum) X(fluid_synth_cc) X(fluid_synth_channel_pressure)                        \
    X(fluid_synth_key_pressure) X(fluid_synth_noteoff) X(fluid_synth_noteon) X(fluid_synth_pitch_bend) \
    X(fluid_synth_program_change) X(fluid_synth_program_reset) X(fluid_synth_set_interp_method)       \
    X(fluid_synth_sfload) X(fluid_synth_sfunload) X(fluid_synth_sysex) X(fluid_synth_write_float)     \
    X(new_fluid_settings) X(new_fluid_synth)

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
#define QV_DECLARE(name)                                                            \
    extern "C" __attribute__((visibility("hidden"))) void qv_stub_##name();         \
    extern "C" __attribute__((visibility("hidden"))) LazyFunction qv_slot_##name;
#define QV_SLOT(library, name) LazyFunction qv_slot_##name = {(void*)&qv_stub_##name, &library, #name};
#define QV_AVFORMAT_SLOT(name) QV_SLOT(g_avformat, name)
#define QV_AVCODEC_SLOT(name) QV_SLOT(g_avcodec, name)
#define QV_SWRESAMPLE_SLOT(name) QV_SLOT(g_swresample, name)
#define QV_AVUTIL_SLOT(name) QV_SLOT(g_avutil, name)
#define QV_FLUIDSYNTH_SLOT(name) QV_SLOT(g_fluidsynth, name)
#define QV_JUMPS(name)                                  \
    ".globl " #name "\n"                                \
    ".hidden " #name "\n"                               \
    ".type " #name ", @function\n" #name ":\n"          \
    "    jmp *qv_slot_" #name "(%rip)\n"                \
    ".globl qv_stub_" #name "\n"                        \
    ".hidden qv_stub_" #name "\n"                       \
    "qv_stub_" #name ":\n"                              \
    "    leaq qv_slot_" #name "(%rip), %r11\n"          \
    "    jmp qv_lazy_bind_common\n"

#define QV_ALL_FUNCTIONS(X)                                                                        \
    QV_AVFORMAT_FUNCTIONS(X) QV_AVCODEC_FUNCTIONS(X) QV_SWRESAMPLE_FUNCTIONS(X) QV_AVUTIL_FUNCTIONS(X) \
    QV_FLUIDSYNTH_FUNCTIONS(X)

QV_ALL_FUNCTIONS(QV_DECLARE)
QV_AVFORMAT_FUNCTIONS(QV_AVFORMAT_SLOT)
QV_AVCODEC_FUNCTIONS(QV_AVCODEC_SLOT)
QV_SWRESAMPLE_FUNCTIONS(QV_SWRESAMPLE_SLOT)
QV_AVUTIL_FUNCTIONS(QV_AVUTIL_SLOT)
QV_FLUIDSYNTH_FUNCTIONS(QV_FLUIDSYNTH_SLOT)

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
    QV_ALL_FUNCTIONS(QV_JUMPS));
