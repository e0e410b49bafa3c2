#include "customers/ui/CustomerFileLists.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/ContractBundle.h"
#include "engine/EnumLabels.h"
#include "engine/InstallmentStatus.h"
#include "kit/Icons.h"
#include "kit/LongList.h"
#include "kit/SharedViews.h"
#include "kit/StatusColors.h"
#include "kit/Theme.h"
#include "sales/ui/InstallmentTile.h"
#include "shell/DateText.h"
#include "shell/Dates.h"
#include "shell/MoneyText.h"

namespace {

// A row's texts drawn one under the other, spread over a column as a box layout spreads its
// labels: when the column is taller than they are, the shorter ones grow first, toward an
// equal share each. Their tops and heights from the column's top.
std::vector<std::pair<int, int>> spreadOver(const std::vector<int>& heights, int column,
                                            int spacing) {
    const int n = static_cast<int>(heights.size());
    std::vector<int> sizes = heights;
    int room = column - spacing * (n - 1);
    int used = 0;
    for (int h : heights) used += h;
    if (n > 0 && room > used) {
        // The lines taller than the fair share keep their height; the others share the rest.
        std::vector<bool> kept(heights.size(), false);
        int shared = n;
        for (bool changed = true; changed;) {
            changed = false;
            const int fair = room / std::max(1, shared);
            for (std::size_t i = 0; i < heights.size(); ++i)
                if (!kept[i] && heights[i] > fair) {
                    kept[i] = true;
                    room -= heights[i];
                    --shared;
                    changed = true;
                }
        }
        int left = room;
        for (std::size_t i = 0, k = 0; i < heights.size(); ++i)
            if (!kept[i]) {
                sizes[i] = left / (shared - int(k));
                left -= sizes[i];
                ++k;
            }
    }
    std::vector<std::pair<int, int>> out;
    int y = 0;
    for (int h : sizes) {
        out.emplace_back(y, h);
        y += h + spacing;
    }
    return out;
}

// A label's height for one line of the style.
int textHeight(const TextStyle& style) {
    return static_cast<int>(std::ceil(QFontMetricsF(appFont(style)).height()));
}

// The heights the rows are made of, measured again only when the text scale changes: the
// lists ask a row's height at every layout.
struct FileListMeasures {
    int title = 0;
    int subtitle = 0;
    int detail = 0;
    int moved = 0;
    int amount = 0;
    int amountWord = 0;
    int caption = 0;
    int captionLine = 0;
    int paymentAmount = 0;
};
const FileListMeasures& fileListMeasures() {
    static double scale = 0;
    static FileListMeasures m;
    if (appTextScale() != scale) {
        scale = appTextScale();
        m.title = textHeight(TextToken::tileTitle);
        m.subtitle = textHeight(TextToken::tileSubtitle);
        m.detail = textHeight(TextToken::detail);
        m.moved = textHeight(TextToken::detailStrong);
        m.amount = textHeight(TextToken::amount);
        m.amountWord = textHeight(TextToken::amountWord);
        // A label's block of lines: a hairline more than the font's line spacing between them.
        m.caption = textHeight(TextToken::caption);
        m.captionLine = QFontMetrics(appFont(TextToken::caption)).lineSpacing() + Space::hair;
        m.paymentAmount = textHeight(TextToken::itemTitle);
    }
    return m;
}

// ---- the months ----

// The measures of a month, as its tile was laid out: the tile's margins and the gap of the
// contract's column under every month but the last, the status box, the texts, the edit mark
// and the amount column of its main line.
constexpr int monthTop = Space::sNudge;
constexpr int monthBottom = Space::sNudge;
constexpr int monthGap = Space::s;
constexpr int monthSpacing = Space::m;
constexpr int monthTextSpacing = Space::xxs;
constexpr int monthLineGlyph = IconSize::xs;
constexpr int monthLineGlyphGap = Space::xs + Space::hair;
constexpr int editMarkGlyph = IconSize::xs;  // a tool button's glyph

struct FileMonth {
    ScheduleRow row;
    InstallmentStatus status = InstallmentStatus::upcoming;
    bool closedByReschedule = false;
    bool opensSheet = false;
    bool last = false;
};

// One line of a month's texts: a glyph line has its glyph at its top and a margin over it.
struct FileMonthLine {
    QString text;
    TextStyle style;
    QColor color;
    char16_t glyph = 0;
    int height = 0;  // the line's, its glyph's margin included
};

std::vector<FileMonthLine> monthLines(const FileMonth& m, const QDateTime& today) {
    const ScheduleRow& r = m.row;
    const FileListMeasures& h = fileListMeasures();
    const int glyphLine = Space::xxs + std::max(monthLineGlyph, h.detail);
    const QColor grey = QColor::fromRgb(AppColor::muted);
    std::vector<FileMonthLine> lines{
        {QStringLiteral("قسط رقم ") + QString::number(r.number), TextToken::tileTitle,
         QColor::fromRgb(AppColor::darkNavy), 0, h.title},
        {installmentSubtitle(r, today), TextToken::tileSubtitle,
         m.status == InstallmentStatus::late ? QColor::fromRgb(AppColor::errorRed) : grey, 0,
         h.subtitle}};
    if (hasInstallmentNote(r))
        lines.push_back({*r.note, TextToken::detail,
                         QColor::fromRgb(r.noteDone ? AppColor::hint : AppColor::warningAmber),
                         r.noteDone ? Glyph::taskAlt : Glyph::pendingActions, glyphLine});
    if (hasOpenPromise(r)) {
        const std::int64_t e = daysBetween(*r.promisedAt, today);
        const QColor c = e < 0    ? QColor::fromRgb(AppColor::errorRed)
                         : e == 0 ? QColor::fromRgb(AppColor::warningAmber)
                                  : grey;
        lines.push_back(
            {promiseText(*r.promisedAt, today), TextToken::detail, c, Glyph::handshake, glyphLine});
    }
    // A month closed as a loss or by a reschedule moved nothing to the last month.
    const bool movedAnything = r.writtenOff <= 0 && !m.closedByReschedule;
    if (movedAnything && isClosedShort(r))
        lines.push_back({QStringLiteral("ناقص ") + formatMoney(r.originalAmount - r.amountPaid) +
                             QStringLiteral(" اتضاف على آخر قسط"),
                         TextToken::detailStrong, QColor::fromRgb(AppColor::warningAmber), 0,
                         h.moved});
    else if (movedAnything && isClosedOver(r))
        lines.push_back({QStringLiteral("زيادة ") + formatMoney(r.amountPaid - r.originalAmount) +
                             QStringLiteral(" اتخصمت من آخر قسط"),
                         TextToken::detailStrong, QColor::fromRgb(AppColor::successGreen), 0,
                         h.moved});
    return lines;
}

// The amount column: the amount (or the word of a month covered by an overpayment) and, while
// the month is open, what was paid of it.
struct MonthAmounts {
    QString amount;
    TextStyle style = TextToken::amount;
    QString paid;
};
MonthAmounts monthAmounts(const FileMonth& m) {
    const ScheduleRow& r = m.row;
    MonthAmounts a;
    if (isCoveredByOverpayment(r)) {
        a.amount = QStringLiteral("اتغطّى");
        a.style = TextToken::amountWord;
    } else {
        a.amount = formatMoney(m.status == InstallmentStatus::paid ? r.amountPaid
                                                                   : installmentRemaining(r));
    }
    if (isRowOpen(r) && r.amountPaid > 0)
        a.paid = QStringLiteral("دفع ") + formatMoney(r.amountPaid);
    return a;
}

int monthMainHeight(const std::vector<FileMonthLine>& lines, const MonthAmounts& a) {
    const FileListMeasures& m = fileListMeasures();
    int texts = monthTextSpacing * (static_cast<int>(lines.size()) - 1);
    for (const FileMonthLine& l : lines) texts += l.height;
    const int amounts = (a.style.size == TextToken::amount.size ? m.amount : m.amountWord) +
                        (a.paid.isEmpty() ? 0 : m.caption);
    return std::max({int(ControlHeight::tile), texts, amounts});
}

int monthHeight(const FileMonth& m, const QDateTime& today) {
    // Only the lines there count: their texts are not measured.
    const int main = monthMainHeight(monthLines(m, today), monthAmounts(m));
    return monthTop + main + monthBottom + (m.last ? 0 : monthGap);
}

void paintStatusBox(QPainter& p, const QRect& box, InstallmentStatus status) {
    const QColor color = installmentStatusColor(status);
    QLinearGradient g = lightenedDiagonalGradient(installmentStatusSoftColor(status));
    g.setStart(box.topRight());
    g.setFinalStop(box.bottomLeft());
    p.setPen(QPen(withOpacity(color, 0.16), 1));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), Radius::control, Radius::control);
    p.drawPixmap(QPointF(box.left() + 11.5, box.top() + 11.5),
                 glyphPixmap(installmentStatusGlyph(status), IconSize::status, color));
}

