#pragma once

#include <QCoroTask>

class QWidget;

// The hand-over gate of every write (payment, sale, deletion, undo): whether it may proceed on
// this computer, by the role the hand-over role file holds (backup/HandoverRole.h). On a
// computer that gave the work away it asks the user first; a dismissed question, or a context
// that went away, answers false.
QCoro::Task<bool> canWriteHere(QWidget* context);
