#pragma once

#include <QDateTime>
#include <functional>

#include "engine/InstallmentStatus.h"
#include "engine/ScheduleRow.h"
#include "kit/SharedControls.h"

// The subtitle of a month (one line) and whether it is red.
QString installmentSubtitle(const ScheduleRow& row, const QDateTime& today);

// One month of a schedule: status box, title, subtitle, note, promise and moved-difference
// lines, the optional edit button and the amount column; under it the optional contact buttons.
class InstallmentTile : public QWidget {
  public:
    struct Options {
        std::function<void()> onTap{};
        QString title{};  // empty: "قسط رقم " + number
        std::function<void()> onCall{};
        std::function<void()> onWhatsApp{};
        std::function<void()> onEdit{};
        // The month was closed by a reschedule: it moved nothing to the last month.
        bool closedByReschedule = false;
    };
    InstallmentTile(const ScheduleRow& row, const QDateTime& today, Options options,
                    QWidget* parent = nullptr);
    InstallmentTile(const ScheduleRow& row, const QDateTime& today, QWidget* parent = nullptr);
    InstallmentStatus status() const { return status_; }
    // The text of a child label by object name (empty when absent).
    QString textOf(const char* objectName) const;

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    InstallmentStatus status_;
    std::function<void()> onTap_;
};
