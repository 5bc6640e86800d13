/* Resource and command ids shared by the resources, the command table,
   the tray menu and the global hotkeys. */
#pragma once

/* Resource ids (icon 99, menu 100, accelerators 300), IDM_ commands and the dialog and control ids
   below share one number space, and no number in this header is given to two names. */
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
#define IDM_PODCASTS        940
#define IDM_SONG_HISTORY    990

/* Playback */
#define IDM_PLAY_PAUSE      201
#define IDM_STOP            202
#define IDM_PREV_TRACK      203
#define IDM_NEXT_TRACK      204
#define IDM_SEEK_BACK       205
#define IDM_SEEK_FORWARD    206
#define IDM_VOLUME_UP       207
#define IDM_VOLUME_DOWN     208
#define IDM_SPEAK_ELAPSED   209
#define IDM_SPEAK_REMAINING 210
#define IDM_SPEAK_TOTAL     211
#define IDM_PLAY            212
#define IDM_PAUSE           213
#define IDM_SPEAK_NOW_PLAYING 214
#define IDM_SHUFFLE         215
#define IDM_BEGINNING       216
#define IDM_JUMP_TO_TIME    217
#define IDM_MUTE            218
#define IDM_REPEAT          219
#define IDM_SEEK_STEP_DOWN  220
#define IDM_SEEK_STEP_UP    221

/* Effects */
#define IDM_EFFECT_PREV     230
#define IDM_EFFECT_NEXT     231
#define IDM_EFFECT_UP       232
#define IDM_EFFECT_DOWN     233
#define IDM_EFFECT_RESET    234
#define IDM_EFFECT_MIN      235
#define IDM_EFFECT_MAX      236
#define IDM_DEVICE_MENU     237
#define IDM_PRESET_MENU     238
#define IDM_TOGGLE_VOLUME   240   /* 240 .. 243: volume, pitch, tempo, rate */
#define IDM_TOGGLE_PITCH    241
#define IDM_TOGGLE_TEMPO    242
#define IDM_TOGGLE_RATE     243
#define IDM_TOGGLE_REVERB   244   /* 244 .. 249: effect groups 0 .. 5 */
#define IDM_TOGGLE_ECHO     245
#define IDM_TOGGLE_EQ       246
#define IDM_TOGGLE_COMPRESSOR 247
#define IDM_TOGGLE_STEREO_WIDTH 248
#define IDM_TOGGLE_CENTER_CANCEL 249
/* The speech command at 250 splits the toggles, so spatial and convolution (251, 252) are not in
   the 244 .. 249 run. Group g is 244 + g only for g 0 .. 5; for example group 3, the compressor,
   is 247. */
#define IDM_SPEAK_SEEK_STEP 250
#define IDM_TOGGLE_SPATIAL  251
#define IDM_TOGGLE_CONVOLUTION 252

/* Track information: spoken (260 .. 269) and shown (270 .. 279) */
#define IDM_SPEAK_FILENAME  260
/* A show id is its speak id plus 9 from title through duration (SPEAK_TITLE 261 and SHOW_TITLE
   270; SPEAK_STREAM_INFO 268 pairs with SHOW_BITRATE 277). File name breaks the pattern: 260
   against 279. */
#define IDM_SPEAK_TITLE     261
#define IDM_SPEAK_ARTIST    262
#define IDM_SPEAK_ALBUM     263
#define IDM_SPEAK_YEAR      264
#define IDM_SPEAK_TRACK     265
#define IDM_SPEAK_GENRE     266
#define IDM_SPEAK_COMMENT   267
#define IDM_SPEAK_STREAM_INFO 268
#define IDM_SPEAK_DURATION  269
#define IDM_SHOW_TITLE      270
#define IDM_SHOW_ARTIST     271
#define IDM_SHOW_ALBUM      272
#define IDM_SHOW_YEAR       273
#define IDM_SHOW_TRACK      274
#define IDM_SHOW_GENRE      275
#define IDM_SHOW_COMMENT    276
#define IDM_SHOW_BITRATE    277
#define IDM_SHOW_DURATION   278
#define IDM_SHOW_FILENAME   279

/* Tray menu */
#define IDM_TRAY_RESTORE    700
#define IDM_TRAY_EXIT       701
#define IDM_TOGGLE_WINDOW   702

/* Bookmarks and recording */
#define IDM_ADD_BOOKMARK    800
#define IDM_BOOKMARKS       801
#define IDM_RECORD          820

/* Video */
#define IDM_FULLSCREEN      1200
#define IDM_CYCLE_SUBTITLES 1201
#define IDM_LOAD_SUBTITLE   1202
#define IDM_SUBTITLES_OFF   1203
#define IDM_CYCLE_AUDIO     1240
#define IDM_CYCLE_ASPECT    1270
#define IDM_SCREENSHOT      1280

/* Ids made at run time */
#define IDM_DEVICE_FIRST    5000   /* 5000 .. 5099: output devices */
#define IDM_DEVICE_LAST     5099
/* Room for ten ids, 6000 .. 6009 inclusive. */
#define IDM_RECENT_FIRST    6000   /* 6000 .. 6009: recent files */
#define IDM_RECENT_LAST     6009
/* Load and delete use the same n: preset 4 loads with 7004 and is deleted with 7104. The runs meet
   at 7099 and 7100, so telling them apart needs both FIRST/LAST pairs, not one test over 7000 ..
   7199. */
