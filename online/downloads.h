// The background download manager.
#pragma once
void OnDownloadFinished(int id, bool success);
