#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <functional>
#include <memory>

#include "data/DateTimeValues.h"
#include "documents/ReportFiles.h"
#include "kit/Navigator.h"
#include "kit/RouteOpeners.h"
#include "kit/SnackBar.h"
#include "kit/Theme.h"
#include "platform/ShareSheet.h"
#include "sales/DueReminder.h"
#include "sales/SalesProviders.h"
#include "sales/ui/CollectScreen.h"
#include "shell/BusyCounter.h"

#include "home/DataChanged.h"
#include "sales/ui/DueListScreen.h"
#include "shell/AppScope.h"
#include "testkit/AwaitTask.h"
#include "testkit/Dates.h"
#include "testkit/FakeDelivery.h"
#include "testkit/Fakes.h"
#include "testkit/FileCallFaults.h"
#include "testkit/PhotoFiles.h"
#include "testkit/ScopeFixture.h"
#include "testkit/Screenshot.h"
#include "testkit/ShopRows.h"
#include "testkit/SqlHelpers.h"
#include "testkit/UiHost.h"

namespace {

// A shop with open months around its today, 2025-04-22 12:00, a week before Cairo's spring
// clock change (the midnight of 2025-04-25 does not exist there).
class DueListScreenTest : public ScopeFixture {
  protected:
    void SetUp() override { Platform::setClock(clock); }
    void TearDown() override {
        host.reset();
        scope.reset();
        runPostedEvents();
        ScopeFixture::TearDown();
    }

    QDateTime todayAt() const { return day(2025, 4, 22); }

    // One active contract of its own customer with one open month due in `inDays` days.
    std::int64_t monthDueIn(int inDays, const QString& name, std::int64_t amount = 100000,
                            std::optional<int> promiseInDays = std::nullopt,
                            ContractStatusKind status = ContractStatusKind::active) {
        const QDateTime due = todayAt().date().addDays(inDays).startOfDay();
        const QDateTime today = todayAt();
        return run([=](Db& db) {
            CustomersCompanion c;
            c.name = name;
            c.phone1 = QStringLiteral("0100000000") + QString::number(std::abs(inDays) % 10);
            const auto customer = db.insert(schema::customers(), columnValues(c));
            auto contract = testContractCompanion(customer, 1, amount);
            contract.status = status;
            const auto id = insertTestContract(db, contract);
            const auto row = insertTestInstallment(db, id, 1, due, amount);
            if (promiseInDays)
                db.execute(
                    QStringLiteral("UPDATE installment_rows SET promised_at = ? WHERE id = ?"),
                    {unixSecondsOf(today.date().addDays(*promiseInDays).startOfDay()), row});
            return id;
        });
    }

    // n contracts of one customer, each with one open month of 1,000 pounds due today or up to
    // 59 days ago.
    void monthsDueOfOneCustomer(int n) {
        run([&](Db& db) {
            db.transaction([&] {
                const auto customer = insertTestCustomer(db, QStringLiteral("كتير"));
                for (int i = 0; i < n; ++i) {
                    const auto id =
                        insertTestContract(db, testContractCompanion(customer, 1, 100000));
                    insertTestInstallment(db, id, 1,
                                          todayAt().date().addDays(-(i % 60)).startOfDay(), 100000);
                }
            });
        });
    }

    DueListView* open() {
        host.emplace();
        navigator = fillWithNavigator(host->window.get());
        openInstallments(*scope, navigator);
        EXPECT_TRUE(waitUntil([&] { return findShown<DueListView>(navigator, "dueListView"); }));
        DueListView* view = findShown<DueListView>(navigator, "dueListView");
        EXPECT_TRUE(waitUntil([&] { return findShown(view, "dueFilterBar") != nullptr; }));
        return view;
    }

    CountFilterChip* chip(DueFilter f) {
        return findShown<CountFilterChip>(
            navigator, QStringLiteral("dueFilterChip_") + QString::number(static_cast<int>(f)));
    }
    void select(DueFilter f) {
        CountFilterChip* c = chip(f);
        ASSERT_NE(c, nullptr);
        QTest::mouseClick(c, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return chip(f) && chip(f)->isSelected(); }));
    }
    DueRowsList* list() { return findShown<DueRowsList>(navigator, "dueRowsList"); }
    QStringList shownNames() {
        QStringList out;
        if (DueRowsList* l = list())
            for (int i = 0; i < l->rowCount(); ++i) out << l->rowAt(i).customer.name;
        return out;
    }
    QString headerText() {
        auto* label = findShown<QLabel>(navigator, "dueListHeader");
        return label ? label->text() : QString();
    }

    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(todayAt().addSecs(12 * 3600));
    DeliveryFakes fakes;
    std::optional<UiHost> host;
    Navigator* navigator = nullptr;
};

}  // namespace

