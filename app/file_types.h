// File-type registration under the current user's classes key.
#pragma once
void RegisterAllFileTypes();
