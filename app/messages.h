// Private window messages and main-window timer ids.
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
// WM_USER + 11 is the hand-off check another start posts (app/handoff_record.h).
#define WM_APP_DOWNLOAD_FINISHED    (WM_USER + 101)
// To the update progress dialog (the same values as above, for another window).
#define WM_APP_UPDATE_PROGRESS            (WM_USER + 100)
#define WM_APP_UPDATE_DOWNLOAD_SUCCEEDED  (WM_USER + 101)
#define WM_APP_UPDATE_DOWNLOAD_FAILED     (WM_USER + 102)
#define WM_APP_UPDATE_CHECK_RESULT  (WM_USER + 200)
#define WM_APP_UPDATE_READY         (WM_USER + 201)

enum MainWindowTimer : UINT_PTR {
    TIMER_STATUS_REFRESH = 400,
    TIMER_HANDOFF_BATCH = 401,
    TIMER_HANDOFF_CHECK = 405,   // answers hand-off checks once the keys before them are read
    TIMER_SCHEDULER = 402,
    TIMER_SCHEDULE_END = 403,
    TIMER_BOOKMARK_SEEK = 404,   // with its own timer procedure (bookmarks.cpp)
    TIMER_HIDE_CURSOR = 410,
};
