/*
 * Shows a long list as one flat model and one scrolling view, where rows are painted on demand
 * through the model rather than held as widgets. The delegate asks the model for each row's height
 * and hands it a cell with the rectangle, direction and keyboard state to paint. Clicks and Enter
 * end in the same activation callback. A model reset runs in two halves: the scroll position is
 * saved while the old rows are still readable, then given back after the new rows are laid out,
 * provided their leading keys match.
 */
#include "kit/LongList.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>

#include "kit/Theme.h"

// Only the horizontal start is shifted, so the caller's top must already be in viewport
// coordinates. In a row from x 0, 400 wide, a box at 16 that is 40 wide stays at 16 left to right
// and lands at 344 right to left, 16 short of the right edge.
QRect LongListCell::place(const QRect& fromStart) const {
    const QRect r = fromStart.translated(rect.left(), 0);
    return QStyle::visualRect(direction, rect, r);
}

int LongListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count_;
}

QVariant LongListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count_) return {};
    if (role == Qt::DisplayRole) return textsAt(index.row()).value(0);
    if (role == textsRole) return textsAt(index.row());
    return dataAt(index.row(), role);
}

// Hands the view's rows to their look: their heights and their painting.
class LongListDelegate : public QStyledItemDelegate {
  public:
    explicit LongListDelegate(LongListView* view) : QStyledItemDelegate(view), view_(view) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        return QSize(view_->viewport()->width(), view_->model_->heightAt(index.row()));
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        LongListCell cell;
        cell.rect = option.rect;
        cell.direction = option.direction;
        cell.index = index.row();
        cell.count = view_->model_->rowCount();
        // The model gets the flag as well, so a row's look can react to it before the ring is
        // drawn on top.
        cell.current = view_->showsCurrent() && view_->currentIndex() == index;
        painter->save();
        // A leading alignment follows the list's direction, however the painter was begun.
        painter->setLayoutDirection(cell.direction);
        view_->model_->paintAt(*painter, cell);
        painter->restore();
        if (cell.current) {
            // The keyboard's row: a ring inside its edges.
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(QPen(QColor::fromRgb(AppColor::darkNavy), 2));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(QRectF(option.rect).adjusted(3, 3, -3, -3), 10, 10);
            painter->restore();
        }
    }

  private:
    LongListView* view_;
};

LongListView::LongListView(LongListModel* model, const QString& objectName, QWidget* parent)
    : QListView(parent), model_(model) {
    setObjectName(objectName);
    // The view owns the model from here on, so the model is destroyed with it.
    model_->setParent(this);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(40);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(model_->uniformHeights());
    setMouseTracking(false);
    setFocusPolicy(Qt::StrongFocus);
    setItemDelegate(new LongListDelegate(this));
    setModel(model_);
    viewport()->setCursor(Qt::PointingHandCursor);
    // Connected after setModel, so on a reset the base view's own handlers run first and swapped()
    // works on a view that has already dropped its old state.
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { aboutToSwap(); });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { swapped(); });
}

void LongListView::fitRowsUpTo(int maxHeight) {
    fitUpTo_ = maxHeight;
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    fit();
}

QRect LongListView::rowRect(int row) const {
    return visualRect(model_->index(row, 0));
}

LongListCell LongListView::cellOf(int row) const {
    LongListCell cell;
    cell.rect = rowRect(row);
    cell.direction = layoutDirection();
    cell.index = row;
    cell.count = model_->rowCount();
    return cell;
}

// Probes the middle of the top and bottom pixel lines. When the rows end above the viewport's
// bottom the lower probe hits nothing, and the list's last row stands in.
std::optional<std::pair<int, int>> LongListView::shownRows() const {
    if (model_->rowCount() == 0) return std::nullopt;
    const QModelIndex first = indexAt(QPoint(viewport()->width() / 2, 0));
    if (!first.isValid()) return std::nullopt;
    QModelIndex last = indexAt(QPoint(viewport()->width() / 2, viewport()->height() - 1));
    if (!last.isValid()) last = model_->index(model_->rowCount() - 1, 0);
    return std::pair{first.row(), last.row()};
}

void LongListView::scrollToRow(int row) {
    if (row < 0 || row >= model_->rowCount()) return;
    scrollTo(model_->index(row, 0), QAbstractItemView::PositionAtTop);
}

void LongListView::activateRow(int row) {
    if (row < 0 || row >= model_->rowCount() || !activate_) return;
    activate_(cellOf(row), std::nullopt);
}

