// The dialog layout audit and its report. Stand-ins for now: they do nothing and give empty results.
#include "app/layout_audit.h"

void RunDialogLayoutAudit() {}
