// File-type registration.
#include "app/file_types.h"
void RegisterAllFileTypes() {}
