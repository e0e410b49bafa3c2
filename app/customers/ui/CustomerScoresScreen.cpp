/*
 * Shows the customers as a scrolling list with their grade, the reason for it and the money they
 * owe, under a strip of chips that filter by grade. The view watches two providers, the scores and
 * the chosen grade; a chip only writes the grade provider, and buildData reads it back to decide
 * which chip is selected and which rows are listed. Rows are painted rather than built as widgets:
 * paintScoreRow draws them and scoreRowLook hands it to the list with the row's texts, key and
 * height. Customers without contracts have no grade, so they are listed when no filter is set and
 * under no grade chip.
 */
#include "customers/ui/CustomerScoresScreen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "customers/CustomerProviders.h"
#include "customers/ui/CustomerGradeCard.h"
#include "engine/EnumLabels.h"
#include "kit/GradientAppBar.h"
#include "kit/Icons.h"
#include "kit/LongList.h"
#include "kit/ProviderView.h"
#include "kit/RouteOpeners.h"
#include "kit/SharedControls.h"
#include "kit/SharedViews.h"
#include "kit/Theme.h"
#include "kit/WidgetLooks.h"
#include "shell/AppScope.h"
#include "shell/FriendlyError.h"
#include "shell/MoneyText.h"

namespace {

using Entries = std::vector<CustomerScoreEntry>;

// The line under the reason: what is overdue, else what remains, else nothing.
struct MoneyLine {
    // Empty means there is no money line; both callers test this before using the other fields.
    QString text;
    QColor color;
    bool bold = false;
};
// Overdue wins over remaining: with 250 overdue out of 900 remaining, only the 250 is shown, in
// red and bold. An overdue amount below 1 does not count as late, so 0.5 overdue with 300
// remaining gives the muted remaining line.
MoneyLine moneyLineOf(const CustomerScoreEntry& e) {
    if (e.score.overdueAmount >= 1)
        return {QStringLiteral("متأخر عليه ") + formatMoney(e.score.overdueAmount),
                QColor::fromRgb(AppColor::errorRed), true};
    if (e.remainingTotal > 0)
        return {QStringLiteral("باقي ") + formatMoney(e.remainingTotal),
                QColor::fromRgb(AppColor::muted), false};
    return {};
}

// Positions are worked out as if the row ran left to right, then mirrored inside it by place. In a
// row starting at x 0 and 400 wide, the tile at x 16 lands at x 332 when the direction is right to
// left. Anything new that is drawn off-centre has to go through place too; the divider does not,
// being inset by 16 at both ends.
void paintScoreRow(QPainter& painter, const CustomerScoreEntry& e, const LongListCell& cell) {
    QPainter* p = &painter;
    const bool graded = e.score.contractCount > 0;
    const GradeStyle style = graded ? gradeStyle(e.score.grade) : newCustomerStyle();
    const QRect row = cell.rect;
    const Qt::LayoutDirection dir = cell.direction;
    auto place = [&](const QRect& r) { return QStyle::visualRect(dir, row, r); };
    // The painter mirrors a leading alignment by its layout direction.
    const Qt::Alignment start = Qt::AlignLeading;
    p->setRenderHint(QPainter::Antialiasing);
    // The divider under every row but the last.
    if (cell.index + 1 < cell.count) {
        p->setPen(QColor::fromRgb(AppColor::border));
        p->drawLine(row.left() + 16, row.bottom(), row.right() - 16, row.bottom());
    }
    const QRect tile = place(QRect(row.left() + 16, row.top() + 18, 52, 52));
    QPainterPath rounded;
    rounded.addRoundedRect(tile, 14, 14);
    p->fillPath(rounded, style.background);
    // The tile is 52 wide and 12 is taken off each side, which leaves 28 by 28 for the glyph.
    p->drawPixmap(tile.adjusted(12, 12, -12, -12),
                  glyphPixmap(style.glyph, IconSize::xxxl, style.color));

    const int textLeft = row.left() + 16 + 52 + 14;
    // The 48 keeps the text clear of the chevron: in a row 400 wide the text starts at 82 and is
    // 270 wide, ending before the chevron's start at 359.
    const int textWidth = row.width() - (textLeft - row.left()) - 48;
    int y = row.top() + 12;
    // Each call draws one elided line and moves y down by the font's height plus 2, so the calls
    // below must stay in reading order, and a skipped line leaves no gap. Up to four lines have to
    // fit under the top inset of 12 within the row height set in scoreRowLook.
    auto line = [&](const QString& text, const TextStyle& font, const QColor& color) {
        p->setFont(appFont(font));
        p->setPen(color);
        const QFontMetrics m(p->font());
        const QRect r = place(QRect(textLeft, y, textWidth, m.height()));
        p->drawText(r, start | Qt::AlignVCenter, m.elidedText(text, Qt::ElideRight, r.width()));
        y += m.height() + 2;
    };
    line(e.customer.name, TextToken::rowTitle, QColor::fromRgb(AppColor::darkNavy));
    line(graded ? customerGradeLabel(e.score.grade) : newCustomerText(), TextToken::captionStrong,
         style.color);
    if (graded) line(scoreReason(e.score), TextToken::caption, QColor::fromRgb(AppColor::muted));
    if (const MoneyLine money = moneyLineOf(e); !money.text.isEmpty())
        line(money.text, money.bold ? TextToken::captionStrong : TextToken::caption, money.color);
    // An offset of 46 centres the 24 high chevron in a row of 116 (46 + 24 + 46), so it has to
    // change along with rowHeight.
    const QRect chevron = place(QRect(row.right() - 40, row.top() + 46, 24, 24));
    p->drawPixmap(
        chevron, glyphPixmap(Heading::forward, IconSize::xl, QColor::fromRgb(AppColor::hint), dir));
}

LongListLook<CustomerScoreEntry> scoreRowLook() {
    LongListLook<CustomerScoreEntry> look;
    // These are the strings paintScoreRow draws, in the same order and under the same conditions;
    // a line added or dropped there needs the same change here.
    look.texts = [](const CustomerScoreEntry& e) {
        const bool graded = e.score.contractCount > 0;
        QStringList texts{e.customer.name,
                          graded ? customerGradeLabel(e.score.grade) : newCustomerText()};
        if (graded) texts << scoreReason(e.score);
        if (const MoneyLine money = moneyLineOf(e); !money.text.isEmpty()) texts << money.text;
        return texts;
    };
    look.paint = paintScoreRow;
    look.key = [](const CustomerScoreEntry& e) { return e.customer.id; };
    look.rowHeight = 116;
    look.data = [](const CustomerScoreEntry& e, int role) -> QVariant {
        if (role == Qt::UserRole) return qint64(e.customer.id);
        return {};
    };
    return look;
}

// The grade may be read as a grade only when this holds. The filter and the chip counts both test
// it first, so a customer without contracts is not counted under whatever value the grade field
// has.
bool isGraded(const CustomerScoreEntry& e) {
    return e.score.contractCount > 0;
}

QString chipName(std::optional<CustomerGrade> grade) {
    return QStringLiteral("gradeChip_") + (grade ? enumValueName(*grade) : QStringLiteral("all"));
}

// The selected look and the icon colour are fixed when the chip is made, and nothing here updates
// them later; a changed filter shows only once the strip is built again.
QPushButton* chip(const QString& text, std::optional<char16_t> glyph, bool selected,
                  std::optional<CustomerGrade> grade, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(chipName(grade));
    b->setProperty("selected", selected);
    b->setMinimumHeight(ControlHeight::chipSmall);
    const QColor fg = QColor::fromRgb(selected ? AppColor::white : AppColor::darkNavy);
    if (glyph) b->setIcon(glyphIcon(*glyph, IconSize::s, fg));
    setButtonLook(b, ButtonVariant::gradeChip(selected));
    return b;
}

}  // namespace

