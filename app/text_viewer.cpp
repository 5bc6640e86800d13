// The read-only text viewer dialog. Stand-ins for now: they do nothing and give empty results.
#include "app/text_viewer.h"

void ShowTextViewer(const WString&, const WString&) {}
