// Renders every shared view and control in its main states, right to left with the bundled
// fonts, into PNG files under the build folder's screenshots directory for a human look.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "kit/Actions.h"
#include "kit/Dialogs.h"
#include "kit/GradientAppBar.h"
#include "kit/Icons.h"
#include "kit/MoneyField.h"
#include "kit/MonthsPicker.h"
#include "kit/PinPad.h"
#include "kit/SharedControls.h"
#include "kit/SharedViews.h"
#include "kit/SnackBar.h"
#include "sales/ui/AmountChoiceCard.h"
#include "sales/ui/InstallmentTile.h"
#include "sales/ui/PaymentMethodPicker.h"
#include "testkit/Dates.h"
#include "testkit/Screenshot.h"
#include "testkit/UiHost.h"

namespace {

// Each test builds its screen in one host window in a fixed order: page() sets the colour and the
// column, add() fills it, and shoot() saves the picture. gtest makes a new fixture object for each
// test, so no widget or layout carries over from one picture to the next.
class GalleryTest : public ::testing::Test {
  protected:
    UiHost host;
    // Null until page() runs, so add() and shoot() must not be called before it.
    QVBoxLayout* column = nullptr;

    // A page of the program's width on the page colour, dark when asked.
    QWidget* page(bool dark = false, int height = 1024) {
        // To be called once per test. A QWidget holds one layout, so Qt would refuse a second
        // column and the widgets added after that would not land in the window.
        QWidget* w = host.window.get();
        w->resize(720, height);
        // Makes Qt fill the widget from the palette's Window role, which is set just below; the
        // page colour depends on the two together.
        w->setAutoFillBackground(true);
        QPalette p = w->palette();
        p.setColor(QPalette::Window,
                   dark ? QColor::fromRgb(AppColor::darkNavy) : QColor::fromRgb(AppColor::page));
        w->setPalette(p);
        column = new QVBoxLayout(w);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(14);
        return w;
    }
    // The layout makes the host window the widget's parent, so the widgets passed in with a bare
    // new are deleted with the window.
    void add(QWidget* widget) { column->addWidget(widget); }
    // Puts items side by side in a holder that has no parent until it is given to add(). The
    // closing stretch takes the spare width, so the items stay together at the leading edge
    // instead of spreading over the page.
    QWidget* row(std::initializer_list<QWidget*> items, int spacing = 10) {
        auto* r = new QWidget();
        auto* l = new QHBoxLayout(r);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(spacing);
        for (QWidget* i : items) l->addWidget(i);
        l->addStretch(1);
        return r;
    }
    void shoot(const char* name) {
        // The stretch takes the height left below the last widget, so the widgets are not pulled
        // apart to fill the page. It goes in here, so a widget added after shoot() would sit below
        // the gap.
        column->addStretch(1);
        host.window->show();
        waitForAnimations(host.window.get());  // the entrances finish
        const QString path = saveScreenshot(*host.window, QString::fromLatin1(name));
        // A plain expectation, so a picture that could not be saved fails the test but lets the
        // checks after it run.
        EXPECT_FALSE(path.isEmpty());
    }
};

TEST_F(GalleryTest, CardsRowsAndBoxes) {
    page();
    auto* rows = new QWidget();
    auto* rl = new QVBoxLayout(rows);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->addWidget(new LabelValueRow(QStringLiteral("المدفوع"), QStringLiteral("12,500 ج")));
    rl->addWidget(new LabelValueRow(QStringLiteral("الباقي على العميل"), QStringLiteral("3,250 ج"),
                                    QColor::fromRgb(AppColor::errorRed), true, Glyph::payments));
    add(new SectionCard({.title = QStringLiteral("ملخص العقد"),
                         .icon = Glyph::receiptLong,
                         .initiallyExpanded = true},
                        rows));
    // The body text says that it is not showing, so seeing it in the picture means the closed card
    // has drawn its content.
    add(new SectionCard(
        {.title = QStringLiteral("قسم مقفول"), .icon = Glyph::lock, .initiallyExpanded = false},
        new QLabel(QStringLiteral("مش باين"))));
    auto* body = new QLabel(
        QStringLiteral("كارت من غير عنوان — النص بيتلف لو طويل ويفضل جوه الكارت من غير ما يتقص."));
    // A QLabel does not wrap unless told to. Without this the long sentence would ask for its full
    // width on one line, and the picture could not show text wrapping inside a card.
    body->setWordWrap(true);
    // Empty options give a card with neither title nor icon, the plainest form beside the two
    // titled sections above.
    add(new SectionCard({}, body));
    add(new InfoBox(QStringLiteral("ملحوظة: العميل ده عليه قسطين متأخرين من الشهر اللي فات."),
                    Glyph::info, QColor::fromRgb(AppColor::darkNavy),
                    QColor::fromRgb(AppColor::softBlueGrey)));
    add(new InfoBox(QStringLiteral("الدفعة دي هتقفل القسط وتحوّل الباقي على آخر قسط."),
                    Glyph::warning, QColor::fromRgb(AppColor::warningAmber),
                    QColor::fromRgb(AppColor::paleAmber)));
    add(errorInfoBox(QStringLiteral("حصلت مشكلة في قراءة البيانات. جرّب تاني.")));
    add(new AppCard(
        new AnimatedNumberText(12345600, 31, 800, QColor::fromRgb(AppColor::darkNavy), 320)));
    add(new FadeInItem(0, new AppCard(new QLabel(QStringLiteral("  عنصر بيظهر بالتدريج")))));
    shoot("gallery-cards");
    // The search goes through all levels below the window, so it also reaches labels that the
    // shared views create inside themselves.
    for (QLabel* l : host.window->findChildren<QLabel*>()) {
        // Labels with no text or with a pixmap draw no letters, so their font says nothing about
        // the page.
        if (l->text().isEmpty() || l->pixmap().isNull() == false) continue;
        // QFontInfo reports the font Qt really matched and not the one asked for, so a bundled
        // font that failed to load shows up here even when the label names the right family. The
        // label's text is printed to tell which one failed.
        EXPECT_EQ(QFontInfo(l->font()).family(), QStringLiteral("Tajawal"))
            << l->text().toStdString();
    }
}

TEST_F(GalleryTest, StatusChips) {
    page(false, 300);
    QList<QWidget*> first, second;
    // The two loops below read this array by position: 0 to 3 fill the first row and 4 to 6 the
    // second. A status added here is drawn only if the second loop's bound of 7 grows with it.
    const InstallmentStatus all[] = {InstallmentStatus::paid,      InstallmentStatus::partial,
                                     InstallmentStatus::late,      InstallmentStatus::dueToday,
                                     InstallmentStatus::upcoming,  InstallmentStatus::missed,
                                     InstallmentStatus::writtenOff};
    auto* r1 = new QWidget();
    auto* l1 = new QHBoxLayout(r1);
    l1->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 4; ++i) l1->addWidget(new InstallmentStatusChip(all[i]));
    l1->addStretch(1);
    add(r1);
    auto* r2 = new QWidget();
    auto* l2 = new QHBoxLayout(r2);
    l2->setContentsMargins(0, 0, 0, 0);
    for (int i = 4; i < 7; ++i) l2->addWidget(new InstallmentStatusChip(all[i]));
    l2->addStretch(1);
    add(r2);
    // Two chips get a caption of their own while the third relies on the status alone, so both
    // ways of making a chip stand side by side.
    add(row({new InstallmentStatusChip(InstallmentStatus::paid, QStringLiteral("خلص")),
             new InstallmentStatusChip(InstallmentStatus::upcoming, QStringLiteral("جارٍ")),
             new InstallmentStatusChip(InstallmentStatus::late)}));
    shoot("gallery-status-chips");
}