TEST_F(DueListScreenTest, EachChipCountsTheRowsItShows) {
    monthDueIn(-40, QStringLiteral("أربعين"));
    monthDueIn(-31, QStringLiteral("واحد وتلاتين"));
    monthDueIn(-30, QStringLiteral("تلاتين"), 100000, -2);
    monthDueIn(-1, QStringLiteral("امبارح"));
    monthDueIn(0, QStringLiteral("النهاردة"), 50050);
    monthDueIn(3, QStringLiteral("بعد التغيير"));  // past the clock change
    monthDueIn(7, QStringLiteral("بعد أسبوع"));
    monthDueIn(8, QStringLiteral("بعد تمانية"));  // beyond the list
    monthDueIn(-5, QStringLiteral("عقد ملغي"), 100000, std::nullopt, ContractStatusKind::cancelled);
    open();
    // The promised rows come by a query of their own.
    ASSERT_TRUE(waitUntil([&] { return chip(DueFilter::promised)->count() == 1; }));

    struct Expect {
        DueFilter filter;
        QStringList names;
    };
    const Expect expected[] = {
        {DueFilter::late30Plus, {QStringLiteral("أربعين"), QStringLiteral("واحد وتلاتين")}},
        {DueFilter::late1To30, {QStringLiteral("تلاتين"), QStringLiteral("امبارح")}},
        {DueFilter::today, {QStringLiteral("النهاردة")}},
        {DueFilter::promised, {QStringLiteral("تلاتين")}},
        {DueFilter::thisWeek, {QStringLiteral("بعد التغيير"), QStringLiteral("بعد أسبوع")}},
        {DueFilter::all,
         {QStringLiteral("أربعين"), QStringLiteral("واحد وتلاتين"), QStringLiteral("تلاتين"),
          QStringLiteral("امبارح"), QStringLiteral("النهاردة"), QStringLiteral("بعد التغيير"),
          QStringLiteral("بعد أسبوع")}},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(dueFilterLabel(e.filter).toStdString());
        select(e.filter);
        EXPECT_EQ(shownNames(), e.names);
        EXPECT_EQ(chip(e.filter)->count(), e.names.size());
    }
    // A chip chosen at the far end of a scrolled chip bar stays in view. The bar is read once
    // the view has settled: a bar not yet laid out at its width has another far end, and on a
    // busy machine its layout takes more than one turn of the event loop to reach its range.
    runPostedEvents();
    EXPECT_TRUE(waitForAnimations(host->window.get()));
    QScrollBar* scroll = nullptr;
    const bool scrolls = waitUntil([&] {
        auto* bar = findShown<QScrollArea>(navigator, "dueFilterBar");
        scroll = bar ? bar->horizontalScrollBar() : nullptr;
        return scroll && scroll->maximum() > 0;
    });
    ASSERT_NE(scroll, nullptr);
    ASSERT_TRUE(scrolls) << "the chips fit the window: nothing to scroll";
    const int start = scroll->value();
    scroll->setValue(scroll->maximum());
    const int far = scroll->value();
    select(DueFilter::thisWeek);
    // The chip bar is built again with the view: look it up each time, never keep the old one.
    EXPECT_TRUE(waitUntil([&] {
        auto* shown = findShown<QScrollArea>(navigator, "dueFilterBar");
        return shown && shown->horizontalScrollBar()->value() == far;
    }));
    select(DueFilter::all);
    findShown<QScrollArea>(navigator, "dueFilterBar")->horizontalScrollBar()->setValue(start);

    // 6 × 1,000 and 500.50: whole pounds in the header.
    EXPECT_EQ(headerText(), QStringLiteral("7 قسط • إجمالي 6,501\u00A0ج"));
    EXPECT_EQ(chip(DueFilter::late30Plus)->accent(), QColor::fromRgb(AppColor::errorRed));
    EXPECT_EQ(chip(DueFilter::today)->accent(), QColor::fromRgb(AppColor::darkNavy));

    waitForAnimations(host->window.get());
    const QString shot = saveScreenshot(*host->window, QStringLiteral("due-list"));
    EXPECT_FALSE(shot.isEmpty());
}

