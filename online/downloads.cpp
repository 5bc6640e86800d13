// Download manager.
#include "online/downloads.h"
void OnDownloadFinished(int, bool) {}