class CustomerScoresView : public ProviderView {
  public:
    explicit CustomerScoresView(AppScope& scope)
        : scope_(scope), scores_(customerScoresProvider(scope)) {
        watch(scores_.get());
        watch(&gradeFilterProvider(scope));
        // Called here and not left to the base constructor because state and the build methods are
        // virtual and read scores_: only at this point do the calls reach this class with its
        // members set.
        rebuild();
    }

  protected:
    ViewState state() override {
        const auto& s = scores_->state();
        const ViewState v = stateKeepingData(s);
        // The value is dereferenced only once the slot is known to be data. Turning an empty list
        // into the empty state here also means buildData always has at least one customer.
        if (v.slot == ViewState::Slot::data && (*s.valueOrNull())->empty())
            return ViewState::empty();
        return v;
    }

    void buildError(QVBoxLayout* column, const std::exception_ptr& failure) override {
        auto* box = errorInfoBox(friendlyError(failure), this);
        box->setObjectName(QStringLiteral("scoresError"));
        column->addWidget(box);
        column->addStretch(1);
    }

    void buildEmpty(QVBoxLayout* column) override {
        auto* empty =
            new EmptyState(Glyph::peopleAlt, QStringLiteral("مفيش عملاء مسجّلين لسه"),
                           QStringLiteral("أول ما تعمل أول بيعة، العميل هيظهر هنا بتصنيفه."));
        empty->setObjectName(QStringLiteral("scoresEmpty"));
        column->addWidget(empty, 1);
    }

