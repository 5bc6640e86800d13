// Every private window message of the program, and the main window's timer ids.
#pragma once
#include <windows.h>

#define WM_APP_SPEECH_QUEUED        (WM_USER + 1)
#define WM_APP_STREAM_META          (WM_USER + 3)
#define WM_APP_PLAYLIST_CHANGED     (WM_USER + 4)
#define WM_APP_YOUTUBE_CACHE_READY  (WM_USER + 5)
#define WM_APP_YOUTUBE_MORE         (WM_USER + 6)
#define WM_APP_STREAM_DOWNLOADED    (WM_USER + 7)   // wParam: the channel whose download finished
#define WM_APP_STREAM_ENDED         (WM_USER + 8)   // wParam: the output stream that reached its end
#define WM_APP_VIDEO_FAILED         (WM_USER + 9)    // wParam: the video engine's load it ends
#define WM_APP_TRAY_NOTIFY          (WM_USER + 10)
// Posted to the player behind a start's last file (wParam: the start's process id);
// what it asks and how it is answered: window/handoff_record.h.
#define WM_APP_HANDOFF_CHECK        (WM_USER + 11)
#define WM_APP_RECORDING_FAILED     (WM_USER + 12)   // wParam: the encoder whose file could not be written
#define WM_APP_VIDEO_LOADED         (WM_USER + 13)   // the video engine has opened its new file
#define WM_APP_FOCUS_RETURN         (WM_USER + 14)   // the foreground may be given back (window/focus_return.h)
#define WM_APP_DOWNLOAD_FINISHED    (WM_USER + 101)
// To the update progress dialog (the same values as above, for another window).
#define WM_APP_UPDATE_PROGRESS            (WM_USER + 100)
#define WM_APP_UPDATE_DOWNLOAD_SUCCEEDED  (WM_USER + 101)
#define WM_APP_UPDATE_DOWNLOAD_FAILED     (WM_USER + 102)
#define WM_APP_UPDATE_CHECK_RESULT  (WM_USER + 200)
#define WM_APP_UPDATE_READY         (WM_USER + 201)
// Posted to itself once the main window exists: say whether the last update was not applied.
#define WM_APP_UPDATE_NOT_APPLIED   (WM_USER + 205)
// To the radio dialog: the country list is ready.
#define WM_APP_COUNTRIES_LOADED     (WM_APP + 11)
// To the Podcasts dialog: the episodes list's caret moved; wParam is the index.
#define WM_APP_EPISODE_FOCUSED      (WM_APP + 12)
// To the main window: a box a worker wants shown (lParam: the heap record, freed there).
#define WM_APP_SHOW_BOX             (WM_APP + 30)

enum MainWindowTimer : UINT_PTR {
    TIMER_STATUS_REFRESH = 400,
    TIMER_HANDOFF_BATCH = 401,
    TIMER_HANDOFF_CHECK = 405,   // answers hand-off checks once the keys before them are read
    TIMER_SCHEDULER_RETRY = 406,   // due events held back by a switch under way (scheduler.cpp)
    TIMER_SCHEDULER = 402,
    TIMER_SCHEDULE_END = 403,
    TIMER_BOOKMARK_SEEK = 404,   // with its own timer procedure (bookmarks.cpp)
    TIMER_STREAM_END = 407,      // an item's end held behind the keys typed (player.cpp)
    TIMER_HIDE_CURSOR = 410,
    TIMER_WAITING_BOXES = 420,   // with its own timer procedure (user_window.cpp)
};
