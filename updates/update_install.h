// Applying a downloaded update: starting the installer, or the update script for an archive.
#pragma once

// On WM_APP_UPDATE_READY. On success the main window is asked to close; a missing file
// or a failed start is shown in a box and the program keeps running.
void ApplyUpdate();
// At start-up (posted once the main window exists): when the last archive update left
// the program as it was (its archive did not unpack), says so in a box, naming the
// archive it kept, and removes the marker.
void ReportUnappliedUpdate();
