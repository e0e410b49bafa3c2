#pragma once

class QWidget;

// Stand-in: the restore screen arrives with the backup subsystem; this page restores nothing
// and only has its app bar with the way back.
QWidget* createRestoreScreen(QWidget* parent = nullptr);
