/*
 * Shows the operations log as a scrolling list and lets a user with the right to edit contracts
 * undo entries. OperationsLogList watches the log and the current user and turns the entries into
 * rows for OperationsLogRows, one widget that paints and hit-tests the rows itself instead of
 * holding a child widget for each. A click on an undo button returns to the screen's
 * confirmAndUndoEntry, which asks for confirmation, runs undoAuditEntry and marks the busy entry
 * through setBusy, which rebuilds the list. Sizing, painting and mouse handling share the row
 * positions cached by geometryAt for the current width.
 */
#include "engine/ui/AuditLogScreen.h"

#include <QCoroFuture>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "data/AppDatabase.h"
#include "engine/UndoAudit.h"
#include "home/DataChanged.h"
#include "kit/Actions.h"
#include "kit/Dialogs.h"
#include "kit/GradientAppBar.h"
#include "kit/Icons.h"
#include "kit/ProviderView.h"
#include "kit/SharedViews.h"
#include "kit/SnackBar.h"
#include "kit/TextLabel.h"
#include "kit/Theme.h"
#include "kit/WidgetLooks.h"
#include "kit/WriteAction.h"
#include "security/CurrentUser.h"
#include "security/Permissions.h"
#include "shell/AppScope.h"

// The list of the screen: a provider-backed view of the log that reads the screen's busy entry.
class OperationsLogList : public ProviderView {
  public:
    OperationsLogList(AppScope& scope, OperationsLogScreen& screen, QWidget* parent)
        : ProviderView(parent), scope_(&scope), screen_(screen) {
        watch(&operationsLogProvider(scope));
        // The undo buttons depend on the user's rights, so a change of user has to redraw the list
        // even when the log stays the same.
        watch(&currentUserProvider(scope));
        // Built on the next turn, inside the page the navigator holds by then: taking in a page
        // with its two hundred rows built restyles every one of them.
        scheduleRebuild();
    }

  protected:
    // The log is tested for emptiness only in the data slot, where a value is present; a log that
    // is still loading or has failed is therefore not shown as empty.
    ViewState state() override {
        const auto& entries = operationsLogProvider(*scope_).state();
        const ViewState now = stateKeepingData(entries);
        if (now.slot == ViewState::Slot::data && entries.value()->empty())
            return ViewState::empty();
        return now;
    }

    void buildLoading(QVBoxLayout* column) override {
        QWidget* busy = makeSpinner(this);
        busy->setObjectName(QStringLiteral("operationsLogLoading"));
        column->addWidget(busy, 1, Qt::AlignCenter);
    }

    void buildError(QVBoxLayout* column, const std::exception_ptr& failure) override {
        QWidget* box = buildFriendlyErrorBox(failure, this);
        box->setObjectName(QStringLiteral("operationsLogError"));
        column->addWidget(box);
        // The stretch takes the spare height and keeps the box at the top.
        column->addStretch(1);
    }

    void buildEmpty(QVBoxLayout* column) override {
        auto* empty =
            new EmptyState(Glyph::inbox, QStringLiteral("السجل فاضي لسه"),
                           QStringLiteral("كل عملية من دلوقتي هتتسجل هنا: مين عملها وإمتى."));
        empty->setObjectName(QStringLiteral("operationsLogEmpty"));
        column->addWidget(empty, 1);
    }

