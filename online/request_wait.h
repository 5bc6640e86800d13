// The one way a web request is waited for: on the window's thread the transfer runs on a
// worker while that thread keeps answering its messages, and Escape gives up on it.
#pragma once
#include <atomic>
#include <functional>

// Runs `work`. On a thread that has windows, `work` runs on a worker thread meanwhile
// this thread keeps taking its messages (timers, the status bar, hotkeys, painting) but
// holds back the keys typed, so that nothing in the window starts something else, and
// types them again, in order, once `work` is over (mouse input meanwhile is dropped);
// Escape sets `cancelled`, drops the held keys and returns at once. Elsewhere `work`
// simply runs here.
// `work` must own everything it touches (after a cancel it ends on its own, later) and
// should look at `cancelled` between steps. False when the wait was cancelled.
// `giveUp`, when given, is looked at after each message the wait takes: once it is set
// (by something those messages started), the wait ends as Escape ends it, but the keys
// held so far are typed again.
bool RunWithoutBlockingWindow(std::function<void(const std::atomic<bool>& cancelled)> work,
                              const std::atomic<bool>* giveUp = nullptr);
// How many waits Escape has given up in the program's run: a caller whose step runs
// several requests (a playlist followed link by link) compares the count before and
// after it to tell a step the user gave up from one that failed.
unsigned WaitsGivenUpByEscape();