    void buildData(QVBoxLayout* column) override {
        const CustomerScores shared = *scores_->state().valueOrNull();
        const Entries& all = *shared;
        const std::optional<CustomerGrade> filter = gradeFilterProvider(scope_).get();
        // The graded entries are those with contracts; the chips and the summary count them in
        // the whole list, and the list's model keeps the positions of those shown.
        const bool anyGraded = std::any_of(all.begin(), all.end(), isGraded);
        // Holds positions in the full list, not copies. With grades danger, risky, none, risky and
        // the filter on risky, it becomes 1 and 3. Without a filter every position goes in, which
        // is why only that case reserves the full size.
        std::vector<std::uint32_t> shown;
        shown.reserve(filter ? 0 : all.size());
        for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(all.size()); ++i)
            if (!filter || (isGraded(all[i]) && all[i].score.grade == *filter)) shown.push_back(i);

        auto* body = new QWidget(this);
        auto* v = new QVBoxLayout(body);
        v->setContentsMargins(Space::l, Space::m, Space::l, 0);
        v->setSpacing(Space::m);
        v->addWidget(chipsRow(all, filter, body));
        // The summary is made from the whole list, so it stays the same whichever chip is chosen,
        // and is left out when nobody has a grade yet.
        if (anyGraded) {
            const GradeSummary summary = gradeSummaryText(all);
            InfoBox* box = notice(
                summary.text, summary.allGood ? NoticeKind::success : NoticeKind::warning, body);
            box->setObjectName(QStringLiteral("gradeSummary"));
            v->addWidget(box);
        }
        // Reached only with a filter set, since an unfiltered list is not empty here. The chips
        // above remain, so the user can pick another grade.
        if (shown.empty()) {
            auto* empty = new EmptyState(Glyph::filterAlt,
                                         filter == CustomerGrade::danger
                                             ? QStringLiteral("مفيش عميل خطر — الحمد لله")
                                             : QStringLiteral("مفيش عميل في الدرجة دي"),
                                         QStringLiteral("جرّب فلتر تاني من فوق."), nullptr, body);
            empty->setObjectName(QStringLiteral("scoresFilterEmpty"));
            v->addWidget(empty, 1);
        } else {
            auto* rows = new LongListRows<CustomerScoreEntry>(scoreRowLook());
            // The positions mean something only against this same list, so the two are handed over
            // together. The vector of positions is moved from here and must not be read
            // afterwards.
            rows->setRows(shared,
                          std::make_shared<const std::vector<std::uint32_t>>(std::move(shown)));
            auto* list = new LongListView(rows, QStringLiteral("scoresList"), body);
            AppScope* scope = &scope_;
            list->setOnActivate(
                [scope, list, rows](const LongListCell& cell, std::optional<QPoint>) {
                    // The cell's index counts the rows shown, not the full list, so the customer
                    // is looked up through rowAt.
                    openCustomerFile(*scope, list, rows->rowAt(cell.index).customer.id);
                });
            v->addWidget(list, 1);
        }
        // At most 760 wide, centred, and the list takes the height left.
        body->setMaximumWidth(Size::columnMaxWidth);
        auto* centred = new QHBoxLayout;
        centred->addWidget(body, 1);
        column->addLayout(centred, 1);
    }

  private:
    QWidget* chipsRow(const Entries& all, std::optional<CustomerGrade> filter, QWidget* parent) {
        auto* scroll = new QScrollArea(parent);
        scroll->setObjectName(QStringLiteral("gradeChips"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // The due list's strip: a thin bar under the chips for the mouse, and the wheel moves
        // the chips along.
        auto* row = new QWidget(scroll);
        setChipStripLook(scroll, row);
        scrollSidewaysWithWheel(scroll);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, Space::xs, 0, Space::xs);
        h->setSpacing(Space::s);
        AppScope* scope = &scope_;
        QPushButton* allChip = chip(
            QStringLiteral("الكل (") + countText(std::int64_t(all.size())) + QStringLiteral(")"),
            std::nullopt, !filter, std::nullopt, row);
        connect(allChip, &QPushButton::clicked, allChip,
                [scope] { gradeFilterProvider(*scope).set(std::nullopt); });
        h->addWidget(allChip);
        for (CustomerGrade g : {CustomerGrade::danger, CustomerGrade::risky, CustomerGrade::good,
                                CustomerGrade::excellent}) {
            // With 10 customers of whom 3 have no contracts, the first chip says 10 while the
            // grade chips add up to 7 at most.
            const auto count = std::count_if(all.begin(), all.end(), [g](const auto& e) {
                return isGraded(e) && e.score.grade == g;
            });
            QPushButton* c = chip(customerGradeLabel(g) + QStringLiteral(" (") +
                                      countText(std::int64_t(count)) + QStringLiteral(")"),
                                  gradeStyle(g).glyph, filter == g, g, row);
            connect(c, &QPushButton::clicked, c, [scope, g] {
                auto& f = gradeFilterProvider(*scope);
                // The filter is read at the moment of the click, so clicking the grade already
                // chosen clears it, and another grade replaces it. The explicit optional gives
                // both branches of the conditional a common type.
                f.set(f.get() == g ? std::nullopt : std::optional<CustomerGrade>(g));
            });
            h->addWidget(c);
        }
        h->addStretch(1);
        scroll->setWidget(row);
        // The chips stand whole above the bar.
        row->ensurePolished();
        // Measured after all the chips are in the row. The bar's height is included even while the
        // bar is hidden, so the strip keeps one height: a row of 40 and a bar of 8 always take 48.
        scroll->setFixedHeight(row->sizeHint().height() +
                               scroll->horizontalScrollBar()->sizeHint().height());
        return scroll;
    }

    // Kept as a reference, and the click handlers hold its address, so the scope must outlive this
    // view.
    AppScope& scope_;
    // The grading list, held for as long as this view shows it.
    std::shared_ptr<FutureProvider<CustomerScores>> scores_;
};

CustomerScoresScreen::CustomerScoresScreen(AppScope& scope, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("customerScoresScreen"));
    auto* outer = new QVBoxLayout(this);
    // No margins or spacing, so the app bar reaches the edges and the view, which alone has a
    // stretch, takes the height left under it.
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(buildGradientAppBar(QStringLiteral("تصنيف العملاء")));
    outer->addWidget(new CustomerScoresView(scope), 1);
}
