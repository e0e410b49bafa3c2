#pragma once

#include <QString>

// This computer as the hand-over between computers names it.

// 16 random lower-case hexadecimal digits made once per computer and kept in "هوية-الجهاز.txt"
// of the application-support folder (the folder made when missing; a failed write is ignored
// and the value still holds for the run). Cached for the run.
QString deviceIdentity();
// "كمبيوتر " and the computer's name as the system reports it, or "الكمبيوتر" when it cannot be
// read: what other computers show as the holder of the work.
QString deviceLabel();
// Forgets the cached identity, as at the start of a new run (tests).
void resetDeviceIdentityCache();
