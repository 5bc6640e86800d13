/* Control ids of the Options dialog (resource 500), page by page. */
#pragma once

/* Every id in this file differs from every other, as GetDlgItem needs within one dialog. The
   pages' numbers interleave (Movement's 900 lies among Playback's 901 .. 904, and Effects has 920
   .. 922), so a new id has to be checked against all blocks, not only its own. */
#define IDC_OPT_TABS             501

/* Playback */
#define IDC_OPT_DEVICE_LABEL     1000
/* Playback's controls are spread over 502 .. 507, 531, 532, 539, 548, 901 .. 904, 998, 999 and
   1310, so their id order is not the order listed here. */
#define IDC_OPT_DEVICE           502
#define IDC_OPT_ALLOW_AMPLIFY    503
#define IDC_OPT_REMEMBER_STATE   504
#define IDC_OPT_REMEMBER_LABEL   1001
#define IDC_OPT_REMEMBER_POS     505
#define IDC_OPT_BRING_TO_FRONT   531
#define IDC_OPT_LOAD_FOLDER      532
#define IDC_OPT_MINIMIZE_TRAY    539
#define IDC_OPT_TITLE_IN_WINDOW  507
#define IDC_OPT_AUTO_ADVANCE     901
#define IDC_OPT_PLAYLIST_FOLLOW  904
#define IDC_OPT_CHECK_UPDATES    998
#define IDC_OPT_MULTI_INSTANCE   999
#define IDC_OPT_FILE_TYPES       548
/* One of the two low-numbered labels, with IDC_OPT_HOTKEY_LABEL (547); the dialog's other static
   texts use 1000 .. 1113 and 1311. */
#define IDC_OPT_REWIND_LABEL     903
#define IDC_OPT_REWIND           902
#define IDC_OPT_VOLSTEP_LABEL    1002
#define IDC_OPT_VOLUME_STEP      506
#define IDC_OPT_LANGUAGE_LABEL   1311
/* The language list is the only input control numbered above 1000, and its label comes just after
   it at 1311 rather than before it. */
#define IDC_OPT_LANGUAGE         1310

/* Recording */
#define IDC_OPT_REC_INTRO        1010
#define IDC_OPT_REC_PATH_LABEL   1011
#define IDC_OPT_REC_PATH         830
#define IDC_OPT_REC_BROWSE       831
#define IDC_OPT_REC_TPL_LABEL    1012
#define IDC_OPT_REC_TEMPLATE     832
#define IDC_OPT_REC_TPL_HELP     1013
#define IDC_OPT_REC_FMT_LABEL    1014
#define IDC_OPT_REC_FORMAT       833
#define IDC_OPT_REC_BR_LABEL     1015
#define IDC_OPT_REC_BITRATE      834
#define IDC_OPT_REC_BR_HELP      1016

/* Downloads */
#define IDC_OPT_DL_INTRO         1020
#define IDC_OPT_DL_PATH_LABEL    1021
#define IDC_OPT_DL_PATH          980
#define IDC_OPT_DL_BROWSE        981
#define IDC_OPT_DL_BY_FEED       982

/* Speech */
#define IDC_OPT_SPEECH_INTRO     1030
#define IDC_OPT_SPEAK_TRACK      840
#define IDC_OPT_SPEAK_VOLUME     841
#define IDC_OPT_SPEAK_EFFECT     842

/* Movement: 510 .. 519 the first ten seek steps, 545 and 546 30 minutes and 1 hour */
#define IDC_OPT_SEEK_INTRO       1040
/* Only ten of the twelve steps fit in 510 .. 519. A loop over that run reaches 1S through 10M and
   1T through 10T, but never 30M or 1H. */
#define IDC_OPT_SEEK_1S          510
#define IDC_OPT_SEEK_5S          511
#define IDC_OPT_SEEK_10S         512
#define IDC_OPT_SEEK_30S         513
#define IDC_OPT_SEEK_1M          514
#define IDC_OPT_SEEK_5M          515
#define IDC_OPT_SEEK_10M         516
#define IDC_OPT_SEEK_30M         545
#define IDC_OPT_SEEK_1H          546
#define IDC_OPT_SEEK_1T          517
#define IDC_OPT_SEEK_5T          518
#define IDC_OPT_SEEK_10T         519
#define IDC_OPT_CHAPTER_SEEK     900

/* Global Hotkeys */
#define IDC_OPT_HOTKEYS_ON       544
/* The switch IDC_OPT_HOTKEYS_ON is listed first but takes 544, after the list and its three
   buttons at 540 .. 543. */
#define IDC_OPT_HOTKEY_LIST      540
#define IDC_OPT_HOTKEY_ADD       541
#define IDC_OPT_HOTKEY_EDIT      542
#define IDC_OPT_HOTKEY_REMOVE    543
#define IDC_OPT_HOTKEY_LABEL     547

