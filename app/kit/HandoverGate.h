#pragma once

#include <QCoroTask>

class AppScope;
class QWidget;

// The write gate every write passes (payment, sale, deletion, undo, and every write of the
// kit's write action), in two questions:
//
// The damaged-file question: while the start-up check found the live file damaged and the user
// has not chosen to go on (backup/DamagedFile.h), a write waits behind one question: restore a
// backup now (opens the backup screen; the write does not go ahead) or go on writing in this
// file knowingly (remembered for the run). Writes started while the question is open wait for
// the same answer. A dismissed question, or a context that went away, answers false. A write
// pressed while the start-up check runs waits for its answer; when the check could not read the
// file (a lock), it is run again and waited for, and a check that still cannot read it refuses
// the write with its failure's sentence (nothing is written into a file nobody has read).
// fromScratch: the restore is the first run's restore screen, which needs nothing of the live
// file (asked at the start, while the file's opening waits for the answer).
QCoro::Task<bool> passDamagedFileGate(QWidget* context, AppScope* scope, bool fromScratch = false);

// The hand-over question, after the damaged-file one: whether the write may proceed on this
// computer, by the role the hand-over role file holds (backup/HandoverRole.h). On a computer
// that gave the work away it asks the user first; a dismissed question, or a context that went
// away, answers false.
QCoro::Task<bool> canWriteHere(QWidget* context, AppScope* scope = nullptr);
