// Downloading and installing a new release.
#pragma once
void ApplyUpdate();
