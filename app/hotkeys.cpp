// Global hotkey list, registration and the media keys.
#include "app/hotkeys.h"
#include "resources/resource.h"

void LoadHotkeys() {}
void RegisterAllHotkeys() {}
void UnregisterAllHotkeys() {}

int CommandForHotkey(int hotkeyId)
{
    switch (hotkeyId) {
    case 0x7F00: return IDM_PLAY_PAUSE;
    case 0x7F01: return IDM_STOP;
    case 0x7F02: return IDM_PREV_TRACK;
    case 0x7F03: return IDM_NEXT_TRACK;
    default: return 0;
    }
}