TEST_F(DueListScreenTest, WithNoRowsEveryChipShowsZeroAndTheEmptyTexts) {
    open();
    for (DueFilter f : allDueFilters) EXPECT_EQ(chip(f)->count(), 0);
    EXPECT_EQ(chip(DueFilter::late1To30)->accent(), QColor::fromRgb(AppColor::darkNavy));
    EXPECT_EQ(findShown<QWidget>(navigator, "dueListExportButton"), nullptr);
    EXPECT_EQ(headerText(), QString());
    const auto labelsOfEmpty = [&] {
        QStringList out;
        if (QWidget* empty = findShown(navigator, "dueListEmpty"))
            for (QLabel* l : empty->findChildren<QLabel*>())
                if (!l->text().isEmpty()) out << l->text();
        return out;
    };
    EXPECT_TRUE(labelsOfEmpty().contains(QStringLiteral("مفيش أقساط مستحقة")));
    select(DueFilter::promised);
    EXPECT_TRUE(labelsOfEmpty().contains(QStringLiteral("مفيش حاجة في «وعدوا يدفعوا»")));
    EXPECT_TRUE(labelsOfEmpty().contains(
        QStringLiteral("الوعد بيتكتب من بطاقة القسط أو من شاشة الاستلام — تحت الملاحظة.")));
    select(DueFilter::today);
    EXPECT_TRUE(labelsOfEmpty().contains(QStringLiteral("مفيش حاجة في «النهاردة»")));
    EXPECT_TRUE(labelsOfEmpty().contains(QStringLiteral("جرّب فلتر تاني من فوق.")));
}

TEST_F(DueListScreenTest, CollectOpensTheContractAndAPaidMonthLeavesTheList) {
    const auto paid = monthDueIn(-2, QStringLiteral("هيدفع"));
    monthDueIn(-1, QStringLiteral("لسه"));
    open();
    ASSERT_TRUE(waitUntil([&] { return list() && list()->shownRows(); }));
    EXPECT_EQ(list()->textsOf(0).last(), QStringLiteral("استلم"));
    ASSERT_TRUE(clickListRow(list(), 0, list()->collectButtonRect(0).center()));
    ASSERT_EQ(navigator->depth(), 2);
    auto* collect = dynamic_cast<CollectScreen*>(navigator->topPage());
    ASSERT_NE(collect, nullptr);
    EXPECT_EQ(collect->chosenContract(), paid);

    run([&](Db& db) {
        db.execute(
            QStringLiteral("UPDATE installment_rows SET amount_paid = amount_due, settled = 1 "
                           "WHERE contract_id = ?"),
            {paid});
    });
    bumpDataRevision(*scope);
    navigator->pop();
    EXPECT_TRUE(waitUntil([&] { return shownNames() == QStringList{QStringLiteral("لسه")}; }));
}

// A long list paints the rows in view only, and the rows it scrolls to.
TEST_F(DueListScreenTest, BuildsOnlyTheRowsInView) {
    monthsDueOfOneCustomer(1500);
    open();
    ASSERT_TRUE(waitUntil([&] { return list() && list()->shownRows(); }));
    EXPECT_EQ(list()->rowCount(), 1500);
    // Painted, not built: no widget stands for a row.
    EXPECT_TRUE(list()->viewport()->findChildren<QWidget*>().isEmpty());
    const auto first = *list()->shownRows();
    EXPECT_LT(first.second - first.first + 1, 20);
    list()->scrollToRow(1499);
    const auto last = *list()->shownRows();
    EXPECT_LT(last.second - last.first + 1, 20);
    EXPECT_EQ(last.second, 1499);
    EXPECT_EQ(chip(DueFilter::late30Plus)->count() + chip(DueFilter::late1To30)->count() +
                  chip(DueFilter::today)->count(),
              1500);
}

// The header's count is grouped as its total is, as every count of the screens.
TEST_F(DueListScreenTest, TheHeadersCountIsGroupedAsItsTotal) {
    monthsDueOfOneCustomer(1203);
    open();
    ASSERT_TRUE(waitUntil([&] { return list() && list()->rowCount() == 1203; }));
    EXPECT_TRUE(waitUntil([&] {
        return headerText() == QStringLiteral("1,203 قسط • إجمالي 1,203,000\u00a0ج");
    })) << qPrintable(headerText());
    saveScreenshot(*host->window, QStringLiteral("due_list_grouped_counts"));
}