    void buildData(QVBoxLayout* column) override {
        const std::vector<AuditLogData>& entries = *operationsLogProvider(*scope_).state().value();
        // Worked out once from the loaded entries and reused for each row, both for the struck-out
        // look and for canUndoEntry.
        const QSet<std::int64_t> undone = undoneEntryIds(entries);
        const bool mayUndo = hasPermission(*scope_, Permission::editContracts);
        const std::optional<std::int64_t> busy = screen_.busyEntryId();
        std::vector<OperationsLogRows::Row> rows;
        rows.reserve(entries.size());
        for (const AuditLogData& e : entries) {
            // An entry without details shows its raw action as the title, so the row is not blank.
            OperationsLogRows::Row row{e, e.details.isEmpty() ? e.action : e.details,
                                       auditEntrySubtitle(e), auditEntryLook(e.action)};
            // Being undone is tested first, so such a row keeps its mark whatever the user's
            // rights are. A row that matches neither branch keeps the default end.
            if (undone.contains(e.id)) {
                row.end = OperationsLogRows::End::undone;
            } else if (mayUndo && canUndoEntry(e, undone)) {
                row.end =
                    busy == e.id ? OperationsLogRows::End::busy : OperationsLogRows::End::undo;
                // One undo runs at a time: while entry 7 is busy, its row shows the busy mark and
                // the other undo buttons are drawn disabled.
                row.undoEnabled = !busy.has_value();
            }
            rows.push_back(std::move(row));
        }
        // The rows call back into the screen, which owns the dialog and the write. The returned
        // task is not awaited here; a QCoro task starts at once and keeps running after its handle
        // is dropped.
        auto* list = new OperationsLogRows(
            std::move(rows), [this](const AuditLogData& e) { screen_.confirmAndUndoEntry(e); });
        list->setObjectName(QStringLiteral("operationsLogRows"));
        column->addWidget(list);
        column->addStretch(1);
    }

  private:
    QPointer<AppScope> scope_;
    // The list sits inside the screen's own scroll area, so the screen outlives it.
    OperationsLogScreen& screen_;
};

