#pragma once

#include <QString>

class QFileDialog;
class QWidget;

// The picker's dialog, not yet shown: one existing picture file, opening in
// imagePickerStartFolder(), in the parent's reading direction.
QFileDialog* newImageFileDialog(QWidget* parent, const QString& title);