TEST_F(GalleryTest, EntryControls) {
    page(false, 1400);
    // Of the four quick amounts only 150050 is not a multiple of 100, so the picture has one
    // uneven amount among the round ones.
    add(new MoneyField({.label = QStringLiteral("المبلغ اللي دفعه"),
                        .helpText = QStringLiteral("اكتب المبلغ بالجنيه، أو اختار من تحت."),
                        .quickAmounts = {150050, 100000, 50000, 1250000}}));
    auto* compact = new MoneyField({.label = QStringLiteral("المقدم"),
                                    .errorText = QStringLiteral("المبلغ أكبر من الباقي"),
                                    .compact = true});
    // Twelve digits, far longer than the quick amounts above, show how the narrow form of the
    // field copes with a long entry while its error text is also present.
    compact->setText(QStringLiteral("123456789012"));
    add(compact);
    add(new SegmentedChoice(QStringLiteral("نوع الفايدة"),
                            {{QStringLiteral("نسبة"), 0},
                             {QStringLiteral("مبلغ ثابت"), 1},
                             {QStringLiteral("من غير"), 2}},
                            1, {}));
    // One tile is built with true and a glyph, the other with false and no glyph, so the two looks
    // can be compared at the same size.
    add(row({new ChoiceTile(
                 QStringLiteral("شهري"), true, [] {}, 68, Glyph::calendarMonth),
             new ChoiceTile(
                 QStringLiteral("كل أسبوعين"), false, [] {}, 68)}));
    add(new ActionTile(Glyph::pointOfSale, QStringLiteral("استلام قسط"),
                       QStringLiteral("سجّل دفعة لعميل"), QColor::fromRgb(AppColor::successGreen),
                       [] {}));
    // Unlike the tile above, this one has an empty second line and no callback.
    add(new ActionTile(Glyph::storefront, QStringLiteral("بيع تقسيط"), QString(),
                       QColor::fromRgb(AppColor::darkNavy)));
    auto* narrow = new QWidget();
    // The fixed width forces a tight fit: 260 less the spacing of 10 leaves 250 for two buttons,
    // and the second has a much longer caption than the first.
    narrow->setFixedWidth(260);
    auto* nl = new QHBoxLayout(narrow);
    nl->setContentsMargins(0, 0, 0, 0);
    nl->setSpacing(10);
    nl->addWidget(new TintedActionButton(
        new IconLabel(Glyph::call, 19, QColor::fromRgb(AppColor::darkNavy)),
        QStringLiteral("اتصال"), QColor::fromRgb(AppColor::darkNavy), [] {}));
    nl->addWidget(new TintedActionButton(new WhatsAppLogo(19),
                                         QStringLiteral("واتساب على الرقم التاني"),
                                         QColor::fromRgb(AppColor::whatsAppGreen), [] {}));
    add(narrow);
    // These buttons stand 24 apart instead of the row's usual 10.
    add(row({new IconCaptionButton(Glyph::image, QStringLiteral("ابعته صورة"), [] {}),
             new IconCaptionButton(Glyph::print, QStringLiteral("اطبع"), [] {}),
             new IconCaptionButton(Glyph::pictureAsPdf, QStringLiteral("PDF"), [] {})},
            24));
    add(new CardMenuAction(Glyph::eventRepeat, QStringLiteral("جدول الباقي على شهور تانية"),
                           [] {}));
    // The same control with an explicit colour, to set beside the one above that takes its
    // default.
    add(new CardMenuAction(
        Glyph::deleteForever, QStringLiteral("حذف العقد نهائيًا"), [] {},
        QColor::fromRgb(AppColor::errorRed)));
    auto* photo = new QLabel();
    // The label has neither text nor pixmap to give it a size, so the size is fixed by hand; the
    // style sheet then stands in for a photo.
    photo->setFixedSize(110, 90);
    photo->setStyleSheet(QStringLiteral("background: #c9d3e3; border-radius: 12px;"));
    // The button is a child of the photo and in no layout, so it lies over the photo and has to be
    // placed by hand. The 6, 6 below counts from the photo's own corner, not from the page.
    auto* corner = new PhotoCornerButton([] {}, photo);
    corner->move(6, 6);
    auto* slot = new PhotoSlotPlaceholder(QStringLiteral("ضيف صورة"));
    // The same size as the photo beside it, so the empty and filled slots line up. The last
    // placeholder in the row keeps the size it chooses itself.
    slot->setFixedSize(110, 90);
    add(row({photo, slot, new PhotoSlotPlaceholder(QStringLiteral("صوّر"))}));
    add(row({new LookupCodeLine(QStringLiteral("K7M2-Q9XD")),
             new LookupLinkLine(QStringLiteral("https://x.test"))}));
    add(row({new WhatsAppLogo(38), new WhatsAppLogo(38, QColor::fromRgb(AppColor::darkNavy)),
             new AppLogo(88), new AppLogo(38),
             new CopyLinkButton(QStringLiteral("https://x.test"))}));
    shoot("gallery-entry-controls");
}

