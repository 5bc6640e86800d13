// Scheduled playback and recording events.
#pragma once
void RunDueScheduledEvents();
void EndScheduledEvent();
void ShowSchedulerDialog();
