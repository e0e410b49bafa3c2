#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QPainter;

// The long lists of the program (a row per customer, contract, month, payment or log entry):
// one model and one view. The rows are an immutable vector behind a shared pointer, swapped
// whole when they change, never copied and never pointed into; the view paints only the rows on
// screen, each through its list's look, from the theme's tokens. No widget is made per row.

// Where a row is painted and how it is seen.
struct LongListCell {
    QRect rect;  // the row, in the view's viewport
    Qt::LayoutDirection direction = Qt::RightToLeft;
    int index = 0;  // the row's position in the list
    int count = 0;  // the rows in the list
    // The row Enter opens, while the list has the keyboard's focus.
    bool current = false;
    // A rectangle measured from the row's reading start as if it read left to right, placed for
    // the direction (mirrored inside the row in a right-to-left list).
    QRect place(const QRect& fromStart) const;
};

// What a list supplies for its row type: its texts, height, painting and identity.
template <class Row>
struct LongListLook {
    // The row's texts in reading order, the first being its title (Qt::DisplayRole).
    std::function<QStringList(const Row&)> texts;
    // Paints the row into cell.rect.
    std::function<void(QPainter&, const Row&, const LongListCell&)> paint;
    // What stays the same for the row across swaps (a contract's or a customer's id).
    std::function<std::int64_t(const Row&)> key;
    // The row's height; unset, every row is rowHeight tall.
    std::function<int(const Row&)> height{};
    int rowHeight = 0;
    // More roles of the model (for the screen's own reads), or an invalid value.
    std::function<QVariant(const Row&, int role)> data{};
};

// The rows of a list seen by the view, whatever their type.
class LongListModel : public QAbstractListModel {
  public:
    // A row's texts, as a QStringList.
    static constexpr int textsRole = Qt::UserRole + 100;

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    virtual QStringList textsAt(int row) const = 0;
    virtual int heightAt(int row) const = 0;
    virtual bool uniformHeights() const = 0;
    virtual void paintAt(QPainter& painter, const LongListCell& cell) const = 0;
    virtual std::int64_t keyAt(int row) const = 0;

  protected:
    virtual QVariant dataAt(int row, int role) const = 0;
    int count_ = 0;
};

// The rows of one row type: all the rows of the vector, or those an order names, in its order.
template <class Row>
class LongListRows : public LongListModel {
  public:
    using Rows = std::shared_ptr<const std::vector<Row>>;
    using Order = std::shared_ptr<const std::vector<std::uint32_t>>;

    explicit LongListRows(LongListLook<Row> look, QObject* parent = nullptr)
        : LongListModel(parent), look_(std::move(look)) {}

    // Takes the new rows in place of the ones shown; the old ones are let go at once.
    void setRows(Rows rows, Order order = nullptr) {
        beginResetModel();
        rows_ = std::move(rows);
        order_ = std::move(order);
        count_ = static_cast<int>(order_ ? order_->size() : rows_ ? rows_->size() : 0);
        endResetModel();
    }
    const Row& rowAt(int row) const {
        return (*rows_)[order_ ? (*order_)[std::size_t(row)] : std::size_t(row)];
    }
    const Rows& rows() const { return rows_; }

    QStringList textsAt(int row) const override { return look_.texts(rowAt(row)); }
    int heightAt(int row) const override {
        return look_.height ? look_.height(rowAt(row)) : look_.rowHeight;
    }
    bool uniformHeights() const override { return !look_.height; }
    void paintAt(QPainter& painter, const LongListCell& cell) const override {
        look_.paint(painter, rowAt(cell.index), cell);
    }
    std::int64_t keyAt(int row) const override { return look_.key(rowAt(row)); }

  protected:
    QVariant dataAt(int row, int role) const override {
        return look_.data ? look_.data(rowAt(row), role) : QVariant();
    }

  private:
    LongListLook<Row> look_;
    Rows rows_;
    Order order_;
};

// The view of a long list: rows painted by their look, a click or Enter on a row activates it.
// It keeps its scroll position when the rows are swapped for ones that begin with the same rows
// (by key) down to the first row shown.
class LongListView : public QListView {
  public:
    // A row was activated: by a click at a point of the viewport, or by Enter (no point).
    using Activate = std::function<void(const LongListCell& cell, std::optional<QPoint> at)>;

    // Takes the model (it becomes the view's child).
    LongListView(LongListModel* model, const QString& objectName, QWidget* parent = nullptr);

    LongListModel* rows() const { return model_; }
    void setOnActivate(Activate activate) { activate_ = std::move(activate); }
    // The view as tall as its rows up to maxHeight, for a list inside a scrolling page; it
    // scrolls within itself beyond that.
    void fitRowsUpTo(int maxHeight);

    int rowCount() const { return model_->rowCount(); }
    QStringList textsOf(int row) const { return model_->textsAt(row); }
    // The row's rectangle in the viewport.
    QRect rowRect(int row) const;
    LongListCell cellOf(int row) const;
    // The rows that stand in the viewport now, as [first, last]; none when the list is empty.
    std::optional<std::pair<int, int>> shownRows() const;
    void scrollToRow(int row);
    // Activates the row as Enter does.
    void activateRow(int row);

    // Where the list is scrolled to: the keys down to the first row shown and how far that row
    // is scrolled in. A list built anew for a rebuilt screen takes it from the one it replaces:
    // given back once the list is laid out, when its rows begin with the same keys.
    struct Position {
        std::vector<std::int64_t> keys;
        int offset = 0;
    };
    Position position() const;
    void restorePosition(Position position);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    friend class LongListDelegate;
    void aboutToSwap();
    void swapped();
    void applyPosition(const Position& position);
    void fit();
    bool showsCurrent() const;

    LongListModel* model_;
    Activate activate_;
    int fitUpTo_ = 0;
    int pressedRow_ = -1;
    bool keyboardUsed_ = false;
    Position kept_;                    // across a swap
    std::optional<Position> pending_;  // to give back once laid out
};
