// The reference for the start-up benchmark: a winelib program that only registers a
// class, creates and shows a window of the main window's size, and runs a message loop.
// With the argument "audio" it also opens the system's default audio output on a second
// thread from its first line and waits for it before showing the window, as the player
// must: the least any program here pays to have its output open when its window shows.
#include <windows.h>
#include <mmsystem.h>

static LRESULT CALLBACK BareProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

static HWAVEOUT g_output;

// Lists the output devices and opens the default one, 44.1 kHz stereo, 16 bits.
static DWORD WINAPI OpenOutput(void*)
{
    UINT count = waveOutGetNumDevs();
    for (UINT i = 0; i < count; ++i) {
        WAVEOUTCAPSW caps;
        waveOutGetDevCapsW(i, &caps, sizeof caps);
    }
    WAVEFORMATEX format = {WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4, 16, 0};
    waveOutOpen(&g_output, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL);
    return 0;
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int showCommand)
{
    HANDLE audio = nullptr;
    if (lstrcmpiW(commandLine, TEXT("audio")) == 0) audio = CreateThread(nullptr, 0, OpenOutput, nullptr, 0, nullptr);
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = BareProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = TEXT("QuorvellineBareWindow");
    if (!RegisterClassExW(&wc)) return 1;
    HWND window = CreateWindowExW(0, wc.lpszClassName, TEXT("Bare"), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                  CW_USEDEFAULT, 500, 150, nullptr, nullptr, instance, nullptr);
    if (!window) return 1;
    if (audio) {
        WaitForSingleObject(audio, INFINITE);
        CloseHandle(audio);
    }
    ShowWindow(window, showCommand);
    UpdateWindow(window);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    if (g_output) waveOutClose(g_output);
    return static_cast<int>(msg.wParam);
}
