#pragma once

class QThreadPool;

// The program's own threads for work off the UI thread: reading and writing files, the key's
// derivation, a workbook's rows, a list's ordering. Qt's global pool is left to Qt, whose
// painting and image conversion hand slices of their work to it and wait for them: a job of
// ours there that waits for the database, or computes for a second, would hold the one thread
// a one-core machine gives that pool, and the window's painting would wait behind it (for good,
// when the database in turn waits for the window). At least four threads, so that a job waiting
// for another one's result never waits for a thread too.
QThreadPool& workThreadPool();
