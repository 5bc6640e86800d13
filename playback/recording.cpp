// Recording: an encoder on the output stream, after the effects and before the
// player's volume, writing WAV, MP3, OGG or FLAC; the fall-back to WAV when a
// compressed encoder cannot start.
#include "playback/recording.h"
#include "base/l10n.h"
#include "base/window_link.h"
#include "base/messages.h"
#include "base/paths.h"
#include "base/settings.h"
#include "base/speech_queue.h"
#include "base/seams.h"
#include "playback/player.h"
#include "platform/audio/enc/bassenc.h"
#include "platform/audio/enc/bassenc_flac.h"
#include "platform/audio/enc/bassenc_mp3.h"
#include "platform/audio/enc/bassenc_ogg.h"
#include <shlobj.h>
#include <cstdio>

namespace {

const DWORD kStartFlags = BASS_UNICODE | BASS_ENCODE_AUTOFREE;

// The compressed encoders are add-ons of the audio library, found in the `lib`
// folder beside the program or beside it, as the decoding add-ons are.
bool EncoderAddonPresent(const WCHAR* name)
{
    WString folder = GetExeDirectory() + TEXT("\\");
    return PathExists(folder + TEXT("lib\\") + name) || PathExists(folder + name);
}

WString RecordingFolder()
{
    WString folder = g_settings.recordingPath;
    if (folder.empty()) {
        WCHAR music[MAX_PATH] = {0};
        if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_MYMUSIC, nullptr, 0, music))) {
            folder = music;
        } else {
            WCHAR current[MAX_PATH] = {0};
            GetCurrentDirectoryW(MAX_PATH, current);
            folder = current;
        }
    }
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

WString RecordingPath(const WString& folder, int format)
{
    return FreeRecordingPath(folder, BuildRecordingFileName(format));
}

HENCODE StartWav(DWORD stream, const WString& path)
{
    return BASS_Encode_StartPCMFile(stream, kStartFlags | BASS_ENCODE_FP_16BIT, path.c_str());
}

// 0 when the format's encoder could not start (the library's error code is set).
HENCODE StartCompressed(DWORD stream, int format, const WString& path)
{
    char options[64];
    switch (format) {
    case RECORDING_MP3:
        if (!EncoderAddonPresent(TEXT("bassenc_mp3.dll"))) return 0;
        snprintf(options, sizeof options, "--preset cbr %d", g_settings.recordingBitrate);
        return BASS_Encode_MP3_StartFile(stream, options, kStartFlags, path.c_str());
    case RECORDING_OGG:
        if (!EncoderAddonPresent(TEXT("bassenc_ogg.dll"))) return 0;
        snprintf(options, sizeof options, "--bitrate %d", g_settings.recordingBitrate);
        return BASS_Encode_OGG_StartFile(stream, options, kStartFlags, path.c_str());
    case RECORDING_FLAC:
        if (!EncoderAddonPresent(TEXT("bassenc_flac.dll"))) return 0;
        return BASS_Encode_FLAC_StartFile(stream, nullptr, kStartFlags | BASS_ENCODE_FP_16BIT, path.c_str());
    default: return 0;
    }
}

// The folder of the recording under way.
WString g_recordingFolder;

// The error of writing a small file in `folder`: 0 when the folder takes it.
DWORD FolderWriteError(const WString& folder)
{
    WString probe = RecordingPath(folder, RECORDING_WAV) + TEXT(".probe");
    HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD error = 0;
    if (file == INVALID_HANDLE_VALUE) {
        error = GetLastError();
    } else {
        // A write the disk takes only in part is followed by one that says why.
        static const char block[65536] = {0};
        for (DWORD done = 0, written = 0; done < sizeof block && !error; done += written) {
            if (!WriteFile(file, block + done, sizeof block - done, &written, nullptr)) error = GetLastError();
            else if (written == 0) error = ERROR_DISK_FULL;
        }
        if (!FlushFileBuffers(file) && !error) error = GetLastError();
        CloseHandle(file);
        DeleteFileW(probe.c_str());
    }
    return error;
}

bool IsDiskFull(DWORD error) { return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL; }

// Why a recording file could not be started in `folder`, found by writing a small file
// there: the words for the box, or empty when the folder takes a file.
WString FolderProblem(const WString& folder)
{
    DWORD error = FolderWriteError(folder);
    if (IsDiskFull(error))
        return Translate("Failed to start recording: the disk is full.");
    if (error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT || error == ERROR_PATH_NOT_FOUND)
        return WStrPrintf(TranslateUtf8("Failed to start recording: the folder cannot be written:\n%s"),
                          WideToUtf8(folder).c_str());
    return WString();
}

