// Update installation.
#include "updates/update_install.h"
void ApplyUpdate() {}
