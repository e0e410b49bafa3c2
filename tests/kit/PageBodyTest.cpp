#include <gtest/gtest.h>

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "kit/LongList.h"
#include "kit/MoneyField.h"
#include "kit/Navigator.h"
#include "kit/SharedControls.h"
#include "kit/SharedViews.h"
#include "kit/TextLabel.h"
#include "sales/ui/InstallmentSaleWizard.h"
#include "sales/ui/SaleFormPieces.h"
#include "testkit/HomeShop.h"
#include "testkit/Screenshot.h"
#include "testkit/UiHost.h"
#include "testkit/Wait.h"
#include "testkit/Widgets.h"

namespace {

// Where a field stands in its window and how tall it is.
struct Place {
    int y = 0;
    int height = 0;
    bool operator==(const Place&) const = default;
};

Place placeOf(const QWidget* field) {
    return {field->mapTo(field->window(), QPoint()).y(), field->height()};
}

std::string described(const Place& place) {
    return "y " + std::to_string(place.y) + ", height " + std::to_string(place.height);
}

// Notes where each watched field stood every time it painted: what the user saw.
class PaintedPlaces : public QObject {
  public:
    void watch(const char* name, QWidget* field) {
        names_[field] = name;
        field->installEventFilter(this);
    }
    std::vector<std::pair<std::string, Place>> painted;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            if (auto it = names_.find(watched); it != names_.end())
                painted.emplace_back(it->second, placeOf(static_cast<QWidget*>(watched)));
        return false;
    }

  private:
    std::map<QObject*, std::string> names_;
};

// The fields of a form page: each must stand where it settles at every paint and right after
// a keystroke, before the next turn of the event loop lays anything out again.
struct FormFields {
    std::vector<std::pair<std::string, QWidget*>> fields;

    std::vector<Place> places() const {
        std::vector<Place> all;
        for (const auto& [name, field] : fields) all.push_back(placeOf(field));
        return all;
    }
    void expectAt(const std::vector<Place>& settled, const std::string& when) const {
        for (std::size_t i = 0; i < fields.size(); ++i)
            EXPECT_EQ(placeOf(fields[i].second), settled[i])
                << fields[i].first << " " << when << ": " << described(placeOf(fields[i].second))
                << " where it settles at " << described(settled[i]);
    }
};

// A form page of a sale's shape, in the kit's scrolling column: money fields (the first with a
// help line) over a note that changes as the first is typed in and a line that shows then,
// more fields under them than the window holds.
class FormPage : public ::testing::Test {
  protected:
    void SetUp() override {
        auto* page = new QWidget(host.window.get());
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        ScrollingColumn scrolling = buildScrollingColumn(Space::lNudge);
        auto* stack = new QWidget;
        auto* v = new QVBoxLayout(stack);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(Space::lNudge);
        v->addWidget(makeLabel(QStringLiteral("الجهاز إيه؟"), TextToken::heading,
                               QColor::fromRgb(AppColor::darkNavy)));
        cost = new MoneyField(
            {.label = QStringLiteral("اشتريته بكام من محل الجملة؟"),
             .helpText = QStringLiteral("السعر ده سر — مبيظهرش في أي ورقة بتديها للعميل"),
             .onChanged = [this](const QString& text) { typed(text); }});
        cost->setObjectName(QStringLiteral("costField"));
        auto* margin = new MoneyField({.label = QStringLiteral("عايز تكسب كام في الجهاز ده؟")});
        down = new MoneyField({.label = QStringLiteral("المقدم اللي دفعه العميل كام؟")});
        down->setObjectName(QStringLiteral("downField"));
        note = makeLabel(QStringLiteral("المقدم بيتخصم من السعر ومش بتتحسب عليه أي نسبة"),
                         TextToken::caption, QColor::fromRgb(AppColor::muted));
        line = makeLabel(QString(), TextToken::detailStrong, QColor::fromRgb(AppColor::darkNavy));
        line->hide();
        for (QWidget* w : std::initializer_list<QWidget*>{cost, margin, down, note, line})
            v->addWidget(w);
        for (int i = 0; i < 6; ++i)
            v->addWidget(new MoneyField({.label = QStringLiteral("حقل ") + QString::number(i)}));
        scrolling.column->addWidget(stack);
        scrolling.column->addStretch(1);
        layout->addWidget(scrolling.scroll);
        scroll = scrolling.scroll;
        page->resize(host.window->size());
        fields.fields = {{"cost field", cost},
                         {"cost input", cost->input()},
                         {"margin field", margin},
                         {"down field", down}};
        for (const auto& [name, field] : fields.fields) painter.watch(name.c_str(), field);
        // Shown as a screen shows a page it has just built: in one go, on a shown window.
        page->show();
        shownAt = fields.places();
    }
    void typed(const QString& text) {
        note->setText(QStringLiteral("الباقي عليه قبل النسبة: ") + text);
        line->setText(QStringLiteral("الفايدة دي = ") + text + QStringLiteral(" على الباقي"));
        line->setVisible(!text.isEmpty());
    }

    UiHost host;
    QScrollArea* scroll = nullptr;
    MoneyField* cost = nullptr;
    MoneyField* down = nullptr;
    QLabel* note = nullptr;
    QLabel* line = nullptr;
    FormFields fields;
    PaintedPlaces painter;
    std::vector<Place> shownAt;
};