// A refresh builds the list again where it was scrolled to while the rows above stay; once a
// row above is gone it starts at the top.
TEST_F(DueListScreenTest, ARefreshKeepsTheListWhereItWasOverTheSameRows) {
    for (int i = 0; i < 120; ++i) monthDueIn(-(i % 50), QStringLiteral("صف ") + QString::number(i));
    open();
    ASSERT_TRUE(waitUntil([&] { return list() && list()->rowCount() == 120; }));
    list()->scrollToRow(60);
    const int first = list()->shownRows()->first;
    ASSERT_GT(first, 50);
    // Pays the contract's month and waits for the list built with the new rows.
    const auto paid = [&](std::int64_t contract, int rowsLeft) {
        run([&](Db& db) {
            db.execute(QStringLiteral("UPDATE installment_rows SET amount_paid = amount_due, "
                                      "settled = 1 WHERE contract_id = ?"),
                       {contract});
        });
        bumpDataRevision(*scope);
        return waitUntil(
            [&] { return list() && list()->rowCount() == rowsLeft && list()->shownRows(); });
    };

    // The last row paid: every row above the shown ones stays.
    ASSERT_TRUE(paid(list()->rowAt(119).contract.id, 119));
    EXPECT_EQ(list()->shownRows()->first, first);

    // The first row paid: back to the top.
    ASSERT_TRUE(paid(list()->rowAt(0).contract.id, 118));
    EXPECT_EQ(list()->shownRows()->first, 0);
}

TEST_F(DueListScreenTest, CsvExportWritesTheShownRowsIntoTheReportsFolder) {
    monthDueIn(-1, QStringLiteral("امبارح"), 125050);
    monthDueIn(0, QStringLiteral("النهاردة"));
    DueListView* view = open();
    select(DueFilter::late1To30);
    auto* exportButton = findShown<QToolButton>(navigator, "dueListExportButton");
    ASSERT_NE(exportButton, nullptr);
    EXPECT_EQ(exportButton->toolTip(), QStringLiteral("صدّر القايمة"));
    QAction* csv = exportButton->menu()->findChild<QAction*>(QStringLiteral("exportCsv"));
    ASSERT_NE(csv, nullptr);
    EXPECT_EQ(csv->text(), QStringLiteral("ملف إكسل (CSV)"));
    csv->trigger();
    const QString path = folders.documents() + QLatin1Char('/') + reportsFolderName() +
                         QStringLiteral("/الأقساط-المستحقة-2025-04-22.csv");
    ASSERT_TRUE(waitUntil([&] { return !fakes.revealer->revealed.isEmpty(); }));
    EXPECT_EQ(fakes.revealer->revealed, QStringList{path});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QString text = QString::fromUtf8(bytes);
    EXPECT_TRUE(text.contains(QStringLiteral("الأقساط المستحقة — متأخر,2025-04-22\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("امبارح,01000000001,تلاجة,2025-04-21,1,1250.50\r\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("النهاردة,")));
    EXPECT_EQ(shownSnackText(view),
              QStringLiteral("الملف اتحفظ والمجلد اتفتح — دوس عليه مرتين يفتح بإكسل."));
}

TEST_F(DueListScreenTest, AFailedCsvExportShowsTheRedMessage) {
    monthDueIn(-1, QStringLiteral("امبارح"));
    DueListView* view = open();
    QFile blocker(folders.documents() + QLatin1Char('/') + reportsFolderName());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto* exportButton = findShown<QToolButton>(navigator, "dueListExportButton");
    ASSERT_NE(exportButton, nullptr);
    exportButton->menu()->findChild<QAction*>(QStringLiteral("exportCsv"))->trigger();
    ASSERT_TRUE(waitUntil([&] { return !shownSnackText(view).isEmpty(); }));
    EXPECT_EQ(shownSnackText(view),
              QStringLiteral("مقدرناش نصدّر القايمة: ") +
                  saveFailureSentence(std::make_error_code(std::errc::not_a_directory)));
    EXPECT_EQ(SnackBar::current(view)->background(), QColor::fromRgb(AppColor::errorRed));
}

// A disk that refuses the file's bytes (full) or the file itself (a folder that may not be
// written) fails the save with the sentence of its cause, and leaves no file in the folder: no
// empty file under the name, nothing written aside, an older file of the name as it was.
TEST_F(DueListScreenTest, ACsvExportTheDiskRefusesSaysWhyAndLeavesNoFile) {
    monthDueIn(-1, QStringLiteral("امبارح"));
    DueListView* view = open();
    const QString folder = folders.documents() + QLatin1Char('/') + reportsFolderName();
    const QString path = folder + QStringLiteral("/الأقساط-المستحقة-2025-04-22.csv");
    for (const RefusingDisk& c : refusingDisks)
        for (const bool olderFile : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (olderFile ? ", over an older file" : ""));
            QDir(folder).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(folder));
            if (olderFile) {
                QFile older(path);
                ASSERT_TRUE(older.open(QIODevice::WriteOnly));
                older.write("older");
            }
            {
                FileCallFaults fault(c.fault, folder, FileCallFaults::Reach::everyFile);
                auto* exportButton = findShown<QToolButton>(navigator, "dueListExportButton");
                ASSERT_NE(exportButton, nullptr);
                exportButton->menu()->findChild<QAction*>(QStringLiteral("exportCsv"))->trigger();
                ASSERT_TRUE(waitUntil([&] {
                    return SnackBar::current(view) && !SnackBar::current(view)->showsProgress();
                }));
            }
            EXPECT_EQ(shownSnackText(view), QStringLiteral("مقدرناش نصدّر القايمة: ") +
                                                saveFailureSentence(std::make_error_code(c.cause)));
            EXPECT_EQ(SnackBar::current(view)->background(), QColor::fromRgb(AppColor::errorRed));
            const QStringList left = folderEntries(folder);
            if (olderFile) {
                EXPECT_EQ(left, QStringList{QFileInfo(path).fileName()});
                EXPECT_EQ(fileBytes(path), QByteArray("older"));
            } else {
                EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
            }
            SnackBar::current(view)->dismiss();
            ASSERT_TRUE(waitUntil([&] { return SnackBar::current(view) == nullptr; }));
        }
}

