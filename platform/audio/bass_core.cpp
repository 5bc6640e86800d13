// The audio library's core (being built): every entry point of bass.h and bass_extend.h.
#include "platform/audio/bass.h"
#include "platform/audio/bass_aac.h"
#include "platform/audio/bass_extend.h"

static thread_local int t_error = BASS_OK;
void BassSetError(int code) { t_error = code; }
int BASS_ErrorGetCode() { return t_error; }

static BOOL Fail(int code) { t_error = code; return FALSE; }

BOOL BASS_SetConfig(DWORD, DWORD) { return Fail(BASS_ERROR_NOTAVAIL); }
DWORD BASS_GetConfig(DWORD) { Fail(BASS_ERROR_NOTAVAIL); return (DWORD)-1; }
BOOL BASS_SetConfigPtr(DWORD, const void*) { return Fail(BASS_ERROR_NOTAVAIL); }
const void* BASS_GetConfigPtr(DWORD) { Fail(BASS_ERROR_NOTAVAIL); return nullptr; }
BOOL BASS_Init(int, DWORD, DWORD, HWND, const void*) { return Fail(BASS_ERROR_DEVICE); }
BOOL BASS_Free() { return Fail(BASS_ERROR_INIT); }
BOOL BASS_GetDeviceInfo(DWORD, BASS_DEVICEINFO*) { return Fail(BASS_ERROR_DEVICE); }
DWORD BASS_GetDevice() { Fail(BASS_ERROR_INIT); return (DWORD)-1; }
HPLUGIN BASS_PluginLoad(const void*, DWORD) { return Fail(BASS_ERROR_FILEOPEN); }
BOOL BASS_PluginFree(HPLUGIN) { return Fail(BASS_ERROR_HANDLE); }
HSTREAM BASS_StreamCreateFile(BOOL, const void*, QWORD, QWORD, DWORD) { return Fail(BASS_ERROR_INIT); }
HSTREAM BASS_StreamCreateURL(const char*, DWORD, DWORD, DOWNLOADPROC*, void*) { return Fail(BASS_ERROR_INIT); }
HSTREAM BASS_AAC_StreamCreateURL(const char*, DWORD, DWORD, DOWNLOADPROC*, void*) { return Fail(BASS_ERROR_INIT); }
HSTREAM BASS_StreamCreate(DWORD, DWORD, DWORD, STREAMPROC*, void*) { return Fail(BASS_ERROR_INIT); }
BOOL BASS_StreamFree(HSTREAM) { return Fail(BASS_ERROR_HANDLE); }
BOOL BASS_ChannelPlay(DWORD, BOOL) { return Fail(BASS_ERROR_HANDLE); }
BOOL BASS_ChannelPause(DWORD) { return Fail(BASS_ERROR_HANDLE); }
BOOL BASS_ChannelStop(DWORD) { return Fail(BASS_ERROR_HANDLE); }
DWORD BASS_ChannelIsActive(DWORD) { Fail(BASS_ERROR_HANDLE); return BASS_ACTIVE_STOPPED; }
BOOL BASS_ChannelGetInfo(DWORD, BASS_CHANNELINFO*) { return Fail(BASS_ERROR_HANDLE); }
QWORD BASS_ChannelGetLength(DWORD, DWORD) { Fail(BASS_ERROR_HANDLE); return (QWORD)-1; }
QWORD BASS_ChannelGetPosition(DWORD, DWORD) { Fail(BASS_ERROR_HANDLE); return (QWORD)-1; }
BOOL BASS_ChannelSetPosition(DWORD, QWORD, DWORD) { return Fail(BASS_ERROR_HANDLE); }
double BASS_ChannelBytes2Seconds(DWORD, QWORD) { Fail(BASS_ERROR_HANDLE); return -1; }
QWORD BASS_ChannelSeconds2Bytes(DWORD, double) { Fail(BASS_ERROR_HANDLE); return (QWORD)-1; }
DWORD BASS_ChannelGetData(DWORD, void*, DWORD) { Fail(BASS_ERROR_HANDLE); return (DWORD)-1; }
BOOL BASS_ChannelSetAttribute(DWORD, DWORD, float) { return Fail(BASS_ERROR_HANDLE); }
BOOL BASS_ChannelGetAttribute(DWORD, DWORD, float*) { return Fail(BASS_ERROR_HANDLE); }
HSYNC BASS_ChannelSetSync(DWORD, DWORD, QWORD, SYNCPROC*, void*) { return Fail(BASS_ERROR_HANDLE); }
BOOL BASS_ChannelRemoveSync(DWORD, HSYNC) { return Fail(BASS_ERROR_HANDLE); }
const char* BASS_ChannelGetTags(DWORD, DWORD) { Fail(BASS_ERROR_HANDLE); return nullptr; }
HDSP BASS_ChannelSetDSP(DWORD, DSPPROC*, void*, int) { return Fail(BASS_ERROR_HANDLE); }
BOOL BASS_ChannelRemoveDSP(DWORD, HDSP) { return Fail(BASS_ERROR_HANDLE); }
HFX BASS_ChannelSetFX(DWORD, DWORD, int) { return Fail(BASS_ERROR_HANDLE); }
BOOL BASS_ChannelRemoveFX(DWORD, HFX) { return Fail(BASS_ERROR_HANDLE); }
BOOL BASS_FXSetParameters(HFX, const void*) { return Fail(BASS_ERROR_HANDLE); }
BOOL BASS_FXGetParameters(HFX, void*) { return Fail(BASS_ERROR_HANDLE); }
BOOL BASS_FXReset(HFX) { return Fail(BASS_ERROR_HANDLE); }

HSTREAM BassCreateCustomStream(DWORD, DWORD, DWORD, DWORD, HPLUGIN, const BassStreamOps*, void*) {
    return Fail(BASS_ERROR_INIT);
}
void* BassGetCustomStream(HSTREAM, const BassStreamOps*) { Fail(BASS_ERROR_HANDLE); return nullptr; }
void BassRegisterFxType(DWORD, const BassFxType*) {}
void BassRegisterAddonOpener(const char*, BassFileOpener) {}
bool BassIsAddonLoaded(const char*) { return false; }
std::string BassFileNameToUnix(const void*, DWORD) { return std::string(); }
