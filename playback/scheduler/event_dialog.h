// The Add/Edit Scheduled Event dialog, opened from the Scheduler dialog.
#pragma once
#include "storage/database.h"
#include <windows.h>

// Adds an event (editing null) or edits the one given; IDOK when it was saved.
INT_PTR RunEventDialog(HWND owner, const ScheduledEvent* editing);