TEST_F(DueListScreenTest, PdfShareHandsTheListOverAsOneFile) {
    monthDueIn(-1, QStringLiteral("امبارح"));
    open();
    auto* exportButton = findShown<QToolButton>(navigator, "dueListExportButton");
    ASSERT_NE(exportButton, nullptr);
    QAction* pdf = exportButton->menu()->findChild<QAction*>(QStringLiteral("exportPdf"));
    EXPECT_EQ(pdf->text(), QStringLiteral("ابعتها PDF"));
    pdf->trigger();
    ASSERT_TRUE(waitUntil([&] { return !fakes.shareSheet->shared.isEmpty(); }, 30000));
    EXPECT_EQ(fakes.shareSheet->shared.first().fileName, QStringLiteral("الأقساط-المستحقة.pdf"));
    EXPECT_TRUE(fakes.shareSheet->shared.first().bytes.startsWith("%PDF"));
    // The user is told where it went: the folder opened, or its name when it did not.
    ASSERT_TRUE(waitUntil([&] { return !shownSnackText(navigator).isEmpty(); }));
    EXPECT_EQ(shownSnackText(navigator),
              QStringLiteral("القايمة اتحفظت PDF والمجلد اتفتح، ومكان الملف اتنسخ."));
    EXPECT_EQ(SnackBar::current(navigator)->background(), QColor::fromRgb(AppColor::successGreen));
    saveScreenshot(*navigator->window(), QStringLiteral("due_list_pdf_saved"));
    fakes.shareSheet->shows = false;
    // The list may have been built again meanwhile: its button is looked up anew.
    exportButton = findShown<QToolButton>(navigator, "dueListExportButton");
    ASSERT_NE(exportButton, nullptr);
    exportButton->menu()->findChild<QAction*>(QStringLiteral("exportPdf"))->trigger();
    ASSERT_TRUE(waitUntil([&] { return fakes.shareSheet->shared.size() == 2; }, 30000));
    ASSERT_TRUE(
        waitUntil([&] { return shownSnackText(navigator).contains(QStringLiteral("في مجلد")); }));
    EXPECT_EQ(
        shownSnackText(navigator),
        QStringLiteral("القايمة اتحفظت PDF في مجلد «بيلومار-تقارير» في المستندات، ومكان الملف "
                       "اتنسخ."));
}