// A file the encoder created but could not write goes again.
void RemoveIfEmpty(const WString& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) && !data.nFileSizeHigh &&
        !data.nFileSizeLow)
        DeleteFileW(path.c_str());
}

const char* FallbackWarning(int format)
{
    switch (format) {
    case RECORDING_MP3: return "MP3 encoding failed.\nFalling back to WAV format.";
    case RECORDING_OGG: return "OGG encoding failed.\nFalling back to WAV format.";
    default: return "FLAC encoding failed.\nFalling back to WAV format.";
    }
}

// On the encoder's thread: its file could not be written. The window's thread says so.
void CALLBACK OnEncoderDied(HENCODE encoder, DWORD status, void*)
{
    if (status == BASS_ENCODE_NOTIFY_ENCODER)
        PostMessageW(GetMainWindow(), WM_APP_RECORDING_FAILED, static_cast<WPARAM>(encoder), 0);
}

void EndRecording()
{
    BASS_Encode_Stop(g_player.encoder);
    g_player.encoder = 0;
    g_player.isRecording = false;
    Speak(TranslateUtf8("Recording stopped"), true);
    UpdateStatusBar();
}

void StartRecording()
{
    PlayerState& p = g_player;
    if (!p.outputStream) {
        Speak(TranslateUtf8("Nothing to record"), true);
        return;
    }
    WString folder = RecordingFolder();
    int format = g_settings.recordingFormat;
    if (format < RECORDING_WAV || format > RECORDING_FLAC) format = RECORDING_WAV;
    BASS_CHANNELINFO info;
    if (!BASS_ChannelGetInfo(p.outputStream, &info)) {
        Speak(TranslateUtf8("Cannot get stream info"), true);
        return;
    }
    HENCODE encoder = 0;
    WString path = RecordingPath(folder, format);
    if (format == RECORDING_WAV) {
        encoder = StartWav(p.outputStream, path);
    } else {
        encoder = StartCompressed(p.outputStream, format, path);
        if (!encoder) {
            RemoveIfEmpty(path);
            WString problem = FolderProblem(folder);
            if (!problem.empty()) {
                ShowMessageBox(GetMessageBoxOwner(), problem.c_str(), TEXT("Quorvelline"), MB_OK | MB_ICONERROR);
                return;
            }
            ShowMessageBox(GetMessageBoxOwner(), Translate(FallbackWarning(format)), TEXT("Quorvelline"),
                        MB_OK | MB_ICONWARNING);
            // The stream may have gone while the box was open.
            path = RecordingPath(folder, RECORDING_WAV);
            if (p.outputStream) encoder = StartWav(p.outputStream, path);
        }
    }
    if (!encoder) {
        int error = BASS_ErrorGetCode();
        RemoveIfEmpty(path);
        WString text = FolderProblem(folder);
        if (text.empty()) text = WStrPrintf(TranslateUtf8("Failed to start recording (error %d)"), error);
        ShowMessageBox(GetMessageBoxOwner(), text.c_str(), TEXT("Quorvelline"), MB_OK | MB_ICONERROR);
        return;
    }
    p.encoder = encoder;
    p.isRecording = true;
    g_recordingFolder = folder;
    Speak(TranslateUtf8("Recording started"), true);
    UpdateStatusBar();
    BASS_Encode_SetNotify(encoder, OnEncoderDied, nullptr);
}

}  // namespace

void ForgetEndedRecording()
{
    PlayerState& p = g_player;
    if (!p.isRecording || !p.encoder || BASS_Encode_IsActive(p.encoder) != BASS_ACTIVE_STOPPED) return;
    BASS_Encode_Stop(p.encoder);   // one that died is still there, its file finished
    p.encoder = 0;
    p.isRecording = false;
}

void OnRecordingFailed(DWORD encoder)
{
    PlayerState& p = g_player;
    if (!p.isRecording || !encoder || p.encoder != encoder) return;
    BASS_Encode_Stop(encoder);
    p.encoder = 0;
    p.isRecording = false;
    Speak(TranslateUtf8(IsDiskFull(FolderWriteError(g_recordingFolder)) ? "Recording stopped: the disk is full."
                                                                        : "Recording stopped: the file could not be written."),
          true);
    UpdateStatusBar();
}

void ToggleRecording()
{
    ForgetEndedRecording();
    if (g_player.isRecording) {
        if (g_player.encoder) EndRecording();
        return;
    }
    StartRecording();
}

void StopRecording()
{
    if (g_player.isRecording && g_player.encoder) EndRecording();
}
