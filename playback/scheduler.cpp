// Scheduler.
#include "playback/scheduler.h"
void RunDueScheduledEvents() {}
void EndScheduledEvent() {}
void ShowSchedulerDialog() {}
