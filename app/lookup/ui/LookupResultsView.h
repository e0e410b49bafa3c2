#pragma once

#include <QWidget>

#include "lookup/LookupContract.h"

class QVariantAnimation;

// A bar filled to a share (0 .. 1) that grows from empty over 900 ms (ease-out cubic) when
// first shown.
class LookupProgressBar : public QWidget {
  public:
    LookupProgressBar(double share, const QColor& ink, QWidget* parent = nullptr);
    double share() const { return share_; }
    double shownShare() const { return shown_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    double share_;
    double shown_ = 0;
    QColor ink_;
    QVariantAnimation* growing_;
    bool started_ = false;
};

// One found contract: where the customer stands, the next installment, the contract's figures
// and schedule, the two share buttons and when the data was built.
class LookupResultsView : public QWidget {
  public:
    LookupResultsView(const LookupContract& record, bool fromCache, QWidget* parent = nullptr);
    const LookupContract& record() const { return record_; }

  private:
    LookupContract record_;
};

// One row of the schedule as the screen shows it (large: as the schedule picture shows it,
// with "لم يتم الدفع" and without the partly-paid line).
QWidget* lookupScheduleTile(const LookupScheduleRow& row, const QDateTime& today, bool large,
                            QWidget* parent = nullptr);

// The frame of both share pictures: the dark band with the logo, the shop's name, the view's
// title (and the shop's phone) and an optional pill; the white body with the content; a
// divider and the line with the customer's name and today's date.
class ShareImageFrame : public QWidget {
  public:
    ShareImageFrame(const LookupContract& record, const QString& title, const QString& pill,
                    QWidget* content, QWidget* parent = nullptr);
};

// The two pictures of a found contract (1080 wide, made by ShareImageButton, never shown).
QWidget* createContractShareView(const LookupContract& record);
QWidget* createScheduleShareView(const LookupContract& record);
