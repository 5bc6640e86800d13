// Scheduled playback and recording: running the due events (timer 402), ending
// them (timer 403), and the Scheduler and Add/Edit Scheduled Event dialogs.
#pragma once
void RunDueScheduledEvents();
void EndScheduledEvent();
void ShowSchedulerDialog();