TEST_F(GalleryTest, DarkEntryViews) {
    page(true, 1100);
    add(new UserPickTile(QStringLiteral("محمود صاحب المحل"), UserRole::manager, [] {}));
    add(new UserPickTile(QStringLiteral("سارة"), UserRole::employee, [] {}));
    add(new PinDots(2, false));
    add(new PinDots(4, true));
    // The two cards differ in their variant as well as their texts, so each look of the card is
    // drawn once.
    add(new DarkOptionCard(
        Glyph::storefront, QStringLiteral("محل جديد"),
        QStringLiteral("ابدأ من الأول وسجّل بياناتك."), [] {},
        DarkOptionCard::Variant::welcomeChoice));
    add(new DarkOptionCard(
        Glyph::cloudDownload, QStringLiteral("من جوجل درايف"),
        QStringLiteral("رجّع آخر نسخة اتعملت على حسابك."), [] {},
        DarkOptionCard::Variant::restoreSource));
    // Nothing presses the pad in this test, so callbacks that do nothing are enough.
    add(new PinPad([](const QString&) {}, [] {}));
    shoot("gallery-dark-entry");
}

TEST_F(GalleryTest, StartupErrorAndEmptyStates) {
    page(false, 1024);
    auto* error = new StartupErrorPage(
        QStringLiteral("مشكلة في قراءة الإعدادات: الملف مقفول من برنامج تاني"));
    // Two whole-page views share one picture, so each gets a fixed height. With 300 and 620, the
    // spacing of 14 and the margins of 32 they take 966 of the page's 1024, and the closing
    // stretch gets the rest.
    error->setFixedHeight(300);
    add(error);
    auto* blocked = new CollectBlockedPage(
        Glyph::lock, QStringLiteral("مش من صلاحياتك"),
        QStringLiteral("استلام الأقساط مقفول على حسابك. اطلب من صاحب المحل يفتحهولك."));
    blocked->setFixedHeight(620);
    add(blocked);
    shoot("gallery-startup-error-empty");
}

