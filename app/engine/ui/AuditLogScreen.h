#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <optional>

#include "data/Rows.h"
#include "engine/AuditLogEntries.h"

class AppScope;
class QVBoxLayout;

// The icon (a Material Icons glyph) and its colour and circle of an action.
struct AuditEntryLook {
    char16_t glyph;
    QRgb color;
    QRgb circle;
    bool mirrored = false;
};
AuditEntryLook auditEntryLook(const QString& action);

// The hand-over gate asked before an undo writes: false stops without a message.
QCoro::Task<bool> undoWriteGate(QWidget* context);

class OperationsLogList;

// The operations log: the app bar and the list, and the undo of an entry.
class OperationsLogScreen : public QWidget {
  public:
    OperationsLogScreen(AppScope& scope, QWidget* parent = nullptr);
    std::optional<std::int64_t> busyEntryId() const { return busy_; }
    QCoro::Task<> confirmAndUndoEntry(AuditLogData entry);

  private:
    // Marks the entry whose undo runs (none when it ended) and shows the list again.
    void setBusy(std::optional<std::int64_t> entryId);
    QPointer<AppScope> scope_;
    OperationsLogList* list_;
    std::optional<std::int64_t> busy_;
};

QWidget* createOperationsLogScreen(AppScope& scope, QWidget* parent = nullptr);
