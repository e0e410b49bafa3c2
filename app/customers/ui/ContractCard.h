#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "customers/ContractStatusLook.h"
#include "engine/ContractBundle.h"
#include "engine/ContractStats.h"
#include "engine/InstallmentStatus.h"
#include "kit/SharedViews.h"

class AppScope;
class QVariantAnimation;
class QVBoxLayout;

// The chip of that status.
QWidget* contractStatusChip(const ContractStats& stats, QWidget* parent = nullptr);

// The shop's note on the sold item, trimmed, at most four lines: none when the note is blank.
// For a user who may edit contracts it carries a pencil and a tap opens the item-note sheet;
// for anybody else it only shows.
QWidget* itemNoteLine(AppScope& scope, const Contract& contract, QWidget* parent = nullptr);

// A bar of paid ÷ due, 12 high with round ends on a light track: green once the contract is
// paid up, dark before. It grows from its start value to the value over 700 ms (ease-out
// cubic), and moves the same way to every new value.
class ContractProgressBar : public QWidget {
  public:
    ContractProgressBar(double start, double value, bool done, QWidget* parent = nullptr);
    void setValue(double value, bool done);
    double value() const { return target_; }
    double shownValue() const { return shown_; }
    bool isDone() const { return done_; }
    bool isAnimating() const;
    QSize sizeHint() const override { return {200, 12}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    double target_;
    double shown_;
    bool done_;
    QVariantAnimation* animation_;
};

// One contract of the customer file: the item and its status, the sale date, the item note,
// the lookup code and link (never for a cash sale), the price terms, the bar of what is paid,
// the three statement buttons and, for a user who may edit contracts, the contract's actions.
// It only shows and dispatches: the sheets make every change and the file reloads after them.
class ContractCard : public CardSurface {
  public:
    // progressStart: where the bar starts (0 the first time, the last value shown on a reload).
    ContractCard(AppScope& scope, const ContractBundle& bundle, bool lookupPublishing,
                 double progressStart = 0, QWidget* parent = nullptr);
    std::int64_t contractId() const { return contractId_; }
    // Paid up: nothing remains.
    bool isDone() const { return done_; }
    // What remains month by month, the amount the reschedule and settlement sheets get.
    std::int64_t rest() const { return rest_; }
    ContractProgressBar* progressBar() const { return bar_; }

  private:
    void addHeader(QVBoxLayout* column, const ContractBundle& bundle);
    void addLookupRow(QVBoxLayout* column, const Contract& c, bool lookupPublishing);
    void addTerms(QVBoxLayout* column, const ContractBundle& bundle);
    void addProgress(QVBoxLayout* column, const ContractStats& st, double progressStart);
    void addPapers(QVBoxLayout* column);
    void addActions(QVBoxLayout* column);

    QPointer<AppScope> scope_;
    std::int64_t contractId_;
    bool done_;
    std::int64_t rest_;
    ContractProgressBar* bar_ = nullptr;
};