// Where a month's pieces go: rectangles from the row's reading start and the top of its main
// line, placed for the direction.
struct MonthPlace {
    const LongListCell& cell;
    int main;  // the main line's height
    QRect at(int x, int y, int w, int h) const {
        return cell.place(QRect(x, cell.rect.top() + monthTop + y, w, h));
    }
};

// Where the amount column begins: at the reading end, as wide as its widest text.
int monthAmountsStart(const MonthAmounts& amounts, int rowWidth) {
    const int amountWidth =
        std::max(QFontMetrics(appFont(amounts.style)).horizontalAdvance(amounts.amount),
                 amounts.paid.isEmpty()
                     ? 0
                     : QFontMetrics(appFont(TextToken::caption)).horizontalAdvance(amounts.paid));
    return rowWidth - amountWidth;
}

// The amount column; gives back where it begins.
int paintMonthAmounts(QPainter& p, const MonthPlace& place, const MonthAmounts& amounts,
                      InstallmentStatus status) {
    const QFontMetrics amountMetrics(appFont(amounts.style));
    const QFontMetrics paidMetrics(appFont(TextToken::caption));
    const int amountX = monthAmountsStart(amounts, place.cell.rect.width());
    const int amountWidth = place.cell.rect.width() - amountX;
    std::vector<int> lines{amountMetrics.height()};
    if (!amounts.paid.isEmpty()) lines.push_back(paidMetrics.height());
    const auto spread = spreadOver(lines, place.main, 0);
    p.setFont(appFont(amounts.style));
    p.setPen(installmentStatusColor(status));
    p.drawText(place.at(amountX, spread[0].first, amountWidth, spread[0].second),
               Qt::AlignTrailing | Qt::AlignVCenter, amounts.amount);
    if (!amounts.paid.isEmpty()) {
        p.setFont(appFont(TextToken::caption));
        p.setPen(QColor::fromRgb(AppColor::muted));
        p.drawText(place.at(amountX, spread[1].first, amountWidth, spread[1].second),
                   Qt::AlignTrailing | Qt::AlignVCenter, amounts.paid);
    }
    return amountX;
}