TEST_F(GalleryTest, SalesViews) {
    page(false, 1500);
    add(buildGradientAppBar(QStringLiteral("بيلومار"), {}, true));
    // A title much longer than the one above, and none of the optional arguments, to show how the
    // bar handles both.
    add(buildGradientAppBar(
        QStringLiteral("عنوان طويل قوي لشاشة فيها تفاصيل كتير عن العقد والعميل والأقساط")));
    // The amounts include zero, so the card is also seen when nothing is left to pay.
    add(row({new AmountChoiceCard(QStringLiteral("القسط بالكامل"), 150000,
                                  QColor::fromRgb(AppColor::darkNavy), {}),
             new AmountChoiceCard(QStringLiteral("المتأخر كله"), 320050,
                                  QColor::fromRgb(AppColor::errorRed), {}),
             new AmountChoiceCard(QStringLiteral("الباقي كله"), 0,
                                  QColor::fromRgb(AppColor::successGreen), {})}));
    add(new PaymentMethodPicker(PaymentMethod::instapay, {}));
    // The tiles are handed this date instead of reading the clock, so the states and the picture
    // do not change with the day the test runs.
    const QDateTime today = day(2026, 5, 10);
    auto tiles = new QWidget();
    auto* tl = new QVBoxLayout(tiles);
    // The base row: 30000 paid of 100000, due one day after today. The rows below are copies of
    // it, so each must override or clear whatever does not fit its own state.
    ScheduleRow partial;
    partial.number = 4;
    partial.dueDate = day(2026, 5, 11);
    partial.amountDue = partial.originalAmount = 100000;
    partial.amountPaid = 30000;
    partial.note = QStringLiteral("هيجيب الباقي أول الشهر");
    // The only tile given actions; the others show the tile without them.
    tl->addWidget(new InstallmentTile(
        partial, today, {.onTap = [] {}, .onCall = [] {}, .onWhatsApp = [] {}, .onEdit = [] {}}));
    // Due 29 days before today with nothing paid, and with a promised date that passed yesterday.
    ScheduleRow late = partial;
    late.number = 3;
    late.dueDate = day(2026, 4, 11);
    late.amountPaid = 0;
    // The note came along with the copy, and without this the tile would show the partial row's
    // note.
    late.note.reset();
    late.promisedAt = day(2026, 5, 9);
    tl->addWidget(
        new InstallmentTile(late, today, {.title = QStringLiteral("أحمد محمد عبد الرحمن السيد")}));
    // Closed short: settled with 90000 of 100000 paid, four days after the due date.
    ScheduleRow paid = partial;
    paid.number = 2;
    paid.dueDate = day(2026, 3, 11);
    paid.amountPaid = 90000;
    paid.settled = true;
    paid.paidAt = day(2026, 3, 15);
    paid.note = QStringLiteral("اتكلمنا معاه");
    paid.noteDone = true;
    tl->addWidget(new InstallmentTile(paid, today));
    // Nothing paid and the full 100000 written off. The due date is still the one copied from the
    // base row, the day after today.
    ScheduleRow lost = partial;
    lost.number = 6;
    lost.writtenOff = 100000;
    lost.amountPaid = 0;
    lost.note.reset();
    tl->addWidget(new InstallmentTile(lost, today));
    // The missed flag is set on an unpaid row whose due date is about three months back, so it
    // differs from the late row by more than its age.
    ScheduleRow missed = partial;
    missed.number = 5;
    missed.dueDate = day(2026, 2, 11);
    missed.missed = true;
    missed.amountPaid = 0;
    missed.note.reset();
    tl->addWidget(new InstallmentTile(missed, today));
    add(new AppCard(tiles));
    shoot("gallery-sales-views");
}

