// Recording what is played to WAV, MP3, OGG or FLAC: the toggle, the stop, and the
// file name made from the time-format template.
#pragma once
#include "base/text.h"
#include <ctime>

enum RecordingFormat { RECORDING_WAV = 0, RECORDING_MP3 = 1, RECORDING_OGG = 2, RECORDING_FLAC = 3 };

// Command 820 (R) and the scheduler: starts recording the output stream, or stops it.
void ToggleRecording();
// Stops a running recording (exit, the end of a scheduled event).
void StopRecording();
// A recording that ended with its stream (the next item, a stopped live stream, a
// device switch) is forgotten, so the marker goes and the next toggle starts anew.
void ForgetEndedRecording();
// For WM_APP_RECORDING_FAILED: the recording's file could not be written (a full
// disk); the file ends with its last whole block, the recording stops and says why.
void OnRecordingFailed(DWORD encoder);

// The English and French tokens of the template replaced by their time codes.
WString ExpandRecordingTemplate(const WString& tmpl);
// ".wav", ".mp3", ".ogg" or ".flac"; ".wav" for any other value.
const WCHAR* RecordingExtension(int format);
// The file name (no folder) of `tmpl` at the local time `when` with the extension of
// `format`: tokens and strftime codes expanded, a '%' that starts no code kept as
// written, characters a file name cannot hold replaced by '_', never a device name,
// and at most 255 characters.
WString FormatRecordingFileName(const WString& tmpl, const struct tm& when, int format);
// `folder` (ending in a separator or not) with `name`, or, when a file of that name is
// there, the name with " (2)", " (3)" ... before its extension: a recording never
// replaces a file. The name stays within 255 characters.
WString FreeRecordingPath(const WString& folder, const WString& name);
// The same at the current time with [Recording] Template.
WString BuildRecordingFileName(int format);