// The round edit mark of a month that opens its sheet, ending at end (before the amounts).
QRect editMarkAt(const MonthPlace& place, int end) {
    const int mark = IconSize::smallButton;
    return place.at(end - mark, (place.main - mark) / 2, mark, mark);
}

void paintEditMark(QPainter& p, const QRect& circle) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgb(AppColor::softBlueGrey));
    p.drawEllipse(circle);
    p.drawPixmap(QRect(circle.center().x() - editMarkGlyph / 2 + 1,
                       circle.center().y() - editMarkGlyph / 2 + 1, editMarkGlyph, editMarkGlyph),
                 glyphPixmap(Glyph::edit, editMarkGlyph, QColor::fromRgb(AppColor::darkNavy)));
}

// The texts between the status box and the end, spread over the main line; a glyph line has
// its glyph at its top.
void paintMonthTexts(QPainter& p, const MonthPlace& place, const std::vector<FileMonthLine>& lines,
                     int start, int end) {
    std::vector<int> heights;
    for (const FileMonthLine& l : lines) heights.push_back(l.height);
    const auto spread = spreadOver(heights, place.main, monthTextSpacing);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const FileMonthLine& l = lines[i];
        int top = spread[i].first;
        int height = spread[i].second;
        int x = start;
        int width = std::max(0, end - start);
        if (l.glyph) {
            top += Space::xxs;
            height -= Space::xxs;
            p.drawPixmap(place.at(x, top, monthLineGlyph, monthLineGlyph),
                         glyphPixmap(l.glyph, monthLineGlyph, l.color));
            x += monthLineGlyph + monthLineGlyphGap;
            width = std::max(0, width - monthLineGlyph - monthLineGlyphGap);
        }
        p.setFont(appFont(l.style));
        p.setPen(l.color);
        p.drawText(place.at(x, top, width, height),
                   Qt::AlignLeading | (l.glyph ? Qt::AlignTop : Qt::AlignVCenter),
                   QFontMetrics(p.font()).elidedText(l.text, Qt::ElideRight, width));
    }
}

