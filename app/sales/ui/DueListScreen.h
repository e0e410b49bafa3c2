#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "kit/LongList.h"
#include "kit/ProviderView.h"
#include "kit/SelectionFade.h"
#include "sales/DueFilter.h"
#include "sales/DueRows.h"
#include "shell/Providers.h"

class AppScope;

// Pushes the collect screen for the row's contract on top of the screen of context; the list
// under it is shown again, refreshed, when the user comes back.
void openCollectForContract(AppScope& scope, QWidget* context, const DueRow& row);

// A filter chip with its count: a pill with the label and a round badge, red when alert is set
// and the count is above 0; filled while selected.
class CountFilterChip : public QWidget {
  public:
    CountFilterChip(const QString& label, std::int64_t count, bool selected, bool alert,
                    std::function<void()> onTap, QWidget* parent = nullptr);
    QString label() const { return label_; }
    std::int64_t count() const { return count_; }
    bool isSelected() const { return fade_->isSelected(); }
    QColor accent() const;
    void setSelected(bool selected);
    // Changes from the look it had (selected or not) to the one it has now.
    void animateFrom(bool wasSelected) { fade_->animateFrom(wasSelected); }
    SelectionFade* fade() const { return fade_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QString label_;
    std::int64_t count_;
    bool alert_;
    std::function<void()> onTap_;
    SelectionFade* fade_;
};

// Due months, each as its month's tile (status, customer, what is asked, note and promise, the
// amount) over the item, the phone and "استلم"; a tap on the row or its button opens it.
class DueRowsList : public LongListView {
  public:
    using OpenRow = std::function<void(const DueRow&)>;
    DueRowsList(const QDateTime& today, OpenRow open, const QString& objectName,
                QWidget* parent = nullptr);
    // All the rows, or those the order names, in its order.
    void setRows(SharedDueRows rows, std::shared_ptr<const std::vector<std::uint32_t>> order = {});
    const DueRow& rowAt(int index) const;
    // The "استلم" button of a row, in the viewport.
    QRect collectButtonRect(int index) const;

  private:
    LongListRows<DueRow>& dueRows() const { return static_cast<LongListRows<DueRow>&>(*rows()); }
};

// The due list: the filter chips with their counts, the shown months with their total and the
// export menu, each month leading to the collect screen.
class DueListView : public ProviderView {
  public:
    explicit DueListView(AppScope& scope, QWidget* parent = nullptr);
    DueFilter filter() const { return filter_; }
    void selectFilter(DueFilter filter);
    // The rows shown now, in order.
    std::vector<DueRow> shownRows() const;
    QCoro::Task<> exportCsv();
    QCoro::Task<> sharePdf();

  protected:
    ViewState state() override;
    void buildLoading(QVBoxLayout* column) override;
    void buildError(QVBoxLayout* column, const std::exception_ptr& failure) override;
    void buildData(QVBoxLayout* column) override;

  private:
    void refreshIndex();
    QWidget* buildChipBar();
    QWidget* buildHeader(std::size_t count, std::int64_t total);

    QPointer<AppScope> scope_;
    // The due and promised months, held for as long as the list shows them.
    std::shared_ptr<FutureProvider<SharedDueRows>> dueRows_;
    std::shared_ptr<FutureProvider<SharedDueRows>> promisedRows_;
    DueFilter filter_ = DueFilter::all;
    DueFilter previous_ = DueFilter::all;  // the filter before a switch, while it rebuilds
    int chipScroll_ = -1;                  // where the chip bar was scrolled to; -1: not yet
    bool indexStale_ = true;
    // The rows the index points into, kept as long as it does.
    SharedDueRows due_;
    SharedDueRows promised_;
    QPointer<DueRowsList> list_;
    DueListIndex index_;
    std::vector<std::int32_t> shown_;
};

// The screen "الأقساط والمتأخرات".
class DueListScreen : public QWidget {
  public:
    explicit DueListScreen(AppScope& scope, QWidget* parent = nullptr);
    DueListView* view() const { return view_; }

  private:
    DueListView* view_;
};