OperationsLogScreen::OperationsLogScreen(AppScope& scope, QWidget* parent)
    : QWidget(parent), scope_(&scope) {
    setObjectName(QStringLiteral("operationsLogScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildGradientAppBar(QStringLiteral("سجل العمليات"), {}, false, this));
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("operationsLogScroll"));
    // Lets the page follow the viewport's width, which is what makes the rows wrap again when the
    // window is resized.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The list receives the screen before its constructor has finished. It only stores the
    // reference, because its first build is scheduled for a later turn.
    list_ = new OperationsLogList(scope, *this, scroll);
    auto* page = new PageBody(list_, Size::columnMaxWidth, scroll);
    // Never squeezed below its natural height: the list scrolls instead.
    page->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    scroll->setWidget(page);
    column->addWidget(scroll, 1);
}

// The busy id is a plain member that no provider reports, so the list must be rebuilt by hand for
// the mark to appear or go.
void OperationsLogScreen::setBusy(std::optional<std::int64_t> entryId) {
    busy_ = entryId;
    list_->rebuild();
}

namespace {

// These distances are used both in geometryAt, which measures the wrapped text, and in the rect
// helpers, which place it. Changing a sum in one place only would cut text off or leave gaps.
constexpr int rowPaddingX = Space::l;
constexpr int rowPaddingY = Space::mNudge;
constexpr int iconSide = 40;
constexpr int gap = Space::m;
constexpr int undoIconSide = 18;
constexpr int undoPadding = Space::m;

QPixmap lookPixmap(const AuditEntryLook& look) {
    // A handful of looks repeat over hundreds of rows: each glyph is drawn once.
    static QHash<quint64, QPixmap> cache;
    // Packs the look into one number: the colour in the low 32 bits, the heading from bit 32 and
    // the glyph from bit 40. The heading is stored plus one, so heading 0 becomes 1 and stays
    // distinct from no heading, which is 0; it must fit in eight bits or it would run into the
    // glyph. The circle colour is left out because paintIcon draws it separately.
    const quint64 key = (quint64(look.glyph.glyph) << 40) |
                        (quint64(look.glyph.heading ? int(*look.glyph.heading) + 1 : 0) << 32) |
                        quint64(look.color);
    auto it = cache.find(key);
    if (it != cache.end()) return *it;
    return *cache.insert(key, glyphPixmap(look.glyph, IconSize::l, QColor::fromRgb(look.color)));
}

QPixmap undoPixmap(bool enabled) {
    // Function statics, so the pixmaps are made at the first paint; a QPixmap cannot be created
    // before the application object exists.
    static const QPixmap on =
        glyphPixmap(Heading::undo, undoIconSide, QColor::fromRgb(AppColor::errorRed));
    static const QPixmap off =
        glyphPixmap(Heading::undo, undoIconSide, QColor::fromRgb(AppColor::hint));
    return enabled ? on : off;
}

// endWidth measures these strings and paintEnd draws them, so both must use the same constants.
const QString undoneText = QStringLiteral("اتراجعت عنها");
const QString undoText = QStringLiteral("تراجع");
const QString busyText = QStringLiteral("…");

// The height of the text wrapped to the width; a text that fits takes one line and is not
// laid out again (the layout asks for several widths before it settles).
int wrappedHeight(const QFont& font, int width, const QString& text, int naturalWidth) {
    const QFontMetrics metrics(font);
    if (naturalWidth <= width) return metrics.height();
    // The width is held at 1 or more because a very narrow widget can leave zero or less for the
    // text. The large height only gives the wrapping room to run; the measured height is returned.
    return metrics.boundingRect(QRect(0, 0, std::max(1, width), 100000), Qt::TextWordWrap, text)
        .height();
}

}  // namespace

OperationsLogRows::OperationsLogRows(std::vector<Row> rows,
                                     std::function<void(const AuditLogData&)> onUndo,
                                     QWidget* parent)
    : QWidget(parent),
      rows_(std::move(rows)),
      onUndo_(std::move(onUndo)),
      titleFont_(appFont(TextToken::itemTitle)),
      struckTitleFont_(titleFont_),
      subtitleFont_(appFont(TextToken::caption)),
      endFont_(appFont(TextToken::captionStrong)),
      undoFont_(appFont(TextToken::strongTextButton)) {
    // Strike-out draws a line through the same glyphs, so rows in either state can be measured
    // with titleFont_.
    struckTitleFont_.setStrikeOut(true);
    const QFontMetrics title(titleFont_);
    const QFontMetrics subtitle(subtitleFont_);
    // The one-line widths do not depend on the widget's width, so they are measured once here and
    // let wrappedHeight skip most of its work later.
    for (Row& r : rows_) {
        r.titleWidth = title.horizontalAdvance(r.title);
        r.subtitleWidth = subtitle.horizontalAdvance(r.subtitle);
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag the layout would not ask heightForWidth, and wrapped rows would not get
    // their extra height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Delivers mouse moves with no button held, which the hand cursor over the undo button needs.
    setMouseTracking(true);
}

// The pointer refers into rows_ and is valid only while this widget lives; null means that the id
// is not listed.
const OperationsLogRows::Row* OperationsLogRows::rowOf(std::int64_t entryId) const {
    for (const Row& r : rows_)
        if (r.entry.id == entryId) return &r;
    return nullptr;
}

int OperationsLogRows::endWidth(const Row& row) const {
    switch (row.end) {
        case End::none:
            return 0;
        case End::undone:
            return QFontMetrics(endFont_).horizontalAdvance(undoneText);
        case End::busy:
            return QFontMetrics(endFont_).horizontalAdvance(busyText);
        case End::undo:
            // Padding on both sides, the icon, 4 pixels of space and the word. paintEnd uses the
            // same 4 when it places the word.
            return 2 * undoPadding + undoIconSide + 4 +
                   QFontMetrics(undoFont_).horizontalAdvance(undoText);
    }
    return 0;
}

// Keeps the positions for the last width asked and recomputes them only when it changes. The width
// is the sole key, so rows or fonts that changed after construction would leave stale positions; a
// change is shown by building a new widget instead.
const std::vector<OperationsLogRows::Geometry>& OperationsLogRows::geometryAt(int width) const {
    if (width == geometryWidth_) return geometry_;
    geometryWidth_ = width;
    geometry_.clear();
    geometry_.reserve(rows_.size());
    int top = 0;
    for (const Row& r : rows_) {
        const int end = endWidth(r);
        // The gap beside the end part is counted only when there is one, so rows without it get
        // the full width for their text.
        const int textWidth = width - 2 * rowPaddingX - iconSide - gap - (end > 0 ? end + gap : 0);
        const int title = wrappedHeight(titleFont_, textWidth, r.title, r.titleWidth);
        const int subtitle = wrappedHeight(subtitleFont_, textWidth, r.subtitle, r.subtitleWidth);
        // The icon sets the minimum. A title of 20 and a subtitle of 16 make 38 with the 2 between
        // them, so 40 is used; a title wrapped to 40 makes 58 and the text decides.
        const int height = std::max(iconSide, title + 2 + subtitle) + 2 * rowPaddingY;
        geometry_.push_back({top, height, title});
        top += height + 1;  // the divider under every row but the last
    }
    return geometry_;
}

// The last row's bottom is the total, which leaves out the divider pixel after it: three rows of
// 60 start at 0, 61 and 122 and end at 182.
int OperationsLogRows::heightForWidth(int width) const {
    const auto& g = geometryAt(width);
    return g.empty() ? 0 : g.back().top + g.back().height;
}

QSize OperationsLogRows::sizeHint() const {
    // Before the widget has a width, 480 stands in, since measuring at zero would wrap the text to
    // nearly nothing.
    const int w = width() > 0 ? width() : 480;
    return {w, heightForWidth(w)};
}

// The index must be below the number of rows; it is not checked here.
QRect OperationsLogRows::rowRect(std::size_t index) const {
    const Geometry& g = geometryAt(width())[index];
    return {0, g.top, width(), g.height};
}

QRect OperationsLogRows::iconRectIn(const QRect& row) const {
    const QRect logical(row.left() + rowPaddingX, row.top() + rowPaddingY, iconSide, iconSide);
    // The rect is laid out left to right and then mirrored within the row for right-to-left
    // layouts. In a row 400 wide, a 40-wide icon placed at 16 ends up at 344.
    return QStyle::visualRect(layoutDirection(), row, logical);
}

QRect OperationsLogRows::endRectIn(const Row& r, const QRect& row) const {
    const int w = endWidth(r);
    if (w == 0) return {};
    const int h = r.end == End::undo ? 40 : QFontMetrics(endFont_).height();
    // QRect::right() is the last pixel inside the rect, hence the + 1. With a row from 0 to 399, a
    // padding of 10 and a width of 50, the part starts at 340 and ends at 389.
    const QRect logical(row.right() - rowPaddingX - w + 1, row.center().y() - h / 2, w, h);
    return QStyle::visualRect(layoutDirection(), row, logical);
}

QRect OperationsLogRows::textRectIn(const Row& r, const QRect& row) const {
    const int end = endWidth(r);
    const int left = row.left() + rowPaddingX + iconSide + gap;
    const int right = row.right() - rowPaddingX - (end > 0 ? end + gap : 0);
    // The resulting width equals textWidth in geometryAt, which the measured heights rely on: text
    // drawn narrower than it was measured could wrap onto a line with no room.
    const QRect logical(left, row.top() + rowPaddingY, right - left + 1,
                        row.height() - 2 * rowPaddingY);
    return QStyle::visualRect(layoutDirection(), row, logical);
}

// Gives an empty rect when the entry is not listed or its row has no undo button; a disabled
// button still has its rect.
QRect OperationsLogRows::undoRect(std::int64_t entryId) const {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].entry.id != entryId) continue;
        if (rows_[i].end != End::undo) return {};
        return endRectIn(rows_[i], rowRect(i));
    }
    return {};
}

