// The Options dialog and its pages.
#pragma once
#include <windows.h>

void ShowOptionsDialog();
