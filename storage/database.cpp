// Database.
#include "storage/database.h"
bool OpenDatabase() { return false; }
void CloseDatabase() {}
