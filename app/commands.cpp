// The command table: every command id and its action, plus the few actions that
// are carried out right here. Ids without an entry are ignored.
#include "app/commands.h"
#include "app/settings.h"
#include "app/speech_queue.h"
#include "app/l10n.h"
#include "app/tray.h"
#include "playback/transport.h"
#include "resources/resource.h"

namespace {

using CommandAction = void (*)(HWND window, LPARAM lParam);

void Exit(HWND window, LPARAM) { DestroyWindow(window); }

void ToggleShuffle(HWND window, LPARAM)
{
    g_settings.shuffle = !g_settings.shuffle;
    Speak(TranslateUtf8(g_settings.shuffle ? "Shuffle on" : "Shuffle off"), true);
    CheckMenuItem(GetMenu(window), IDM_SHUFFLE, MF_BYCOMMAND | (g_settings.shuffle ? MF_CHECKED : MF_UNCHECKED));
    SaveSettings();
}

struct CommandEntry {
    int id;
    CommandAction action;
};

const CommandEntry kCommands[] = {
    {IDM_EXIT, Exit},
    {IDM_HIDE_TO_TRAY, [](HWND w, LPARAM) { HideToTray(w); }},
    {IDM_SHUFFLE, ToggleShuffle},
    {IDM_TRAY_RESTORE, [](HWND w, LPARAM) { RestoreFromTray(w); }},
    {IDM_TRAY_EXIT, Exit},
    {IDM_TOGGLE_WINDOW, [](HWND w, LPARAM) { ToggleTray(w); }},
};

}  // namespace

LRESULT HandleCommand(HWND window, int id, LPARAM lParam)
{
    for (const CommandEntry& entry : kCommands) {
        if (entry.id == id) {
            entry.action(window, lParam);
            break;
        }
    }
    return 0;
}
