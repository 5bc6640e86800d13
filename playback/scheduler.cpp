// Scheduler.
#include "playback/scheduler.h"
void RunDueScheduledEvents() {}
void EndScheduledEvent() {}