void paintMonth(QPainter& p, const FileMonth& m, const QDateTime& today, const LongListCell& cell) {
    p.setRenderHint(QPainter::Antialiasing);
    const std::vector<FileMonthLine> lines = monthLines(m, today);
    const MonthAmounts amounts = monthAmounts(m);
    const MonthPlace place{cell, monthMainHeight(lines, amounts)};
    const int side = IconSize::statusCircle;
    paintStatusBox(p, place.at(0, (place.main - side) / 2, side, side), m.status);
    int textEnd = paintMonthAmounts(p, place, amounts, m.status) - monthSpacing;
    if (m.opensSheet) {
        paintEditMark(p, editMarkAt(place, textEnd));
        textEnd -= IconSize::smallButton + monthSpacing;
    }
    paintMonthTexts(p, place, lines, side + monthSpacing, textEnd);
}

// The edit mark's rectangle on a month's row, in the list's viewport (empty without it).
QRect editMarkOf(const FileMonth& m, const QDateTime& today, const LongListCell& cell) {
    if (!m.opensSheet) return {};
    const MonthAmounts amounts = monthAmounts(m);
    const MonthPlace place{cell, monthMainHeight(monthLines(m, today), amounts)};
    return editMarkAt(place, monthAmountsStart(amounts, cell.rect.width()) - monthSpacing);
}

using FileMonths = std::shared_ptr<const std::vector<FileMonth>>;

LongListLook<FileMonth> monthLook(const QDateTime& today) {
    LongListLook<FileMonth> look;
    look.texts = [today](const FileMonth& m) {
        QStringList texts;
        for (const FileMonthLine& l : monthLines(m, today)) texts << l.text;
        const MonthAmounts a = monthAmounts(m);
        texts << a.amount;
        if (!a.paid.isEmpty()) texts << a.paid;
        return texts;
    };
    look.paint = [today](QPainter& p, const FileMonth& m, const LongListCell& cell) {
        paintMonth(p, m, today, cell);
    };
    look.key = [](const FileMonth& m) { return m.row.number; };
    look.height = [today](const FileMonth& m) { return monthHeight(m, today); };
    look.data = [](const FileMonth& m, int role) -> QVariant {
        if (role == fileMonthNumberRole) return static_cast<qlonglong>(m.row.number);
        return {};
    };
    return look;
}

// A list whose marks inside a row (a month's edit, a payment's undo) tell their names on hover,
// as their buttons did.
class MarkedList : public LongListView {
  public:
    // The name of the mark under the point of the row, or nothing.
    using MarkAt = std::function<QString(int row, QPoint at)>;
    using LongListView::LongListView;
    void setMarkAt(MarkAt markAt) { markAt_ = std::move(markAt); }

  protected:
    bool viewportEvent(QEvent* event) override {
        if (event->type() != QEvent::ToolTip) return LongListView::viewportEvent(event);
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        const QString name =
            index.isValid() && markAt_ ? markAt_(index.row(), help->pos()) : QString();
        if (name.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), name, viewport());
        return true;
    }

  private:
    MarkAt markAt_;
};