/* Effects */
#define IDC_OPT_FX_INTRO         1050
/* 550 .. 553 keep the order of IDM_TOGGLE_VOLUME .. IDM_TOGGLE_RATE (240 .. 243), one id apart
   each. */
#define IDC_OPT_FX_VOLUME        550
#define IDC_OPT_FX_PITCH         551
#define IDC_OPT_FX_TEMPO         552
#define IDC_OPT_FX_RATE          553
#define IDC_OPT_FX_STEP_LABEL    1051
#define IDC_OPT_FX_RATE_STEP     554
#define IDC_OPT_DSP_INTRO        1052
#define IDC_OPT_REVERB_LABEL     1053
/* 560 .. 565 follow the six effect groups in the order of IDM_TOGGLE_REVERB ..
   IDM_TOGGLE_CENTER_CANCEL (244 .. 249). Spatial (566) and convolution (920) lie outside that run,
   as their toggles 251 and 252 do. */
#define IDC_OPT_REVERB           560
#define IDC_OPT_ECHO             561
#define IDC_OPT_EQ               562
#define IDC_OPT_COMPRESSOR       563
#define IDC_OPT_STEREO_WIDTH     564
#define IDC_OPT_CENTER_CANCEL    565
#define IDC_OPT_SPATIAL          566
#define IDC_OPT_CONVOLUTION      920
#define IDC_OPT_IR_LABEL         1054
#define IDC_OPT_IR_FILE          921
#define IDC_OPT_IR_BROWSE        922

/* Advanced */
#define IDC_OPT_BUF_INTRO        1060
#define IDC_OPT_BUFFER_LABEL     1061
#define IDC_OPT_BUFFER           570
#define IDC_OPT_PERIOD_LABEL     1062
#define IDC_OPT_PERIOD           571
#define IDC_OPT_BUF_HELP         1063
#define IDC_OPT_TEMPO_LABEL      1064
#define IDC_OPT_TEMPO_ALGORITHM  572
#define IDC_OPT_EQ_INTRO         1065
#define IDC_OPT_EQ_BASS_LABEL    1066
/* Bass, mid and treble take the consecutive ids 573, 574 and 575. */
#define IDC_OPT_EQ_BASS          573
#define IDC_OPT_EQ_MID_LABEL     1067
#define IDC_OPT_EQ_MID           574
#define IDC_OPT_EQ_TREBLE_LABEL  1068
#define IDC_OPT_EQ_TREBLE        575
#define IDC_OPT_LEGACY_VOLUME    576
#define IDC_OPT_NO_BATCH_DELAY   577
#define IDC_OPT_RESET_ORDER      578

/* YouTube */
#define IDC_OPT_API_KEY_LABEL    1071
#define IDC_OPT_API_KEY          762
#define IDC_OPT_API_KEY_WHERE    1072
#define IDC_OPT_API_KEY_HELP     1073

/* SoundTouch */
#define IDC_OPT_ST_INTRO         1080
/* The SoundTouch controls fill 580 .. 587, but NO_CLICK (586) and INTERP (587) are listed before
   SEQUENCE (583), so list order is not id order here. */
#define IDC_OPT_ST_ANTI_ALIAS    580
#define IDC_OPT_ST_AA_LABEL      1081
#define IDC_OPT_ST_AA_LENGTH     581
#define IDC_OPT_ST_QUICK         582
#define IDC_OPT_ST_NO_CLICK      586
#define IDC_OPT_ST_INTERP_LABEL  1082
#define IDC_OPT_ST_INTERP        587
#define IDC_OPT_ST_SEQ_LABEL     1083
#define IDC_OPT_ST_SEQUENCE      583
#define IDC_OPT_ST_SEEK_LABEL    1084
#define IDC_OPT_ST_SEEK_WINDOW   584
#define IDC_OPT_ST_OVL_LABEL     1085
#define IDC_OPT_ST_OVERLAP       585
#define IDC_OPT_ST_HELP          1086

/* Speedy */
#define IDC_OPT_SPEEDY_INTRO     1090
#define IDC_OPT_SPEEDY_HELP1     1091
#define IDC_OPT_SPEEDY_HELP2     1092
#define IDC_OPT_SPEEDY_NONLINEAR 610

/* Signalsmith */
#define IDC_OPT_SS_INTRO         1100
#define IDC_OPT_SS_PRESET_LABEL  1101
#define IDC_OPT_SS_PRESET        615
#define IDC_OPT_SS_TONAL_LABEL   1102
#define IDC_OPT_SS_TONALITY      616
#define IDC_OPT_SS_HELP1         1103
#define IDC_OPT_SS_HELP2         1104

/* MIDI */
#define IDC_OPT_MIDI_INTRO       1110
#define IDC_OPT_SF_LABEL         1111
#define IDC_OPT_SOUNDFONT        620
#define IDC_OPT_SF_BROWSE        621
#define IDC_OPT_VOICES_LABEL     1112
#define IDC_OPT_MAX_VOICES       622
#define IDC_OPT_VOICES_HELP      1113
#define IDC_OPT_SINC             623
