/* Resource and command ids shared by the resources, the command table,
   the tray menu and the global hotkeys. */
#pragma once

#define IDI_APP_ICON        99
#define IDR_MAIN_MENU       100
#define IDR_ACCELERATORS    300

/* File menu */
#define IDM_OPEN_FILES      101
#define IDM_EXIT            102
#define IDM_OPTIONS         103
#define IDM_OPEN_URL        104
#define IDM_YOUTUBE         105
#define IDM_HIDE_TO_TRAY    106
#define IDM_RADIO           107
#define IDM_SCHEDULE        108
#define IDM_LOADED_PLUGINS  109
#define IDM_ADD_FOLDER      110
#define IDM_PLAYLIST        111
#define IDM_CHECK_UPDATES   112
#define IDM_ADD_FAVORITE    113
#define IDM_README          114
#define IDM_TEST_YOUTUBE    118
#define IDM_CLEAR_YT_CACHE  119
#define IDM_LAYOUT_AUDIT    120

/* Playback */
#define IDM_PLAY_PAUSE      201
#define IDM_STOP            202
#define IDM_PREV_TRACK      203
#define IDM_NEXT_TRACK      204
#define IDM_SHUFFLE         215

/* Tray menu */
#define IDM_TRAY_RESTORE    700
#define IDM_TRAY_EXIT       701
#define IDM_TOGGLE_WINDOW   702

/* Video */
#define IDM_FULLSCREEN      1200
#define IDM_CYCLE_SUBTITLES 1201
#define IDM_LOAD_SUBTITLE   1202
#define IDM_CYCLE_AUDIO     1240
#define IDM_CYCLE_ASPECT    1270
#define IDM_SCREENSHOT      1280
