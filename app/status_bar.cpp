// Status bar refresh and window title.
#include "app/status_bar.h"
#include "app/l10n.h"
#include "app/main_window.h"
#include "app/settings.h"
#include "playback/player.h"
#include "playback/tags.h"
#include "playback/video.h"
#include <commctrl.h>

static HWND g_statusBar;

void CreateStatusBar(HWND parent)
{
    g_statusBar = CreateWindowExW(0, STATUSCLASSNAMEW, nullptr, WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0,
                                  parent, nullptr, GetModuleHandleW(nullptr), nullptr);
}

HWND GetStatusBar() { return g_statusBar; }
void UpdateStatusBar() {}
void UpdateWindowTitle()
{
    WString title = TEXT("Quorvelline");
    const PlayerState& p = g_player;
    bool validItem = p.currentIndex >= 0 && static_cast<size_t>(p.currentIndex) < p.playlist.size();
    if (g_settings.showTitleInWindow) {
        if (p.mode == PlaybackMode::Video) {
            WString name = GetMpvMediaTitle();
            if (name.empty() && validItem) name = FileNameFromPath(p.playlist[p.currentIndex]);
            if (!name.empty()) title += TEXT(" - ") + name;
        } else if (validItem && p.outputStream) {
            // Named only while its stream is loaded: after a failed open or a
            // stopped live stream nothing plays. The tag title, unless it only
            // says that there is none.
            WString name = GetTitleText();
            if (name.empty() || name == Translate("No title") || name == Translate("Nothing playing"))
                name = FileNameFromPath(p.playlist[p.currentIndex]);
            title += TEXT(" - ") + name;
        }
    }
    HWND main = GetMainWindow();
    if (main) SetWindowTextW(main, title.c_str());
}