// A list that paints on its card's white and is as tall as its rows.
void sitOnCard(LongListView* list) {
    QPalette palette = list->viewport()->palette();
    palette.setColor(QPalette::Base, QColor::fromRgb(AppColor::white));
    list->viewport()->setPalette(palette);
    list->fitRowsUpTo(QWIDGETSIZE_MAX / 2);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// ---- the payments ----

// The measures of a payment's line: its margins, the badge, the texts and the undo.
constexpr int paymentPad = Space::mNudge;
constexpr int paymentSpacing = Space::m;
constexpr int paymentBadge = IconSize::rowBadge;
constexpr int undoGlyph = IconSize::xl;
constexpr int undoSide = IconSize::xl + Space::sNudge;  // an auto-raised tool button's

QStringList paymentSubtitleLines(const FilePaymentLine& line) {
    const Payment& p = line.payment;
    const bool down = p.kind == PaymentKind::downPayment;
    QStringList lines{
        (down ? QStringLiteral("مقدم") : QStringLiteral("قسط")) + QStringLiteral(" • ") +
            line.deviceName,
        formatDateArabic(p.paidAt) + QStringLiteral(" • ") + paymentMethodLabel(p.method)};
    if (p.note && !p.note->trimmed().isEmpty()) lines << p.note->split(QLatin1Char('\n'));
    return lines;
}

int paymentContentHeight(const FilePaymentLine& line) {
    const FileListMeasures& m = fileListMeasures();
    const int lines = static_cast<int>(paymentSubtitleLines(line).size());
    const int texts = m.paymentAmount + Space::xxs + m.caption + (lines - 1) * m.captionLine;
    return std::max({paymentBadge, texts, line.undoable ? undoSide : 0});
}

// A payment's line, and whether it is the first (every other has the divider above it).
struct FilePaymentRow {
    FilePaymentLine line;
    bool first = false;
};

int dividerAbove(const FilePaymentRow& row) {
    return row.first ? 0 : Size::hairline;
}

QRect undoFromStart(const FilePaymentRow& r, const LongListCell& cell) {
    const FilePaymentLine& line = r.line;
    if (!line.undoable) return {};
    const int top = dividerAbove(r) + paymentPad + (paymentContentHeight(line) - undoSide) / 2;
    return QRect(cell.rect.width() - undoSide, top, undoSide, undoSide);
}

void paintPayment(QPainter& p, const FilePaymentRow& r, const LongListCell& cell) {
    const FilePaymentLine& line = r.line;
    const QRect row = cell.rect;
    const int divider = dividerAbove(r);
    if (divider > 0)
        p.fillRect(QRect(row.left(), row.top(), row.width(), divider),
                   QColor::fromRgb(AppColor::border));
    const auto place = [&](int x, int y, int w, int h) {
        return cell.place(QRect(x, row.top() + divider + paymentPad + y, w, h));
    };
    p.setRenderHint(QPainter::Antialiasing);
    const Payment& pay = line.payment;
    const bool down = pay.kind == PaymentKind::downPayment;
    const QRect badge = place(0, 0, paymentBadge, paymentBadge);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgb(down ? AppColor::paleAmber : AppColor::paleGreen));
    p.drawEllipse(badge);
    const int glyph = IconSize::l;
    p.drawPixmap(
        QRect(badge.left() + (paymentBadge - glyph) / 2, badge.top() + (paymentBadge - glyph) / 2,
              glyph, glyph),
        glyphPixmap(down ? Glyph::handshake : Glyph::payments, glyph,
                    QColor::fromRgb(down ? AppColor::warningAmber : AppColor::successGreen)));

    const FileListMeasures& m = fileListMeasures();
    const int textX = paymentBadge + paymentSpacing;
    const int textEnd = row.width() - (line.undoable ? undoSide + paymentSpacing : 0);
    const int width = std::max(0, textEnd - textX);
    const Qt::Alignment start = Qt::AlignLeading | Qt::AlignVCenter;
    p.setFont(appFont(TextToken::itemTitle));
    p.setPen(QColor::fromRgb(AppColor::darkNavy));
    p.drawText(place(textX, 0, width, m.paymentAmount), start, formatMoney(pay.amount));
    p.setFont(appFont(TextToken::caption));
    p.setPen(QColor::fromRgb(AppColor::muted));
    const QFontMetrics caption(p.font());
    int y = m.paymentAmount + Space::xxs;
    for (const QString& text : paymentSubtitleLines(line)) {
        p.drawText(place(textX, y, width, m.caption), start,
                   caption.elidedText(text, Qt::ElideRight, width));
        y += m.captionLine;
    }
    if (line.undoable) {
        const QRect undo = cell.place(undoFromStart(r, cell).translated(0, row.top()));
        p.drawPixmap(QRect(undo.left() + (undoSide - undoGlyph) / 2,
                           undo.top() + (undoSide - undoGlyph) / 2, undoGlyph, undoGlyph),
                     glyphPixmap(Heading::undo, undoGlyph, QColor::fromRgb(AppColor::errorRed),
                                 cell.direction));
    }
}