#define IDM_PRESET_LOAD_FIRST 7000 /* 7000 .. 7099: load effect preset n */
#define IDM_PRESET_LOAD_LAST  7099
#define IDM_PRESET_DELETE_FIRST 7100 /* 7100 .. 7199: delete effect preset n */
#define IDM_PRESET_DELETE_LAST  7199
/* Save sits at 7200, one past IDM_PRESET_DELETE_LAST, so a test for the delete range does not
   catch it. */
#define IDM_PRESET_SAVE     7200

/* Small dialogs */
#define IDD_OPEN_URL        650
#define IDC_URL_EDIT        651
#define IDD_JUMP_TO_TIME    660
#define IDC_TIME_EDIT       661
#define IDD_SAVE_PRESET     915
#define IDC_PRESET_NAME     916
/* Assign Global Hotkey */
#define IDD_ASSIGN_HOTKEY   600
#define IDC_HOTKEY_KEY      601
#define IDC_HOTKEY_ACTION   602
/* The read-only text viewer */
#define IDD_TEXT_VIEWER     910
#define IDC_VIEWER_TEXT     911
/* Options (page control ids in options_ids.h) */
#define IDD_OPTIONS         500
/* Bookmarks */
#define IDD_BOOKMARKS       810
#define IDC_BOOKMARK_LIST   811
#define IDC_BOOKMARK_FILTER 812
/* Scheduler and its event dialog */
#define IDD_SCHEDULER       870
#define IDC_SCHEDULE_LIST   871
#define IDC_SCHEDULE_ADD    872
#define IDC_SCHEDULE_EDIT   873
/* The event dialog's twelve fields take 881 .. 892 in order, straight after its dialog number. */
#define IDD_SCHEDULE_EVENT  880
#define IDC_EVENT_NAME      881
#define IDC_EVENT_ACTION    882
#define IDC_EVENT_SOURCE    883
#define IDC_EVENT_FILE      884
#define IDC_EVENT_BROWSE    885
#define IDC_EVENT_RADIO     886
#define IDC_EVENT_DATE      887
#define IDC_EVENT_TIME      888
#define IDC_EVENT_REPEAT    889
#define IDC_EVENT_ENABLED   890
#define IDC_EVENT_DURATION  891
#define IDC_EVENT_STOP      892
/* Playlist Manager */
#define IDD_PLAYLIST        930
#define IDC_PLAYLIST_LIST   931
#define IDC_PLAYLIST_SAVE   932
#define IDC_PLAYLIST_HINT   933
/* Song History */
#define IDD_SONG_HISTORY    991
#define IDC_SONG_LIST       992
#define IDC_SONG_COPY       993
#define IDC_SONG_CLEAR      994
/* Internet radio */
#define IDD_RADIO           850
#define IDC_RADIO_TABS      851
#define IDC_RADIO_FAVORITES 852
#define IDC_RADIO_ADD       853
#define IDC_RADIO_IMPORT    854
#define IDC_RADIO_QUERY     855
#define IDC_RADIO_SEARCH    856
#define IDC_RADIO_RESULTS   857
#define IDC_RADIO_ADD_RESULT 858
#define IDC_RADIO_SOURCE    859
/* The station dialog (860) and its two fields (861, 862) sit inside the radio dialog's 851 .. 869
   range, whose remaining ids resume at 863. */
#define IDD_RADIO_STATION   860
#define IDC_STATION_NAME    861
#define IDC_STATION_URL     862
#define IDC_RADIO_EXPORT    863
#define IDC_RADIO_COUNTRY   864
#define IDC_RADIO_COUNTRY_LABEL 865
#define IDC_RADIO_STATIONS_LABEL 866
#define IDC_RADIO_FAVORITES_LABEL 867
#define IDC_RADIO_QUERY_LABEL 868
#define IDC_RADIO_SOURCE_LABEL 869

#define IDD_PODCASTS              950
#define IDC_PODCAST_TABS          951
#define IDC_PODCAST_SUBSCRIPTIONS 952
#define IDC_PODCAST_EPISODES      953
/* Podcast ids are not defined in numeric order: 957 and 958 come after 969, and 954, 959 and 971
   are not used in this header. */
#define IDC_PODCAST_NOTES         955
#define IDC_PODCAST_REFRESH       956
#define IDC_PODCAST_QUERY         960
#define IDC_PODCAST_SEARCH        961
#define IDC_PODCAST_RESULTS       962
#define IDC_PODCAST_SUBSCRIBE     963
#define IDC_PODCAST_ADD_URL       964
#define IDC_PODCAST_SUBS_LABEL    965
#define IDC_PODCAST_EPISODES_LABEL 966
#define IDC_PODCAST_SUBS_HINT     967
#define IDC_PODCAST_QUERY_LABEL   968
#define IDC_PODCAST_SEARCH_HINT   969
#define IDC_PODCAST_NOTES_LABEL   957
#define IDC_PODCAST_RESULTS_LABEL 958
#define IDD_ADD_PODCAST           970
#define IDC_PODCAST_FEED_URL      972
#define IDC_PODCAST_USER          973
#define IDC_PODCAST_PASSWORD      974
#define IDC_PODCAST_DOWNLOAD      975
#define IDC_PODCAST_IMPORT        976
#define IDC_PODCAST_DOWNLOAD_ALL  977
#define IDC_PODCAST_EXPORT        978
/* The YouTube dialog */
#define IDD_YOUTUBE         750
#define IDC_YT_QUERY        751
#define IDC_YT_RESULTS      752
#define IDC_YT_LOAD_MORE    753
#define IDC_YT_DOWNLOAD     754
/* Update progress */
#define IDD_UPDATE_PROGRESS 995
#define IDC_UPDATE_BAR      996
#define IDC_UPDATE_STATUS   997
