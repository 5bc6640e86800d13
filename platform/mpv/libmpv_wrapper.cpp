// libmpv-2.dll of our own: the client functions of Debian's native libmpv, forwarded. A
// window handle given as "wid" becomes an X child window over that window; Windows paths
// in the commands that name files become Unix paths; "vo" "gpu" falls back to software
// where the display cannot render directly; QUORVELLINE_VIDEO_AO chooses the sound output.
// The functions keep libmpv's own calling convention: callers resolve them by name and
// call them through pointers typed from <mpv/client.h>.
#include <mpv/client.h>
#include <dlfcn.h>
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>
#include "platform/mpv/pcm_pump.h"
#include "platform/mpv/x11_child.h"
#include "platform/mpv/wrapper_paths.h"

using namespace mpvwrap;

namespace {

// The client functions, in the order libmpv's users resolve them.
#define MPV_ENTRIES(X)                                                                                        \
    X(mpv_create) X(mpv_initialize) X(mpv_destroy) X(mpv_terminate_destroy) X(mpv_set_option)                \
    X(mpv_set_option_string) X(mpv_command) X(mpv_command_async) X(mpv_command_string) X(mpv_set_property)    \
    X(mpv_set_property_string) X(mpv_get_property) X(mpv_get_property_string) X(mpv_observe_property)         \
    X(mpv_wait_event) X(mpv_free) X(mpv_free_node_contents) X(mpv_error_string)

struct Native {
    void* library = nullptr;
#define MPV_FIELD(name) decltype(&::name) name = nullptr;
    MPV_ENTRIES(MPV_FIELD)
#undef MPV_FIELD
};
Native g_native;

template <typename F>
bool Resolve(F& slot, const char* name)
{
    slot = reinterpret_cast<F>(dlsym(g_native.library, name));
    return slot != nullptr;
}

bool LoadNative()
{
    g_native.library = dlopen("libmpv.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!g_native.library) {
        fprintf(stderr, "[libmpv-2.dll] cannot load libmpv.so.2: %s\n", dlerror());
        return false;
    }
    bool ok = true;
#define MPV_RESOLVE(name) ok = ok && Resolve(g_native.name, #name);
    MPV_ENTRIES(MPV_RESOLVE)
#undef MPV_RESOLVE
    if (!ok) {
        fprintf(stderr, "[libmpv-2.dll] libmpv.so.2 lacks a client function\n");
        dlclose(g_native.library);
        g_native = Native();
    }
    return ok;
}

// The sound output the test hook asks for, applied before the instance starts.
void ApplySoundHook(mpv_handle* h)
{
    SoundHook hook = ReadSoundHook();
    if (hook.output.empty()) return;
    if (hook.output == "pcm" && !hook.file.empty()) {
        std::string fifo = StartPcmPump(hook.file);
        if (fifo.empty()) {
            fprintf(stderr, "[libmpv-2.dll] cannot write sound to %s\n", hook.file.c_str());
            return;
        }
        g_native.mpv_set_option_string(h, "ao", "pcm");
        g_native.mpv_set_option_string(h, "ao-pcm-file", fifo.c_str());
        g_native.mpv_set_option_string(h, "ao-pcm-waveheader", "yes");
        g_native.mpv_set_option_string(h, "audio-format", "s16");
        g_native.mpv_set_option_string(h, "audio-samplerate", "44100");
        g_native.mpv_set_option_string(h, "audio-channels", "stereo");
    } else {
        g_native.mpv_set_option_string(h, "ao", hook.output.c_str());
    }
    fprintf(stderr, "[libmpv-2.dll] sound output %s%s%s\n", hook.output.c_str(), hook.file.empty() ? "" : " into ",
            hook.file.c_str());
}

// A command with the file it names as a Unix path.
std::vector<std::string> UnixArguments(const char** args)
{
    std::vector<std::string> out;
    for (int i = 0; args && args[i]; ++i) out.push_back(args[i]);
    if (out.size() >= 2 && CommandNamesFile(out[0])) out[1] = UnixPathOf(out[1]);
    return out;
}

std::vector<const char*> Pointers(const std::vector<std::string>& args)
{
    std::vector<const char*> p;
    for (const std::string& a : args) p.push_back(a.c_str());
    p.push_back(nullptr);
    return p;
}

void EndInstance()
{
    DestroyVideoChild();
    StopPcmPump();
}

}  // namespace