LongListLook<FilePaymentRow> paymentLook() {
    LongListLook<FilePaymentRow> look;
    look.texts = [](const FilePaymentRow& r) {
        return QStringList{formatMoney(r.line.payment.amount),
                           paymentSubtitleLines(r.line).join(QLatin1Char('\n'))};
    };
    look.paint = paintPayment;
    look.key = [](const FilePaymentRow& r) { return r.line.payment.id; };
    look.height = [](const FilePaymentRow& r) {
        return dividerAbove(r) + 2 * paymentPad + paymentContentHeight(r.line);
    };
    look.data = [](const FilePaymentRow& r, int role) -> QVariant {
        if (role == filePaymentIdRole) return static_cast<qlonglong>(r.line.payment.id);
        if (role == filePaymentUndoRole) return r.line.undoable;
        return {};
    };
    return look;
}

}  // namespace

LongListView* fileMonthsList(const ContractBundle& bundle, const QDateTime& today, bool mayCollect,
                             bool mayEdit, std::function<void(std::int64_t number)> open) {
    auto months = std::make_shared<std::vector<FileMonth>>();
    months->reserve(bundle.rows.size());
    for (const ScheduleRow& r : bundle.rows)
        months->push_back({r, classifyInstallment(r, today),
                           wasClosedByReschedule(bundle, r.number),
                           monthOpensSheet(bundle, r, mayCollect, mayEdit), false});
    if (!months->empty()) months->back().last = true;
    auto* rows = new LongListRows<FileMonth>(monthLook(today));
    rows->setRows(FileMonths(std::move(months)));
    auto* list = new MarkedList(rows, QStringLiteral("scheduleMonths"));
    list->setMarkAt([rows, list, today](int row, QPoint at) {
        return editMarkOf(rows->rowAt(row), today, list->cellOf(row)).contains(at)
                   ? QStringLiteral("عدّل القسط")
                   : QString();
    });
    list->setProperty("contractId", static_cast<qlonglong>(bundle.contract.id));
    sitOnCard(list);
    list->setOnActivate(
        [rows, open = std::move(open)](const LongListCell& cell, std::optional<QPoint>) {
            const FileMonth& m = rows->rowAt(cell.index);
            if (m.opensSheet && open) open(m.row.number);
        });
    return list;
}

LongListView* filePaymentsList(const std::vector<FilePaymentLine>& lines,
                               std::function<void(const Payment& payment)> undo) {
    auto payments = std::make_shared<std::vector<FilePaymentRow>>();
    payments->reserve(lines.size());
    for (const FilePaymentLine& line : lines) payments->push_back({line, payments->empty()});
    auto* rows = new LongListRows<FilePaymentRow>(paymentLook());
    rows->setRows(std::shared_ptr<const std::vector<FilePaymentRow>>(std::move(payments)));
    auto* list = new MarkedList(rows, QStringLiteral("paymentLines"));
    list->setMarkAt([list](int row, QPoint at) {
        return filePaymentUndoRect(list, row).contains(at) ? QStringLiteral("تراجع عن الدفعة دي")
                                                           : QString();
    });
    sitOnCard(list);
    list->setOnActivate(
        [rows, list, undo = std::move(undo)](const LongListCell& cell, std::optional<QPoint> at) {
            const FilePaymentLine& line = rows->rowAt(cell.index).line;
            if (!line.undoable || !undo) return;
            // Enter asks for the undo of its line; a click only on the undo itself.
            if (!at || filePaymentUndoRect(list, cell.index).contains(*at)) undo(line.payment);
        });
    return list;
}

QRect filePaymentUndoRect(const LongListView* list, int row) {
    auto* rows = dynamic_cast<const LongListRows<FilePaymentRow>*>(list->rows());
    if (!rows || row < 0 || row >= list->rowCount()) return {};
    const LongListCell cell = list->cellOf(row);
    const QRect undo = undoFromStart(rows->rowAt(row), cell);
    return undo.isNull() ? QRect() : cell.place(undo.translated(0, cell.rect.top()));
}
