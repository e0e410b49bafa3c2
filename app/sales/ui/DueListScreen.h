#pragma once

#include <QAbstractScrollArea>
#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "kit/ProviderView.h"
#include "kit/SelectionFade.h"
#include "sales/DueFilter.h"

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

// The due months of one filter, built only for the rows in view: a row's widgets are made when
// it scrolls into view and dropped when it leaves.
class DueRowsList : public QAbstractScrollArea {
  public:
    using OpenRow = std::function<void(const DueRow&)>;
    // source must outlive the list or be let go by detach() before it changes.
    DueRowsList(const std::vector<DueRow>* source, std::vector<std::int32_t> positions,
                const QDateTime& today, OpenRow open, QWidget* parent = nullptr);

    std::size_t rowCount() const { return positions_.size(); }
    const DueRow& rowAt(std::size_t index) const;
    // The rows that have widgets now, by index in the list.
    std::vector<std::size_t> builtRows() const;
    QWidget* rowWidget(std::size_t index) const;
    // Lets the rows go (they are about to change): the list shows nothing until it is replaced.
    void detach();
    // Scrolls so that the row stands at the top.
    void scrollToRow(std::size_t index);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

  private:
    int heightOf(std::size_t index) const;
    void measure();
    void layoutRows();
    QWidget* buildRow(std::size_t index);

    const std::vector<DueRow>* source_;
    std::vector<std::int32_t> positions_;
    QDateTime today_;
    OpenRow open_;
    std::vector<int> tops_;  // the top of each row, then the end of the last
    int baseHeight_ = 0;
    int lineHeight_ = 0;
    int measuredWidth_ = -1;
    std::map<std::size_t, QWidget*> built_;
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
    // A provider's rows changed: the index and the list let the old rows go at once.
    void onRowsChanged();
    void refreshIndex();
    QWidget* buildChipBar();
    QWidget* buildHeader(std::size_t count, std::int64_t total);

    QPointer<AppScope> scope_;
    DueFilter filter_ = DueFilter::all;
    DueFilter previous_ = DueFilter::all;  // the filter before a switch, while it rebuilds
    int chipScroll_ = -1;                  // where the chip bar was scrolled to; -1: not yet
    bool indexStale_ = true;
    const std::vector<DueRow>* due_ = nullptr;
    const std::vector<DueRow>* promised_ = nullptr;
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