extern "C" {

mpv_handle* wrap_mpv_create()
{
    setlocale(LC_NUMERIC, "C");   // libmpv refuses to start in any other numeric locale
    ExportWindowsEnvironment();
    return g_native.mpv_create();
}

int wrap_mpv_initialize(mpv_handle* h)
{
    ApplySoundHook(h);
    return g_native.mpv_initialize(h);
}

void wrap_mpv_destroy(mpv_handle* h)
{
    g_native.mpv_destroy(h);
    EndInstance();
}

void wrap_mpv_terminate_destroy(mpv_handle* h)
{
    g_native.mpv_terminate_destroy(h);
    EndInstance();
}

int wrap_mpv_set_option(mpv_handle* h, const char* name, mpv_format format, void* data)
{
    if (name && std::string(name) == "wid" && format == MPV_FORMAT_INT64 && data) {
        HWND host = reinterpret_cast<HWND>(static_cast<intptr_t>(*static_cast<int64_t*>(data)));
        int64_t child = static_cast<int64_t>(CreateVideoChild(host));
        if (!child) {
            fprintf(stderr, "[libmpv-2.dll] window %p has no X window to draw in\n", static_cast<void*>(host));
            return MPV_ERROR_INVALID_PARAMETER;
        }
        // The picture takes no mouse input: clicks on it go to the window it is shown in.
        g_native.mpv_set_option_string(h, "input-cursor", "no");
        // libmpv's X11 output, when it closes, puts back Xlib's default error handler,
        // which ends the process at the next X error (Wine's or its own closing ones).
        // Its window is kept open between files instead; it is out of view while the
        // host is hidden.
        g_native.mpv_set_option_string(h, "force-window", "yes");
        return g_native.mpv_set_option(h, "wid", MPV_FORMAT_INT64, &child);
    }
    return g_native.mpv_set_option(h, name, format, data);
}

int wrap_mpv_set_option_string(mpv_handle* h, const char* name, const char* data)
{
    std::string option = name ? name : "", value = data ? data : "";
    if (option == "vo" && value == "gpu") {
        bool direct = DisplayHasDirectRendering();
        value = direct ? "gpu,x11" : "x11";
        fprintf(stderr, "[libmpv-2.dll] video output %s (%s)\n", value.c_str(),
                direct ? "direct rendering, software as fallback" : "no direct rendering on this display");
    } else if (option == "script-opts") {
        value = UnixScriptOpts(value);
    }
    return g_native.mpv_set_option_string(h, name, value.c_str());
}

int wrap_mpv_command(mpv_handle* h, const char** args)
{
    std::vector<std::string> unix = UnixArguments(args);
    std::vector<const char*> p = Pointers(unix);
    return g_native.mpv_command(h, args ? p.data() : nullptr);
}

int wrap_mpv_command_async(mpv_handle* h, uint64_t reply, const char** args)
{
    std::vector<std::string> unix = UnixArguments(args);
    std::vector<const char*> p = Pointers(unix);
    return g_native.mpv_command_async(h, reply, args ? p.data() : nullptr);
}

int wrap_mpv_command_string(mpv_handle* h, const char* args) { return g_native.mpv_command_string(h, args); }

int wrap_mpv_set_property(mpv_handle* h, const char* name, mpv_format format, void* data)
{
    return g_native.mpv_set_property(h, name, format, data);
}

int wrap_mpv_set_property_string(mpv_handle* h, const char* name, const char* data)
{
    return g_native.mpv_set_property_string(h, name, data);
}

int wrap_mpv_get_property(mpv_handle* h, const char* name, mpv_format format, void* data)
{
    return g_native.mpv_get_property(h, name, format, data);
}

char* wrap_mpv_get_property_string(mpv_handle* h, const char* name) { return g_native.mpv_get_property_string(h, name); }

int wrap_mpv_observe_property(mpv_handle* h, uint64_t reply, const char* name, mpv_format format)
{
    return g_native.mpv_observe_property(h, reply, name, format);
}

mpv_event* wrap_mpv_wait_event(mpv_handle* h, double timeout) { return g_native.mpv_wait_event(h, timeout); }
void wrap_mpv_free(void* data) { g_native.mpv_free(data); }
void wrap_mpv_free_node_contents(mpv_node* node) { g_native.mpv_free_node_contents(node); }
const char* wrap_mpv_error_string(int error) { return g_native.mpv_error_string(error); }

// Without the native library there is nothing to forward to: the DLL does not load.
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) return LoadNative() ? TRUE : FALSE;
    return TRUE;
}

}  // extern "C"
