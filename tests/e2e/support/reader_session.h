// A session of the program for reading tests: started with its speech transcript and
// its online services pointed nowhere, brought to the front, and the helpers that press
// real keys and wait for what the focus reader reads (READ lines). Include it after
// gtest_win.h.
#pragma once
#include "e2e/support/dialog_controls.h"
#include <memory>

namespace e2e {

class ReaderSession : public ::testing::Test {
protected:
    void StartApp(const std::map<std::string, std::string>& env = {}, const std::vector<WString>& args = {})
    {
        StartOptions options;
        options.args = args;
        options.env["QUORVELLINE_ENDPOINT_RADIOBROWSER"] = "http://127.0.0.1:1";
        options.env["QUORVELLINE_ENDPOINT_ITUNES"] = "http://127.0.0.1:1";
        options.env["QUORVELLINE_ENDPOINT_GITHUB_API"] = "http://127.0.0.1:1";
        for (const auto& e : env) options.env[e.first] = e.second;
        SpeechEnv(options, speech);
        app.reset(new App(Start(copy, options)));
        ASSERT_NE(app->window, nullptr);
        ASSERT_TRUE(BringToFront(app->window));
        // The main window's first reading, before any key.
        WaitUntil(5000, [&] { return !ReadTexts(speech).empty(); });
        Sleep(200);
    }
    void TearDown() override
    {
        if (!app || !app->window) return;
        DismissDialogs(app->pid, IDCANCEL);
        Close(app->window);
        EXPECT_EQ(WaitForExit(*app), 0);
    }
    size_t Seen() { return ReadTexts(speech).size(); }
    // The readings from `from` on, once one of them has `text` in it (up to 5 s).
    std::vector<std::string> WaitRead(size_t from, const std::string& text, DWORD timeoutMs = 5000)
    {
        std::vector<std::string> lines;
        WaitUntil(timeoutMs, [&] {
            lines = ReadTexts(speech, from);
            for (const std::string& line : lines)
                if (line.find(text) != std::string::npos) return true;
            return false;
        });
        return lines;
    }
    // A key pressed, and the readings it gave once `count` came (up to 5 s).
    std::vector<std::string> Press(WORD key, size_t count = 1, bool ctrl = false, bool shift = false, bool alt = false)
    {
        size_t from = Seen();
        PressKey(key, ctrl, shift, alt);
        std::vector<std::string> lines;
        WaitUntil(5000, [&] { return (lines = ReadTexts(speech, from)).size() >= count; });
        return lines;
    }
    std::string Joined(const std::vector<std::string>& lines)
    {
        std::string all;
        for (const std::string& l : lines) all += (all.empty() ? "" : " | ") + l;
        return all;
    }
    // The dialog a command opens, in front, once control `id` has the focus (null if not).
    HWND OpenWithFocusOn(int command, const char* caption, int id)
    {
        PostCommand(app->window, command);
        HWND dialog = WaitForDialog(app->pid, caption);
        if (!dialog || !BringToFront(dialog)) return nullptr;
        HWND control = GetDlgItem(dialog, id);
        return WaitUntil(5000, [&] { return FocusOf(dialog) == control; }) ? dialog : nullptr;
    }
    // Keys pressed one after the other, each with what it reads ("" for nothing).
    struct Step {
        WORD key;
        bool ctrl;
        std::string reads;
    };
    void ExpectSteps(const std::vector<Step>& steps)
    {
        for (const Step& step : steps) {
            size_t from = Seen();
            PressKey(step.key, step.ctrl);
            std::vector<std::string> lines;
            if (step.reads.empty()) {
                Sleep(700);
                lines = ReadTexts(speech, from);
            } else {
                WaitUntil(5000, [&] { return !(lines = ReadTexts(speech, from)).empty(); });
                Sleep(50);
                lines = ReadTexts(speech, from);
            }
            EXPECT_EQ(Joined(lines), step.reads) << "key " << step.key << (step.ctrl ? " with Ctrl" : "");
        }
    }
    PortableCopy copy{"reader"};
    WString speech = copy.Path("speech.txt");
    std::unique_ptr<App> app;
};

}  // namespace e2e
