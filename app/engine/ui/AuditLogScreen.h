#pragma once

#include <QCoroTask>
#include <QFuture>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "data/Rows.h"
#include "shell/Providers.h"

class AppDatabase;
class AppScope;
class Db;
class QVBoxLayout;

// The newest 200 entries of the operations log, newest first.
std::vector<AuditLogData> latestAuditEntries(Db& db);
QFuture<std::vector<AuditLogData>> latestAuditEntries(AppDatabase& database);

// latestAuditEntries, again after every data revision.
struct OperationsLogProviderTag {
    using Provider = FutureProvider<std::vector<AuditLogData>>;
    static std::unique_ptr<Provider> create(AppScope& scope);
};
FutureProvider<std::vector<AuditLogData>>& operationsLogProvider(AppScope& scope);

// The undo_of values among the entries.
QSet<std::int64_t> undoneEntryIds(const std::vector<AuditLogData>& entries);
// An entry that may be undone: not an undo itself, not undone, of an undoable action, with its
// payment id for a payment, and with a snapshot.
bool canUndoEntry(const AuditLogData& entry, const QSet<std::int64_t>& undone);
// What the confirmation says the undo brings back.
QString undoEffectText(const QString& action);
// The subtitle of a row: user name, time and contract joined by " • ".
QString auditEntrySubtitle(const AuditLogData& entry);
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

class OperationsLogScreen : public QWidget {
  public:
    OperationsLogScreen(AppScope& scope, QWidget* parent = nullptr);
    std::optional<std::int64_t> busyEntryId() const { return busy_; }
    QCoro::Task<> confirmAndUndoEntry(AuditLogData entry);

  private:
    void rebuild();
    QWidget* buildRow(const AuditLogData& entry, const QSet<std::int64_t>& undone, bool mayUndo);
    QPointer<AppScope> scope_;
    QVBoxLayout* body_;
    std::optional<std::int64_t> busy_;
    bool pending_ = false;
};

QWidget* createOperationsLogScreen(AppScope& scope, QWidget* parent = nullptr);