// At 720 pixels the chips are wider than the window: the wheel carries the strip along until the
// last chip shows whole, the page itself staying where it is.
TEST_F(DueListScreenTest, TheWheelCarriesTheChipStripToItsLastChip) {
    monthDueIn(-1, QStringLiteral("امبارح"));
    open();
    // The strip is looked up at every step: a reload may build the list again meanwhile.
    const QString lastName =
        QStringLiteral("dueFilterChip_") + QString::number(static_cast<int>(allDueFilters.back()));
    const auto bar = [&] { return findShown<QScrollArea>(navigator, "dueFilterBar"); };
    const auto lastShowsWhole = [&] {
        QScrollArea* strip = bar();
        QWidget* last = strip ? strip->widget()->findChild<QWidget*>(lastName) : nullptr;
        if (!last) return false;
        const QRect inView(last->mapTo(strip->viewport(), QPoint(0, 0)), last->size());
        return strip->viewport()->rect().contains(inView);
    };
    ASSERT_TRUE(waitUntil([&] { return bar() && bar()->horizontalScrollBar()->maximum() > 0; }));
    ASSERT_FALSE(lastShowsWhole());
    const auto turnDown = [&] {
        QScrollArea* strip = bar();
        if (!strip) return;
        const QPointF at(strip->viewport()->rect().center());
        QWheelEvent wheel(at, strip->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(strip->viewport(), &wheel);
    };
    const int before = bar()->horizontalScrollBar()->value();
    turnDown();
    EXPECT_NE(bar()->horizontalScrollBar()->value(), before);
    EXPECT_TRUE(waitUntil([&] {
        turnDown();
        return lastShowsWhole();
    }));
    saveScreenshot(*navigator->window(), QStringLiteral("due_list_chips_scrolled"));
}

// The export button is its share icon alone, no arrow beside it; its menu is in the program's
// font even where the desktop gives menus a font of their own.
TEST_F(DueListScreenTest, TheExportButtonAndMenuTakeTheProgramsLook) {
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")), "QMenu");
    monthDueIn(-1, QStringLiteral("امبارح"));
    open();
    auto* exportButton = findShown<QToolButton>(navigator, "dueListExportButton");
    ASSERT_NE(exportButton, nullptr);
    const InkColumns ink = inkColumns(*exportButton);
    EXPECT_LE(ink.last - ink.first, IconSize::xl + 2) << ink.first << ".." << ink.last;
    QMenu* menu = exportButton->menu();
    menu->ensurePolished();
    EXPECT_EQ(menu->font().family(), appFontFamily());
    QApplication::setFont(QApplication::font());
}

// Each item's icon stands inside the item's padding at its reading start, as its text stands
// inside it at the other end: drawn against the item's outer edge, the icon touched the menu's
// edge and was cut there.
TEST_F(DueListScreenTest, TheExportMenuIconsStandInsideTheItemsPadding) {
    monthDueIn(-1, QStringLiteral("امبارح"));
    open();
    auto* exportButton = findShown<QToolButton>(navigator, "dueListExportButton");
    ASSERT_NE(exportButton, nullptr);
    QMenu* menu = exportButton->menu();
    menu->setLayoutDirection(Qt::RightToLeft);  // as it opens under a right-to-left button
    menu->ensurePolished();
    menu->adjustSize();
    QAction* pdf = menu->findChild<QAction*>(QStringLiteral("exportPdf"));
    ASSERT_NE(pdf, nullptr);
    const QRect item = menu->actionGeometry(pdf);
    const QImage image = menu->grab().toImage();
    // The PDF item's red icon: the columns it inks.
    int first = image.width();
    int last = -1;
    for (int y = item.top(); y <= item.bottom(); ++y)
        for (int x = item.left(); x <= item.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 150 && c.green() < 120 && c.blue() < 120) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    ASSERT_GE(last, 0);
    EXPECT_GE(item.right() - last, Space::xlNudge - 2)
        << first << ".." << last << " in " << item.width();
    EXPECT_GT(first, item.center().x());
    saveScreenshot(*menu, QStringLiteral("due_list_export_menu_items"));
}

// The export button stands at the window's left end: its menu opens under it inside the window
// (Qt lays a right-to-left button's menu out toward the left, past the window's edge), right to
// left and in the program's font.
TEST_F(DueListScreenTest, TheExportMenuOpensInsideTheWindowRightToLeft) {
    monthDueIn(-1, QStringLiteral("امبارح"));
    open();
    QWidget* window = navigator->window();
    // Room on the screen left of the window, where the menu went before.
    const QRect screen = window->screen()->availableGeometry();
    window->move(screen.right() - window->frameGeometry().width() + 1, screen.top());
    ASSERT_TRUE(waitUntil([&] { return window->geometry().left() > screen.left() + 40; }));
    auto* exportButton = findShown<QToolButton>(navigator, "dueListExportButton");
    ASSERT_NE(exportButton, nullptr);
    QMenu* menu = exportButton->menu();
    ASSERT_NE(menu, nullptr);
    QRect opened;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    QString family;
    // The menu runs a loop of its own while it shows: once it has been shown (and placed, on the
    // same show) it is read, pictured and closed from the next turn, whether or not it still
    // shows then.
    class ShowReader final : public QObject {
      public:
        explicit ShowReader(std::function<void()> read) : read_(std::move(read)) {}
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Show) QTimer::singleShot(0, watched, read_);
            return false;
        }

      private:
        std::function<void()> read_;
    };
    // Gone at the end of the test, and with it from the menu's filters. The picture may run
    // posted work in which a reload of the list takes the button and its menu away: the menu is
    // looked up again before it is closed.
    const QPointer<QMenu> shownMenu(menu);
    const auto reader = std::make_unique<ShowReader>([&] {
        if (!opened.isNull()) return;
        opened = menu->geometry();
        direction = menu->layoutDirection();
        family = QFontInfo(menu->font()).family();
        saveScreenshot(*window, QStringLiteral("due_list_export_menu"));
        if (shownMenu) shownMenu->close();
    });
    menu->installEventFilter(reader.get());
    // Opened as the button's press opens it (its menu shows at once), from the event loop.
    QMetaObject::invokeMethod(exportButton, &QToolButton::showMenu, Qt::QueuedConnection);
    ASSERT_TRUE(waitUntil([&] { return !opened.isNull(); }));
    const QRect inside(window->mapToGlobal(QPoint()), window->size());
    EXPECT_TRUE(inside.contains(opened)) << opened.x() << "," << opened.y() << " " << opened.width()
                                         << " in " << inside.x() << "," << inside.y();
    // Looked up again: a reload may have built the list anew meanwhile, its button in place.
    exportButton = findShown<QToolButton>(navigator, "dueListExportButton");
    ASSERT_NE(exportButton, nullptr);
    const QRect button(exportButton->mapToGlobal(QPoint()), exportButton->size());
    EXPECT_GE(opened.top(), button.bottom());
    EXPECT_EQ(direction, Qt::RightToLeft);
    EXPECT_EQ(family, appFontFamily());
}