TEST_F(GalleryTest, DialogsSheetsAndSnackBars) {
    page(false, 1024);
    add(new QLabel(QStringLiteral("صفحة تحت الحوار")));
    // Shown before the first dialog opens, so the dialog comes up over a page already on screen.
    host.window->show();
    auto confirm =
        confirmDialog(host.window.get(), QStringLiteral("تسجّل الدفعة؟"),
                      QStringLiteral("المبلغ أكبر من القسط، والزيادة هتتخصم من آخر قسط."),
                      QStringLiteral("إلغاء"), QStringLiteral("سجّل برضه"));
    // Used for the first picture only, since it adds a stretch to the column on each call. The
    // later pictures are saved directly.
    shoot("gallery-confirm-dialog");
    // The confirm dialog is closed before the next route opens, so that it does not appear behind
    // the months sheet.
    popWithoutResult(ModalRoute::topOf(host.window.get())->panel());
    // Lets the events queued by the step before be handled before the next step. The same is done
    // after each opening and closing below.
    runPostedEvents();
    auto months = showMonthsPicker(host.window.get(), 12);
    runPostedEvents();
    saveScreenshot(*host.window, QStringLiteral("gallery-months-sheet"));
    // Opened while the months sheet is still up, so this picture shows a dialog standing over a
    // sheet.
    auto count = pickMonthCount(host.window.get(), 12);
    runPostedEvents();
    saveScreenshot(*host.window, QStringLiteral("gallery-month-count-dialog"));
    // Two routes are open, so it takes two closings: the count dialog is on top and goes first,
    // then topOf finds the months sheet.
    popWithoutResult(ModalRoute::topOf(host.window.get())->panel());
    runPostedEvents();
    popWithoutResult(ModalRoute::topOf(host.window.get())->panel());
    runPostedEvents();
    // Both routes are gone by now, so the snack bars are pictured over the bare page.
    showSuccessSnack(host.window.get(), QStringLiteral("الدفعة اتسجلت"));
    runPostedEvents();
    saveScreenshot(*host.window, QStringLiteral("gallery-snack-success"));
    showErrorSnack(host.window.get(), QStringLiteral("حصلت مشكلة في الحفظ، جرّب تاني بعد شوية."));
    runPostedEvents();
    saveScreenshot(*host.window, QStringLiteral("gallery-snack-error"));
}

}  // namespace