int OperationsLogRows::indexAt(int y) const {
    const auto& g = geometryAt(width());
    // Finds the first row that starts below y and steps back one. With rows of 60, y = 59 is row
    // 0, y = 60 is the divider and gives -1, and y = 61 is row 1. Points above the first row,
    // below the last or in an empty list also give -1.
    auto it = std::upper_bound(g.begin(), g.end(), y,
                               [](int v, const Geometry& row) { return v < row.top; });
    if (it == g.begin()) return -1;
    --it;
    if (y >= it->top + it->height) return -1;
    return static_cast<int>(it - g.begin());
}

void OperationsLogRows::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A new width can change the wrapped height, so the layout is told to ask for it again.
    updateGeometry();
}

void OperationsLogRows::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& g = geometryAt(width());
    const QRect dirty = event->rect();
    // indexAt answers -1 when the area starts on a divider; the loop then begins at row 0.
    const int first = std::max(0, indexAt(dirty.top()));
    const QColor divider = QColor::fromRgb(AppColor::border);
    for (std::size_t i = static_cast<std::size_t>(first); i < rows_.size(); ++i) {
        // Rows are stored from top to bottom, so none after this one can touch the dirty area.
        if (g[i].top > dirty.bottom()) break;
        const Row& r = rows_[i];
        const QRect row = rowRect(i);
        // Fills the pixel that geometryAt leaves free above each row after the first.
        if (i > 0) p.fillRect(QRect(0, row.top() - 1, width(), 1), divider);
        paintIcon(p, r, row);
        paintTexts(p, r, row, g[i].titleHeight);
        paintEnd(p, r, endRectIn(r, row));
    }
}

