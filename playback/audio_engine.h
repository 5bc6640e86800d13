// Audio engine start-up, output devices and add-ons: starting and freeing the audio
// library, the device menu and switch, and the list of loaded add-ons.
#pragma once
#include <windows.h>
#include "base/text.h"
#include <vector>

// The add-on files, in load order.
extern const WCHAR* const kBassPluginNames[12];

bool InitAudio(HWND mainWindow);   // false: window creation fails
void LoadBassPlugins();
int FindOutputDeviceByName();      // -1 when the setting is empty or no device matches
int FindOutputDeviceNamed(const WString& name);   // the same for a given name
WString GetOutputDeviceName(int device);
bool ReinitOutputDevice(int device);
void SwitchOutputDevice(int device);          // commands 5000 to 5099
void ShowOutputDeviceMenu(HWND owner);        // command 237
// [Advanced] BufferSize and UpdatePeriod to the audio library (streams made from now on).
void ApplyOutputBufferSettings();
WString BuildLoadedPluginsText();
void ShowLoadedPlugins(HWND owner);           // command 109
void ShutdownAudio();

// The device menu's items (id 5000 + device, text, checked: the device in use, or the
// default one while none was chosen), as ShowOutputDeviceMenu and the Options dialog list them.
struct OutputDeviceMenuItem {
    int id;
    WString name;
    bool checked;
};
std::vector<OutputDeviceMenuItem> BuildOutputDeviceMenuItems();