TEST_F(DueListScreenTest, AFailedQueryShowsTheFriendlyTextNeverTheRawError) {
    monthDueIn(-1, QStringLiteral("امبارح"));
    open();
    run([](Db& db) {
        db.execute(QStringLiteral("ALTER TABLE installment_rows RENAME TO installment_rows_gone"));
    });
    bumpDataRevision(*scope);
    ASSERT_TRUE(waitUntil([&] { return findShown(navigator, "dueListError") != nullptr; }));
    QStringList texts;
    for (QLabel* l : findShown(navigator, "dueListError")->findChildren<QLabel*>())
        texts << l->text();
    EXPECT_FALSE(texts.join(QLatin1Char(' ')).contains(QStringLiteral("installment_rows")))
        << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(findShown(navigator, "dueFilterBar"), nullptr);
}

namespace {

// Records the busy counter at the moment the PDF is handed over.
class CounterReadingShareSheet final : public ShareSheet {
  public:
    SharedFile share(const QString& folder, const QString& file, const QByteArray&) override {
        counterDuringShare = busyCounter();
        return SharedFile{folder + QLatin1Char('/') + file, true};
    }
    void shareFile(const QString&, const QString&, const QString&) override {}
    int counterDuringShare = -1;
};

}  // namespace

TEST_F(DueListScreenTest, ThePdfIsHandedOverWithTheBusyCounterRaisedAndLoweredAfter) {
    monthDueIn(-1, QStringLiteral("امبارح"));
    auto sheet = std::make_shared<CounterReadingShareSheet>();
    Platform::setShareSheet(sheet);
    DueListView* view = open();
    const int before = busyCounter();
    auto task = view->sharePdf();
    ASSERT_TRUE(waitUntil([&] { return sheet->counterDuringShare >= 0; }, 30000));
    EXPECT_GT(sheet->counterDuringShare, before);
    EXPECT_TRUE(waitUntil([&] { return busyCounter() == before; }));
}

