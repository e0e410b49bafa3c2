#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "data/Rows.h"
#include "engine/AuditLogEntries.h"
#include "kit/StatusColors.h"

class AppScope;
class QPainter;
class QVBoxLayout;

class OperationsLogList;

// The rows of the log, painted by one widget (two hundred rows of widgets each took the UI
// thread for seconds): per entry the action's icon in its circle, the details (struck through
// once undone), the subtitle and at the far end "اتراجعت عنها", the undo text button or the
// busy mark. A click on an undo button calls back with its entry.
class OperationsLogRows : public QWidget {
  public:
    enum class End { none, undone, undo, busy };
    struct Row {
        AuditLogData entry;
        QString title;
        QString subtitle;
        AuditEntryLook look;
        End end = End::none;
        bool undoEnabled = false;
        // The widths of the two texts on one line (measured once).
        int titleWidth = 0;
        int subtitleWidth = 0;
    };

    OperationsLogRows(std::vector<Row> rows, std::function<void(const AuditLogData&)> onUndo,
                      QWidget* parent = nullptr);
    const std::vector<Row>& rows() const { return rows_; }
    const Row* rowOf(std::int64_t entryId) const;
    // Where the entry's undo button is, in this widget; empty when it offers none.
    QRect undoRect(std::int64_t entryId) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    struct Geometry {
        int top = 0;
        int height = 0;
        int titleHeight = 0;
    };
    // The rows' places at the width (computed once per width).
    const std::vector<Geometry>& geometryAt(int width) const;
    int endWidth(const Row& row) const;
    QRect rowRect(std::size_t index) const;
    // The parts of a row in its own rectangle, turned for right to left.
    QRect iconRectIn(const QRect& row) const;
    QRect endRectIn(const Row& row, const QRect& rowRect) const;
    QRect textRectIn(const Row& row, const QRect& rowRect) const;
    int indexAt(int y) const;
    // The parts of a row as painted: the icon in its circle, the title over the subtitle, and
    // the end (the undo button, or what stands in its place).
    void paintIcon(QPainter& p, const Row& row, const QRect& rowRect) const;
    void paintTexts(QPainter& p, const Row& row, const QRect& rowRect, int titleHeight) const;
    void paintEnd(QPainter& p, const Row& row, const QRect& end) const;

    std::vector<Row> rows_;
    std::function<void(const AuditLogData&)> onUndo_;
    QFont titleFont_;
    QFont struckTitleFont_;
    QFont subtitleFont_;
    QFont endFont_;
    QFont undoFont_;
    mutable int geometryWidth_ = -1;
    mutable std::vector<Geometry> geometry_;
};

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
    bool undoing_ = false;
};

QWidget* createOperationsLogScreen(AppScope& scope, QWidget* parent = nullptr);