TEST_F(FormPage, FieldsStandStillFromTheFirstShowThroughATypedDigit) {
    ASSERT_TRUE(waitUntil([&] { return !painter.painted.empty(); }));
    runPostedEvents();
    const std::vector<Place> settled = fields.places();
    // The page is taller than the window: it is the scroll area that gives it its height.
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0);
    // The page's first layout is the settled one: the cost field has its whole height.
    EXPECT_EQ(shownAt, settled);
    EXPECT_GE(cost->input()->height(), cost->input()->sizeHint().height());
    saveScreenshot(*host.window, QStringLiteral("kit_form_page_shown"));

    const auto paintedBefore = painter.painted.size();
    cost->input()->setFocus();
    typeText(cost->input(), QStringLiteral("1"));
    // The note grew and a line showed under the down field: nothing above them moves, not even
    // for the turn before the scroll area gives the page its new height.
    fields.expectAt(settled, "right after the keystroke");
    runPostedEvents();
    ASSERT_TRUE(line->isVisible());
    fields.expectAt(settled, "after the relayout");
    // The typed digit is painted, and every paint showed the fields where they settle.
    ASSERT_TRUE(waitUntil([&] { return painter.painted.size() > paintedBefore; }));
    for (const auto& [name, place] : painter.painted) {
        const auto it = std::find_if(fields.fields.begin(), fields.fields.end(),
                                     [&](const auto& f) { return f.first == name; });
        EXPECT_EQ(place, settled[it - fields.fields.begin()])
            << name << " painted at " << described(place);
    }
    saveScreenshot(*host.window, QStringLiteral("kit_form_page_typed"));
}

// The sale wizard's device step, the page where the fault was seen: its money fields keep
// their place from the step's first show through the first digits of the cost.
class WizardDeviceStep : public HomeShopFixture {};

TEST_F(WizardDeviceStep, MoneyFieldsStandStillWhileTheCostIsTyped) {
    signInTestUser(*scope, UserRole::manager);
    customer(QStringLiteral("سارة حسن"), QStringLiteral("01012345678"));
    host = std::make_unique<UiHost>();
    Navigator* navigator = fillWithNavigator(host->window.get());
    QPointer<InstallmentSaleWizard> wizard = new InstallmentSaleWizard(*scope);
    navigator->push(wizard);
    ASSERT_TRUE(waitUntil([&] {
        auto* rows = findShown<LongListView>(wizard, "customerPickRows");
        return rows && rows->rowCount() > 0;
    }));
    ASSERT_TRUE(clickListRow(findShown<LongListView>(wizard, "customerPickRows"), 0));
    ASSERT_TRUE(waitUntil([&] {
        auto* next = findShown<SaveButton>(wizard, "wizardNext");
        return next && next->isButtonEnabled() && findShown(wizard, "changeCustomer");
    }));
    findShown<SaveButton>(wizard, "wizardNext")->click();
    ASSERT_TRUE(waitUntil(
        [&] { return wizard->step() == 1 && findShown<MoneyField>(wizard, "downField"); }));
    runPostedEvents();
    auto* cost = findShown<MoneyField>(wizard, "costField");
    ASSERT_NE(cost, nullptr);
    FormFields fields{{{"cost field", cost},
                       {"cost input", cost->input()},
                       {"margin field", findShown<MoneyField>(wizard, "marginField")},
                       {"down field", findShown<MoneyField>(wizard, "downField")}}};
    const std::vector<Place> settled = fields.places();
    EXPECT_GE(cost->input()->height(), cost->input()->sizeHint().height());
    saveScreenshot(*host->window, QStringLiteral("kit_wizard_device_step"));
    cost->input()->setFocus();
    for (const QString& digit : {QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0")}) {
        typeText(cost->input(), digit);
        if (digit == QLatin1String("1"))
            saveScreenshot(*host->window, QStringLiteral("kit_wizard_device_step_keystroke"));
        fields.expectAt(settled, "right after the keystroke");
        runPostedEvents();
        fields.expectAt(settled, "after the relayout");
    }
    EXPECT_EQ(wizard->planInput().cost, 10000);
    saveScreenshot(*host->window, QStringLiteral("kit_wizard_device_step_typed"));
}

}  // namespace

// A page with a floating button: its scrolling area stops the button's room above its foot, so
// at first view and scrolled to the end its last line stands whole above that room.
TEST(FloatingButtonRoom, TheScrollingAreaStopsAboveTheButtonsRoom) {
    UiHost host;
    auto* page = new QWidget(host.window.get());
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    const ScrollingColumn list = buildScrollingColumn(Space::m);
    QWidget* last = nullptr;
    for (int i = 0; i < 30; ++i)
        list.column->addWidget(
            last = new MoneyField({.label = QStringLiteral("حقل ") + QString::number(i)}));
    list.column->addStretch(1);
    keepRoomUnderFloatingButton(list, Space::underFloatingButton);
    layout->addWidget(list.scroll);
    page->resize(host.window->size());
    page->show();
    runPostedEvents();
    const auto viewportFoot = [&] {
        return list.scroll->viewport()
            ->mapTo(page, QPoint(0, list.scroll->viewport()->height()))
            .y();
    };
    EXPECT_EQ(viewportFoot(), page->height() - Space::underFloatingButton);
    list.scroll->verticalScrollBar()->setValue(list.scroll->verticalScrollBar()->maximum());
    runPostedEvents();
    EXPECT_LE(last->mapTo(page, QPoint(0, last->height())).y(), viewportFoot());
}