namespace {

// Records what the snack bar of the window says at the moment the PDF is handed over.
class SnackReadingShareSheet final : public ShareSheet {
  public:
    explicit SnackReadingShareSheet(QWidget* window) : window_(window) {}
    SharedFile share(const QString& folder, const QString& file, const QByteArray&) override {
        const SnackBar* bar = SnackBar::current(window_);
        snackDuringShare = bar ? bar->text() : QStringLiteral("(none)");
        barDuringShare = bar && bar->showsProgress();
        return SharedFile{folder + QLatin1Char('/') + file, true};
    }
    void shareFile(const QString&, const QString&, const QString&) override {}
    QString snackDuringShare;
    bool barDuringShare = false;

  private:
    QPointer<QWidget> window_;
};

}  // namespace

// From the press, before anything is read or laid out, a snack bar with a bar of progress says
// the PDF is being made; it stays until the file is handed over and the saved message takes
// its place.
TEST_F(DueListScreenTest, WhileThePdfIsWrittenItsProgressShowsFromThePress) {
    monthDueIn(-1, QStringLiteral("امبارح"));
    DueListView* view = open();
    auto sheet = std::make_shared<SnackReadingShareSheet>(view->window());
    Platform::setShareSheet(sheet);
    auto task = view->sharePdf();
    const SnackBar* atPress = SnackBar::current(view);
    ASSERT_NE(atPress, nullptr);
    EXPECT_TRUE(atPress->showsProgress());
    EXPECT_EQ(atPress->text(), QStringLiteral("بنجهّز ملف الـ PDF…"));
    auto* bar = atPress->findChild<QWidget*>(QStringLiteral("snackBarProgress"));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    ASSERT_TRUE(waitUntil([&] { return !sheet->snackDuringShare.isEmpty(); }, 30000));
    EXPECT_EQ(sheet->snackDuringShare, QStringLiteral("بنقفل الملف…"));
    EXPECT_TRUE(sheet->barDuringShare);
    ASSERT_TRUE(waitUntil([&] {
        const SnackBar* shown = SnackBar::current(view);
        return shown && shown->text().startsWith(QStringLiteral("القايمة اتحفظت")) &&
               !shown->showsProgress();
    }));
}

// The reminder of tomorrow's installments has nothing to show here: it ends at once and never
// fails, even over a file whose months cannot be read.
TEST_F(DueListScreenTest, TheReminderCheckEndsAtOnceAndLeavesNoTrace) {
    run([](Db& db) {
        db.execute(QStringLiteral("ALTER TABLE installment_rows RENAME TO installment_rows_gone"));
    });
    EXPECT_FALSE(awaitTask(notificationsSupported()));
    auto check = checkTomorrowDueReminder(scope->database());
    EXPECT_TRUE(check.isReady());
    awaitTask(std::move(check));
    const std::int64_t revision = scope->dataRevision().get();
    makeDataChangedCallback (*scope)();
    EXPECT_EQ(scope->dataRevision().get(), revision + 1);
}

// The due and promised months are held while the list is open and let go with its page: a
// closed list holds no rows, and the next open reads them again.
TEST_F(DueListScreenTest, AClosedListLetsGoOfItsRowsAndTheNextOpenReadsThemAgain) {
    monthDueIn(-3, QStringLiteral("قديم"));
    host.emplace();
    navigator = fillWithNavigator(host->window.get());
    navigator->push(new QWidget);  // the home under the list
    openInstallments(*scope, navigator);
    ASSERT_TRUE(waitUntil([&] { return list() && list()->shownRows(); }));
    EXPECT_TRUE(scope->provider<DueListRowsProviderTag>().alive());
    EXPECT_TRUE(scope->provider<PromisedRowsProviderTag>().alive());

    navigator->pop();
    EXPECT_TRUE(waitUntil([&] {
        // Outside a running event loop, deleteLater needs its events sent.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !scope->provider<DueListRowsProviderTag>().alive() &&
               !scope->provider<PromisedRowsProviderTag>().alive();
    }));

    monthDueIn(-1, QStringLiteral("جديد"));  // no raise of the revision: only a new read sees it
    openInstallments(*scope, navigator);
    EXPECT_TRUE(waitUntil([&] {
        return shownNames() == QStringList{QStringLiteral("قديم"), QStringLiteral("جديد")};
    }));
}
