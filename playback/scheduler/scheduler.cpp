// Scheduled events: the due ones run on the main window's scheduler tick, timer
// 403 ends the last one given a duration (the dialogs are scheduler_dialog.cpp and
// event_dialog.cpp).
#include "playback/scheduler/scheduler.h"
#include "base/l10n.h"
#include "base/window_link.h"
#include "base/messages.h"
#include "base/speech_queue.h"
#include "playback/effects/effects.h"
#include "playback/player.h"
#include "playback/recording.h"
#include "playback/scheduler/schedule_times.h"
#include "playback/transport.h"
#include "playback/video/video.h"
#include "storage/database.h"
#include <ctime>

namespace {

bool g_mutedByScheduler = false;
int g_scheduledStopAction = STOP_BOTH;

int64_t Now()
{
    return static_cast<int64_t>(time(nullptr));
}

// Plays the event's item; true when the event asks for a recording.
bool StartEvent(const ScheduledEvent& e)
{
    if (e.action < SCHEDULE_PLAY || e.action > SCHEDULE_PLAY_AND_RECORD) return false;
    if (e.action == SCHEDULE_RECORD) {
        g_player.muted = true;
        g_mutedByScheduler = true;
    }
    ReplacePlaylistAndPlay({e.sourcePath});
    if (e.action == SCHEDULE_RECORD) {
        if (g_player.mode == PlaybackMode::Video) SetMpvMute(true);
        ApplyLegacyVolume();
    }
    if (e.durationMinutes > 0) {
        g_scheduledStopAction = e.stopAction;
        SetTimer(GetMainWindow(), TIMER_SCHEDULE_END, ScheduleEndMilliseconds(e.durationMinutes), nullptr);
    }
    return e.action != SCHEDULE_PLAY;
}

void Reschedule(const ScheduledEvent& e, int64_t now)
{
    if (e.repeatType == REPEAT_ONCE)
        SetScheduledEventEnabled(e.id, false);
    else
        SetScheduledEventTime(e.id, NextScheduledTime(e.scheduledTime, e.repeatType, now));
}

// Set while due events start: a box one of them opens runs the window's timers in its
// own loop, and a tick there must not start others under it.
bool g_startingEvents = false;

void CALLBACK RetryDueEvents(HWND window, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(window, timer);
    RunDueScheduledEvents();
}

}  // namespace

void RunDueScheduledEvents()
{
    // An item switch under way (its failure box open, whose loop runs this tick) would
    // refuse the event's item: the event stays due, untouched, and runs once it can.
    if (g_startingEvents || g_player.isSwitchingItem) {
        SetTimer(GetMainWindow(), TIMER_SCHEDULER_RETRY, 250, RetryDueEvents);
        return;
    }
    g_startingEvents = true;
    int64_t now = Now();
    bool record = false;
    std::vector<WString> names;
    for (const ScheduledEvent& e : LoadDueScheduledEvents(now)) {
        SetScheduledEventLastRun(e.id, now);
        if (StartEvent(e)) record = true;
        names.push_back(e.name);
        Reschedule(e, now);
    }
    // Events due at one tick replace each other's item at once, and a recording ends
    // with its stream: the recording starts once, when the last item plays, unless one
    // is running then. Each event is named after it.
    if (record) {
        ForgetEndedRecording();
        if (!g_player.isRecording) ToggleRecording();
    }
    g_startingEvents = false;
    for (const WString& name : names) Speak(WideToUtf8(WString(Translate("Scheduled event:")) + TEXT(" ") + name), true);
}

void EndScheduledEvent()
{
    if (g_mutedByScheduler) {
        g_mutedByScheduler = false;
        g_player.muted = false;
        if (g_player.mode == PlaybackMode::Video) SetMpvMute(false);
        ApplyLegacyVolume();
    }
    switch (g_scheduledStopAction) {
    case STOP_BOTH:
        StopPlayback();
        if (g_player.isRecording) StopRecording();
        SpeakUtf8(TranslateUtf8("Scheduled event ended"), true);
        break;
    case STOP_PLAYBACK_ONLY:
        StopPlayback();
        SpeakUtf8(TranslateUtf8("Scheduled playback ended"), true);
        break;
    case STOP_RECORDING_ONLY:
        if (g_player.isRecording) {
            StopRecording();
            SpeakUtf8(TranslateUtf8("Scheduled recording ended"), true);
        }
        break;
    default: break;
    }
}
