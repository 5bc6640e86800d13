// Add-ons of the audio library: BASS_PluginLoad accepts only our add-on files (a file
// that starts with "QUORVELLINE-ADDON " and the add-on's own name), and each loaded
// add-on enables its formats in the decoder or brings the opener another module
// registered for it.
#include "platform/audio/core/bass_internal.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

namespace bass {

// This one lock guards both tables below, and every function in this file that reads or changes
// them takes it (AddonEnablesFormat takes it through BassIsAddonLoaded).
static std::mutex g_addonLock;
// Names are kept lower case, so lookups by BassIsAddonLoaded, LoadedAddonOpeners and
// BASS_PluginLoad match whatever case the caller or the file name used.
static std::map<HPLUGIN, std::string> g_loaded;           // handle -> add-on name (lower case)
static std::map<std::string, BassFileOpener> g_openers;   // add-on name -> opener

// Each byte goes through unsigned char, so bytes above 0x7f reach tolower as non-negative values.
static std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return (char)tolower(c); });
    return s;
}

bool AddonEnablesFormat(const std::string& name) { return BassIsAddonLoaded(name.c_str()); }

// Only add-ons that are loaded and have a registered opener contribute, in handle order. An opener
// whose add-on is not loaded is left out. The openers are copied out, so callers use them after
// the lock is released.
std::vector<BassFileOpener> LoadedAddonOpeners() {
    std::vector<BassFileOpener> out;
    std::lock_guard<std::mutex> hold(g_addonLock);
    for (auto& item : g_loaded) {
        auto it = g_openers.find(item.second);
        if (it != g_openers.end()) out.push_back(it->second);
    }
    return out;
}

}  // namespace bass

using namespace bass;

// A second registration under the same name replaces the first, and a null opener removes it.
// Registering does not load anything: the opener takes part only while BASS_PluginLoad holds that
// name.
void BassRegisterAddonOpener(const char* addonName, BassFileOpener opener) {
    if (!addonName) return;
    std::lock_guard<std::mutex> hold(g_addonLock);
    if (opener) g_openers[Lower(addonName)] = opener;
    else g_openers.erase(Lower(addonName));
}

bool BassIsAddonLoaded(const char* addonName) {
    if (!addonName) return false;
    std::string name = Lower(addonName);
    std::lock_guard<std::mutex> hold(g_addonLock);
    for (auto& item : g_loaded)
        if (item.second == name) return true;
    return false;
}

// Only the first 127 bytes are read. The name after the mark must equal the file's own name, case
// aside: for ".../Foo.dll" whose first line is the mark followed by "FOO.DLL", both sides come out
// as "foo.dll".
HPLUGIN BASS_PluginLoad(const void* file, DWORD flags) {
    std::string path = BassFileNameToUnix(file, flags);
    if (path.empty()) { BassSetError(BASS_ERROR_FILEOPEN); return 0; }
    size_t slash = path.find_last_of('/');
    std::string name = Lower(slash == std::string::npos ? path : path.substr(slash + 1));
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) { BassSetError(BASS_ERROR_FILEOPEN); return 0; }
    char head[128] = {};
    size_t n = fread(head, 1, sizeof head - 1, f);
    fclose(f);
    std::string text(head, n);
    const std::string mark = "QUORVELLINE-ADDON ";
    // The mark holds no line break, so when it matches, end is at least its length. With no CR or
    // LF among the bytes read, all the rest counts as the name.
    size_t end = text.find_first_of("\r\n");
    std::string declared = text.compare(0, mark.size(), mark) == 0
                               ? Lower(text.substr(mark.size(), end == std::string::npos ? std::string::npos
                                                                                          : end - mark.size()))
                               : std::string();
    // A missing mark, and a mark followed straight by a line break, both leave declared empty and
    // fail as a wrong format.
    if (declared.empty() || declared != name) { BassSetError(BASS_ERROR_FILEFORM); return 0; }
    std::lock_guard<std::mutex> hold(g_addonLock);
    // One handle per name: the same add-on loaded again, even from another path, is refused.
    for (auto& item : g_loaded)
        if (item.second == name) { BassSetError(BASS_ERROR_ALREADY); return 0; }
    HPLUGIN handle = NewHandle();
    g_loaded[handle] = name;
    BassSetError(BASS_OK);
    return handle;
}

BOOL BASS_PluginFree(HPLUGIN plugin) {
    std::lock_guard<std::mutex> hold(g_addonLock);
    // Handle 0 unloads every add-on at once. Registered openers stay and are used again once their
    // add-ons are loaded.
    if (plugin == 0) {
        g_loaded.clear();
        BassSetError(BASS_OK);
        return TRUE;
    }
    if (!g_loaded.erase(plugin)) { BassSetError(BASS_ERROR_HANDLE); return FALSE; }
    BassSetError(BASS_OK);
    return TRUE;
}
