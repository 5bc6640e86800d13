// The read-only text viewer dialog.
#pragma once
#include "app/text.h"

void ShowTextViewer(const WString& title, const WString& text);
