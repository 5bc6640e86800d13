// The per-user database: opening, schema, migrations and every statement.
#pragma once
bool OpenDatabase();
void CloseDatabase();