void OperationsLogRows::paintIcon(QPainter& p, const Row& r, const QRect& row) const {
    const QRect icon = iconRectIn(row);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgb(r.look.circle));
    p.drawEllipse(icon);
    const QPixmap glyph = lookPixmap(r.look);
    // Uses the size in logical units, because on a high-density screen the pixmap holds more
    // pixels than the space it takes up.
    QRect glyphRect(QPoint(), glyph.deviceIndependentSize().toSize());
    glyphRect.moveCenter(icon.center());
    p.drawPixmap(glyphRect.topLeft(), glyph);
}

void OperationsLogRows::paintTexts(QPainter& p, const Row& r, const QRect& row,
                                   int titleHeight) const {
    // visualAlignment has already turned left into right for right-to-left layouts; AlignAbsolute
    // keeps drawText from mirroring it again.
    const Qt::Alignment textAlign =
        QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft) | Qt::AlignAbsolute;
    const QRect text = textRectIn(r, row);
    p.setFont(r.end == End::undone ? struckTitleFont_ : titleFont_);
    p.setPen(QColor::fromRgb(AppColor::darkNavy));
    // The title gets exactly the height measured in geometryAt, and the subtitle starts 2 below
    // it, the same 2 that went into the row's height.
    p.drawText(QRect(text.left(), text.top(), text.width(), titleHeight),
               static_cast<int>(textAlign | Qt::AlignTop) | Qt::TextWordWrap, r.title);
    p.setFont(subtitleFont_);
    p.setPen(QColor::fromRgb(AppColor::muted));
    p.drawText(QRect(text.left(), text.top() + titleHeight + 2, text.width(),
                     text.height() - titleHeight - 2),
               static_cast<int>(textAlign | Qt::AlignTop) | Qt::TextWordWrap, r.subtitle);
}

void OperationsLogRows::paintEnd(QPainter& p, const Row& r, const QRect& end) const {
    switch (r.end) {
        case End::none:
            break;
        case End::undone:
            p.setFont(endFont_);
            p.setPen(QColor::fromRgb(AppColor::hint));
            p.drawText(end, Qt::AlignCenter, undoneText);
            break;
        case End::busy:
            p.setFont(endFont_);
            p.setPen(QColor::fromRgb(AppColor::darkNavy));
            p.drawText(end, Qt::AlignCenter, busyText);
            break;
        case End::undo: {
            // The icon at the reading start of the button, the word after it.
            const QRect inner = end.adjusted(undoPadding, 0, -undoPadding, 0);
            const QRect iconLogical(0, 0, undoIconSide, undoIconSide);
            QRect undoIcon = QStyle::alignedRect(
                layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter, iconLogical.size(), inner);
            p.drawPixmap(undoIcon.topLeft(), undoPixmap(r.undoEnabled));
            // The word is centred in what the icon and the 4 pixels leave of the button, mirrored
            // together with the icon.
            const QRect word =
                QStyle::visualRect(layoutDirection(), inner,
                                   QRect(inner.left() + undoIconSide + 4, inner.top(),
                                         inner.width() - undoIconSide - 4, inner.height()));
            p.setFont(undoFont_);
            p.setPen(QColor::fromRgb(r.undoEnabled ? AppColor::errorRed : AppColor::hint));
            p.drawText(word, Qt::AlignCenter, undoText);
            break;
        }
    }
}