void LongListView::mousePressEvent(QMouseEvent* event) {
    keyboardUsed_ = false;
    const QModelIndex index = indexAt(event->position().toPoint());
    // -1 matches no row, so a press with another button or on empty space can't become a click on
    // release.
    pressedRow_ = event->button() == Qt::LeftButton && index.isValid() ? index.row() : -1;
    QListView::mousePressEvent(event);
}

void LongListView::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    const bool tapped = event->button() == Qt::LeftButton && index.isValid() &&
                        index.row() == std::exchange(pressedRow_, -1);
    QListView::mouseReleaseEvent(event);
    // The activation may take the list away: it comes last.
    if (tapped && activate_) activate_(cellOf(index.row()), at);
}

void LongListView::mouseDoubleClickEvent(QMouseEvent* event) {
    // A second click is a press of its own, not an edit or a second activation.
    mousePressEvent(event);
}

void LongListView::keyPressEvent(QKeyEvent* event) {
    keyboardUsed_ = true;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QModelIndex index = currentIndex();
        // With no current row yet, Enter opens the first one.
        if (!index.isValid() && model_->rowCount() > 0) index = model_->index(0, 0);
        if (index.isValid() && activate_) {
            event->accept();
            activate_(cellOf(index.row()), std::nullopt);
            return;
        }
    }
    QListView::keyPressEvent(event);
    // The first key press may turn the ring on without moving the current row, so the viewport is
    // repainted here.
    viewport()->update();
}

void LongListView::focusOutEvent(QFocusEvent* event) {
    QListView::focusOutEvent(event);
    // The ring depends on focus, so it has to be repainted away.
    viewport()->update();
}

void LongListView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    fit();
    // A position that came before the view was visible waits for a resize with real height. It is
    // taken out of pending_ before use, so it is applied once.
    if (pending_ && isVisible() && viewport()->height() > 0) {
        doItemsLayout();
        applyPosition(*std::exchange(pending_, std::nullopt));
    }
}

bool LongListView::showsCurrent() const {
    return keyboardUsed_ && hasFocus();
}

// At the very top the result has no keys, which sends a swapped list back to the top. With
// 70-pixel rows scrolled to 150, row 2 is first with its top at -10, so the keys of rows 0 to 2
// are kept with offset 10.
LongListView::Position LongListView::position() const {
    Position kept;
    const auto shown = shownRows();
    if (!shown || verticalScrollBar()->value() == 0) return kept;
    const int first = shown->first;
    kept.keys.reserve(std::size_t(first) + 1);
    for (int i = 0; i <= first; ++i) kept.keys.push_back(model_->keyAt(i));
    kept.offset = -rowRect(first).top();
    return kept;
}

void LongListView::restorePosition(Position position) {
    if (position.keys.empty()) return;
    if (isVisible() && viewport()->height() > 0) {
        doItemsLayout();
        applyPosition(position);
    } else {
        pending_ = std::move(position);
    }
}

// Every kept key must match in order; one difference or a shorter list scrolls to the top.
// rectForIndex measures from the content's start, not the viewport, so row 2 at 140 plus offset 10
// gives 150 again.
void LongListView::applyPosition(const Position& position) {
    const int first = static_cast<int>(position.keys.size()) - 1;
    bool same = first >= 0 && first < model_->rowCount();
    for (int i = 0; same && i <= first; ++i)
        same = model_->keyAt(i) == position.keys[std::size_t(i)];
    verticalScrollBar()->setValue(
        same ? rectForIndex(model_->index(first, 0)).top() + position.offset : 0);
}

void LongListView::aboutToSwap() {
    // The model announces the reset before replacing its rows, so the keys read here are still the
    // old ones.
    kept_ = position();
}

void LongListView::swapped() {
    setUniformItemSizes(model_->uniformHeights());
    // Laid out now rather than on a later turn, so that the position can be given back.
    doItemsLayout();
    fit();
    applyPosition(std::exchange(kept_, {}));
}

// With a limit of 300 and 70-pixel rows, three rows give 210 and ten give 300. The product is
// taken in long long so a huge count can't overflow, and the loop over varying heights stops once
// the limit is reached.
void LongListView::fit() {
    if (fitUpTo_ <= 0) return;
    int content = 0;
    const int count = model_->rowCount();
    if (model_->uniformHeights())
        content = count > 0 ? std::min<long long>(fitUpTo_, 1LL * count * model_->heightAt(0)) : 0;
    else
        for (int i = 0; i < count && content < fitUpTo_; ++i) content += model_->heightAt(i);
    const int height = std::min(content, fitUpTo_) + 2 * frameWidth();
    // resizeEvent calls this too, so the height is set only when it differs.
    if (height != minimumHeight() || height != maximumHeight()) setFixedHeight(height);
}