void OperationsLogRows::mouseMoveEvent(QMouseEvent* event) {
    const int i = indexAt(event->position().toPoint().y());
    // The same conditions as in mouseReleaseEvent, so the hand appears only where a click would
    // start an undo.
    const bool onUndo = i >= 0 && rows_[i].end == End::undo && rows_[i].undoEnabled &&
                        endRectIn(rows_[i], rowRect(i)).contains(event->position().toPoint());
    setCursor(onUndo ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

void OperationsLogRows::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // Other buttons are treated as a miss and go on to the base class.
    const int i = event->button() == Qt::LeftButton ? indexAt(at.y()) : -1;
    if (i < 0) return QWidget::mouseReleaseEvent(event);
    const Row& r = rows_[i];
    if (r.end != End::undo || !r.undoEnabled || !endRectIn(r, rowRect(i)).contains(at))
        return QWidget::mouseReleaseEvent(event);
    // The callback may rebuild the list (and delete this widget): the entry is copied first.
    const AuditLogData entry = r.entry;
    // Must stay the last statement: no member may be read after it, since this widget may be gone.
    if (onUndo_) onUndo_(entry);
}

namespace {

// Answers true only when the user presses yes. The text shows the entry's details, the effect of
// undoing that action, and a note that the undo is itself logged under the user's name.
QCoro::Task<bool> askUndoConfirmation(QWidget* context, const AuditLogData& entry) {
    auto* body = new DialogBody(QStringLiteral("تتراجع عن العملية دي؟"));
    body->setObjectName(QStringLiteral("undoConfirmDialog"));
    auto* icon = new IconLabel(Heading::undo, IconSize::dialogMark,
                               QColor::fromRgb(AppColor::errorRed), body);
    body->content()->addWidget(icon, 0, Qt::AlignCenter);
    body->content()->addWidget(
        makeLabel(entry.details + QStringLiteral("\n\n") + undoEffectText(entry.action) +
                      QStringLiteral("\n\nالعملية دي بتتسجل في سجل العمليات باسمك."),
                  TextToken::dialogText, QColor::fromRgb(AppColor::darkNavy), body,
                  {.name = "undoConfirmText", .alignment = Qt::AlignCenter}));
    // The button handlers hold a guarded pointer, so a press that arrives after the dialog is gone
    // does nothing.
    QPointer<QWidget> guardedBody(body);
    body->addTextButton(QStringLiteral("لأ"), [guardedBody] {
        if (guardedBody) popWithFalse(guardedBody);
    });
    QPushButton* yes = body->addFilledButton(QStringLiteral("أيوة اتراجع"), [guardedBody] {
        if (guardedBody) popWithTrue(guardedBody);
    });
    yes->setObjectName(QStringLiteral("undoConfirmYes"));
    setButtonLook(yes, ButtonVariant::danger());
    const std::optional<bool> answer = co_await showAppDialog<bool>(context, body);
    // A dialog closed without a choice gives no answer, which counts as no.
    co_return answer.value_or(false);
}

}  // namespace

// The entry is taken by value because the coroutine goes on after the click handler has returned
// and its copy is gone.
QCoro::Task<> OperationsLogScreen::confirmAndUndoEntry(AuditLogData entry) {
    if (!scope_) co_return;
    AppScope& scope = *scope_;
    WriteAction action;
    action.scope = &scope;
    action.view = this;
    action.confirm = [this, entry] { return askUndoConfirmation(this, entry); };
    // Asked again at the press: the list may have been drawn for a user who has signed out.
    action.rights = {{Permission::editContracts, QStringLiteral("تعديل العقود مش من صلاحياتك.")}};
    action.busy = &undoing_;
    // Called with true and false around the work: the first marks this entry's row as busy, the
    // second clears the mark and enables the other undo buttons again.
    action.showBusy = [this, id = entry.id](bool on) {
        setBusy(on ? std::optional<std::int64_t>(id) : std::nullopt);
    };
    action.successText = QStringLiteral("اتراجعنا عن العملية — كل حاجة رجعت زي ما كانت");
    auto writing = runWriteAction(std::move(action), [&scope, id = entry.id] {
        // The name is looked up when the write starts, not when the dialog opens, so the log names
        // whoever is signed in at that moment; with no user it is empty.
        const AppUser* user = currentUserProvider(scope).user();
        return undoAuditEntry(scope.database(), id, user ? user->name : QString());
    });
    co_await std::move(writing);
}

QWidget* createOperationsLogScreen(AppScope& scope, QWidget* parent) {
    return new OperationsLogScreen(scope, parent);
}
