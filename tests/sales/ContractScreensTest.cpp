// The contract page and the contract edit screen on a small shop, driven through their widgets.
#include <QScrollBar>
#include <QTest>

#include "ContractScreensFixture.h"
#include "security/ui/SettingsSections.h"

// Checks what the two contract views show and what a save leaves in the database. A test opens a
// view with openContractPage or openEdit, which wait for its data, acts on widgets found by object
// name, and then compares labels, stored rows or the operations log. The views react on later
// turns of the event loop, so a change is awaited with waitUntil before it is read. A screen stays
// on the shared navigator until a save closes it or the test pops it. Stored amounts are whole
// piasters, so 400000 is 4000 ج.
class ContractScreensTest : public ContractScreensFixture {};

// One page object is read under two users: it is opened by the manager and must follow the change
// of user by itself, without being opened again.
TEST_F(ContractScreensTest, PageShowsWhereTheCustomerStandsAndThePaymentsOldestFirst) {
    auto* page = openContractPage(phone);
    // Phone: 5 months of 1000 ج from April, April paid; May and June late on 15 June.
    EXPECT_EQ(valueOf(page, "remainingLine"), formatMoneyExact(400000));
    // One month of five is closed. The two late ones give the overdue figure on the next line: 2 ×
    // 100000 = 200000 piasters.
    EXPECT_EQ(valueOf(page, "closedMonthsLine"), QStringLiteral("1 من 5"));
    EXPECT_EQ(valueOf(page, "overdueLine"), formatMoneyExact(200000));
    EXPECT_EQ(valueOf(page, "dueDayLine"), QStringLiteral("يوم 10 من كل شهر"));
    // findChildren also counts tiles that are scrolled out of view, so all five months are
    // expected whatever the window's height.
    EXPECT_EQ(page->findChildren<QWidget*>(QStringLiteral("installmentTile")).size(), 5);
    EXPECT_NE(findShown(page, "scheduleHint"), nullptr);
    const auto payments = page->findChildren<LabelValueRow*>(QStringLiteral("paymentLine"));
    // An assertion and not an expectation, because payments[0] is indexed next. The first line
    // being the down payment of 5 March is what proves the oldest-first order.
    ASSERT_EQ(payments.size(), 2);
    EXPECT_EQ(payments[0]->labelView()->text(),
              QStringLiteral("مقدم • ") + formatDateArabic(day(2024, 3, 5)));
    // The down payment counts as money received: 1000 ج down and 1000 ج for April make 200000
    // piasters.
    EXPECT_EQ(valueOf(page, "paymentsTotalLine"), formatMoneyExact(200000));
    // The down payment is taken off the price: a minus sign (U+2212) and a space before it.
    EXPECT_EQ(valueOf(page, "downPaymentLine"), QStringLiteral("− ") + formatMoneyExact(100000));
    EXPECT_NE(findShown(page, "editContractButton"), nullptr);
    snap(QStringLiteral("contract_page"));

    // Without the right to edit: the same figures, no edit action, inert months, the note as text.
    signIn(UserRole::employee, 0);
    // The page rebuilds after the user changes, so the hint's disappearance is the signal that the
    // checks below read the new state and not the manager's.
    ASSERT_TRUE(waitUntil([&] { return findShown(page, "scheduleHint") == nullptr; }));
    EXPECT_EQ(findShown(page, "editContractButton"), nullptr);
    EXPECT_EQ(findShown(page, "itemNoteEditor"), nullptr);
    EXPECT_EQ(valueOf(page, "remainingLine"), formatMoneyExact(400000));
}

TEST_F(ContractScreensTest, PaidContractAndCashSaleShowTheirOwnLines) {
    auto* washerPage = openContractPage(washer);
    // A remainder of zero is put in words instead of as an amount, and the overdue and interest
    // lines are left out altogether when they have nothing to say.
    EXPECT_EQ(valueOf(washerPage, "remainingLine"), QStringLiteral("مفيش"));
    EXPECT_EQ(findShown(washerPage, "overdueLine"), nullptr);
    EXPECT_EQ(findShown(washerPage, "interestLine"), nullptr);
    // The total received counts the late fee too.
    EXPECT_EQ(valueOf(washerPage, "paymentsTotalLine"), formatMoneyExact(305000));

    // The down payment equals the cash price, so nothing is left to finance and the page has no
    // financed amount or due day to show. The name is made of spaces to prove that blank counts as
    // missing.
    const auto cash = run([](Db& db) {
        auto c = testContractCompanion(insertTestCustomer(db), 0, 0);
        c.saleKind = SaleKind::cash;
        c.cashPrice = std::int64_t{250000};
        c.downPayment = std::int64_t{250000};
        c.deviceName = QStringLiteral("  ");
        return insertTestContract(db, c);
    });
    // This page opens on top of the washer's, which stays beneath it on the navigator. The checks
    // therefore search from cashPage and not from the window.
    auto* cashPage = openContractPage(cash);
    EXPECT_EQ(valueOf(cashPage, "cashPaidLine"), formatMoneyExact(250000));
    EXPECT_EQ(findShown(cashPage, "financedLine"), nullptr);
    EXPECT_EQ(findShown(cashPage, "dueDayLine"), nullptr);
    EXPECT_NE(findShown(cashPage, "noPayments"), nullptr);
    // A blank item name gives way to the opener's title, and then to "السلعة".
    auto* bar = cashPage->findChild<GradientAppBar*>();
    ASSERT_NE(bar, nullptr);
    // The title given by openContractPage is used because the stored name is blank. The next check
    // passes no contract and an empty title, which leaves only the last fallback.
    EXPECT_EQ(bar->title(), QStringLiteral("من الملف"));
    EXPECT_EQ(contractPageTitle(nullptr, QString()), QStringLiteral("السلعة"));
}

TEST_F(ContractScreensTest, ItemNoteBlockSavesAndClearsTheNote) {
    // Waits for the note editor instead of the default contractStanding, because this test needs a
    // card that may be built later than the first one.
    auto* page = openContractPage(phone, "itemNoteEditor");
    auto* editor = findShown<QPlainTextEdit>(page, "itemNoteEditor");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(findShown(page, "itemNoteSave"), nullptr);  // nothing to save yet
    // The outer spaces are deliberate: the stored note is compared without them further down, so
    // the save has to trim.
    editor->setPlainText(QStringLiteral("  الشاشة فيها خدش  "));
    ASSERT_TRUE(waitUntil([&] { return findShown(page, "itemNoteSave") != nullptr; }));
    findShown<QPushButton>(page, "itemNoteSave")->click();
    ASSERT_TRUE(
        waitUntil([&] { return shownSnackText(window()) == QStringLiteral("الملاحظة اتحفظت"); }));
    EXPECT_EQ(run([this](Db& db) { return contractById(db, phone)->notes; }),
              OptText(QStringLiteral("الشاشة فيها خدش")));
    // The save button going away shows that the page has taken the stored note as its new starting
    // point. Without this wait, the next wait for the button could be met by the one left from the
    // first save.
    ASSERT_TRUE(waitUntil([&] { return findShown(page, "itemNoteSave") == nullptr; }));
    // The editor is looked up again instead of reusing the earlier pointer, so the step holds even
    // if the card was rebuilt after the save.
    findShown<QPlainTextEdit>(page, "itemNoteEditor")->setPlainText(QString());
    ASSERT_TRUE(waitUntil([&] { return findShown(page, "itemNoteSave") != nullptr; }));
    findShown<QPushButton>(page, "itemNoteSave")->click();
    ASSERT_TRUE(
        waitUntil([&] { return shownSnackText(window()) == QStringLiteral("الملاحظة اتمسحت"); }));
    // An emptied note is stored as no value, not as an empty string. The snack differs too: it
    // says the note was cleared, not saved.
    EXPECT_EQ(run([this](Db& db) { return contractById(db, phone)->notes; }), std::nullopt);
}

// Each way a save goes, by what it leaves in the operations log.
TEST_F(ContractScreensTest, SavePathsWriteTheirOwnEntries) {
    // The edit lambdas capture nothing and get the test and the screen as arguments, which is how
    // they reach helpers such as setText, pickSaleDate and answer.
    struct Case {
        const char* name;
        std::function<void(ContractScreensTest&, ContractEditScreen*)> edit;
        QStringList added;  // log entries the save adds
        QString snack;      // empty: the screen stays
    };
    // The cases share one contract and run in order, so each starts from what the earlier ones
    // stored. For example, the dismissed date of 20 February must leave the 1 March date of the
    // case before it, and the stored values are checked once after the last case.
    const Case cases[] = {
        {"item only",
         [](ContractScreensTest& t, ContractEditScreen* s) {
             t.setText(s, "editSupplier", QStringLiteral("مورد جديد"));
             findShown<QPushButton>(s, "editSaveButton")->click();
         },
         {QStringLiteral("edit_item")},
         QStringLiteral("بيانات السلعة اتحفظت")},
        {"date only, months kept",
         [](ContractScreensTest& t, ContractEditScreen* s) {
             t.pickSaleDate(s, QDate(2024, 3, 1));
             findShown<QPushButton>(s, "editSaveButton")->click();
             // A changed date without changed terms raises the question of whether the months move
             // too. This answer keeps them, so the log gets a sale_date entry alone.
             t.answer("keepInstallmentsButton");
         },
         {QStringLiteral("sale_date")},
         QStringLiteral("بيانات السلعة اتحفظت")},
        {"date changed, question dismissed",
         [](ContractScreensTest& t, ContractEditScreen* s) {
             t.pickSaleDate(s, QDate(2024, 2, 20));
             findShown<QPushButton>(s, "editSaveButton")->click();
             // Closing the question without an answer cancels the whole save: no log entry is
             // added and the screen stays open with the edit in it.
             t.dismissRoute();
         },
         {},
         QString()},
        {"terms with item",
         [](ContractScreensTest& t, ContractEditScreen* s) {
             // Name and margin change in one save, and one edit_terms entry is expected for both,
             // with no separate edit_item entry.
             t.setText(s, "editItemName", QStringLiteral("موبايل برو"));
             t.typeMoney(s, "edit-margin", QStringLiteral("400"));
             findShown<QPushButton>(s, "editSaveButton")->click();
             t.answer("confirmTermsButton");
             t.answer("termsResultOk");
         },
         {QStringLiteral("edit_terms")},
         QString()},
        {"terms with date",
         [](ContractScreensTest& t, ContractEditScreen* s) {
             // The date changes together with the margin, so the new terms carry it. If the
             // question about the months did appear, answer would not find confirmTermsButton and
             // would fail here.
             t.pickSaleDate(s, QDate(2024, 2, 25));
             t.typeMoney(s, "edit-margin", QStringLiteral("600"));
             findShown<QPushButton>(s, "editSaveButton")->click();
             t.answer("confirmTermsButton");  // no question about moving the months
             t.answer("termsResultOk");
         },
         {QStringLiteral("edit_terms")},
         QString()},
        {"nothing changed",
         [](ContractScreensTest&, ContractEditScreen* s) {
             findShown<QPushButton>(s, "editSaveButton")->click();
         },
         {},
         QStringLiteral("مفيش تغيير")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Taken before the screen opens, so that only the entries added by this case are compared
        // below.
        const QStringList before = auditActions();
        ContractEditScreen* screen = openEdit(phone);
        // The guard turns null when the screen is deleted, which lets the wait below look at a
        // screen that may already be gone.
        QPointer<ContractEditScreen> guard(screen);
        k.edit(*this, screen);
        // An empty snack alone does not mean that the screen stays. Terms edits report through a
        // result dialog and have no snack to compare, yet they close the screen, so they are
        // recognised by their log entry.
        const bool closes = !k.snack.isEmpty() || k.added.contains(QStringLiteral("edit_terms"));
        if (closes) {
            // Closed: off the navigator (deleted on a later turn of the event loop).
            ASSERT_TRUE(waitUntil([&] { return !guard || navigator->indexOf(guard) < 0; }));
            if (!k.snack.isEmpty()) {
                EXPECT_EQ(shownSnackText(window()), k.snack);
            }
        } else {
            // Waits for the cancelled save to end before popping, then closes the screen by hand
            // so that the next case opens its own on the same page beneath.
            ASSERT_TRUE(waitUntil([&] { return guard && !guard->isSaving(); }));
            navigator->pop();
        }
        // mid drops the entries that were there before. An empty list on the right therefore
        // checks that nothing at all was logged, as for the dismissed question and the unchanged
        // form.
        EXPECT_EQ(auditActions().mid(before.size()), k.added);
        runPostedEvents();
    }
    // The terms edits stored the new name and the new sale date with the terms.
    const Contract stored = run([this](Db& db) { return *contractById(db, phone); });
    EXPECT_EQ(stored.deviceName, QStringLiteral("موبايل برو"));
    EXPECT_EQ(stored.saleDate.date(), QDate(2024, 2, 25));
    // The last terms edit wins: 400 ج from the earlier case was replaced by 600 ج, which is 60000
    // piasters.
    EXPECT_EQ(stored.margin, 60000);
}

// What must hold when the edit lands: the saved schedule is the preview the screen showed, the
// paid months stay exactly as they were, and the log's undo brings every row back.
// The floating "احفظ" stands under the list, never over it: at first view and scrolled to the
// end nothing of the form (the profit field's "ج" among it) is under the button, whatever the
// window's height.
TEST_F(ContractScreensTest, NothingOfTheEditStandsUnderTheFloatingSave) {
    // The second height is short enough to press the list and the button together. Each height
    // gets a newly opened screen, which is popped at the end of the round.
    for (const int height : {1024, 640}) {
        SCOPED_TRACE(height);
        window()->resize(720, height);
        ContractEditScreen* screen = openEdit(phone);
        auto* list = findShown<QScrollArea>(screen, "contractEditList");
        auto* save = findShown<QPushButton>(screen, "editSaveButton");
        ASSERT_NE(list, nullptr);
        ASSERT_NE(save, nullptr);
        runPostedEvents();
        // Gives the y just below the viewport's last pixel row, in window coordinates. Equal to
        // the top of the button therefore means that the two touch without overlapping. It is a
        // lambda because it is measured again after scrolling.
        const auto viewportFoot = [&] {
            return list->viewport()->mapTo(window(), QPoint(0, list->viewport()->height())).y();
        };
        const int saveTop = save->mapTo(window(), QPoint(0, 0)).y();
        EXPECT_LE(viewportFoot(), saveTop);
        auto* margin = findShown<QWidget>(screen, "edit-margin");
        ASSERT_NE(margin, nullptr);
        // visibleRegion is clipped by the parents and is in the field's own coordinates, so it has
        // to be mapped to the window before comparing. It is empty when the field lies wholly
        // outside the viewport, and then there is nothing to compare.
        const QRect seen = margin->visibleRegion().boundingRect();
        if (!seen.isEmpty()) {
            EXPECT_LE(margin->mapTo(window(), seen.bottomLeft()).y(), saveTop);
        }
        if (height == 1024) snap(QStringLiteral("contract_edit_first_view"));
        // Setting the scroll bar to its maximum brings up the end of the form. The button's
        // position is then read afresh instead of reusing saveTop, in case the layout moved it.
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        runPostedEvents();
        EXPECT_LE(viewportFoot(), save->mapTo(window(), QPoint(0, 0)).y());
        navigator->pop();
        runPostedEvents();
    }
}

TEST_F(ContractScreensTest, TermsEditSavesThePreviewShownAndUndoesFromTheLog) {
    // This dump is the reference for the last check: after the undo, the same dump must come out
    // equal.
    const auto before = run([](Db& db) { return dumpTables(db, false, false); });
    // Turns each settled row into one line of text with all its columns, so that a change to any
    // column of a paid month shows up, not only a change to its amount.
    const auto paidMonths = [this] {
        return run([this](Db& db) {
            QStringList out;
            for (const auto& row : db.query(QStringLiteral("SELECT * FROM installment_rows WHERE "
                                                           "contract_id = ? AND settled = 1 ORDER "
                                                           "BY number"),
                                            {phone})) {
                QStringList cells;
                for (std::size_t i = 0; i < row.size(); ++i) {
                    // The order of the tests matters: std::get on the last branch throws if the
                    // value is not text, so null and both number types are taken out first. NULL
                    // is written as a word to tell it from an empty text, and 17 digits keep a
                    // double exact.
                    const SqlValue& v = row.at(i);
                    if (isNull(v))
                        cells << QStringLiteral("NULL");
                    else if (const auto* n = std::get_if<std::int64_t>(&v))
                        cells << QString::number(*n);
                    else if (const auto* d = std::get_if<double>(&v))
                        cells << QString::number(*d, 'g', 17);
                    else
                        cells << std::get<QString>(v);
                }
                out << cells.join(QLatin1Char('|'));
            }
            return out;
        });
    };
    const QStringList paidBefore = paidMonths();
    // Makes sure there is a paid month to protect. With no such row, the later comparison would
    // hold between two empty lists and prove nothing.
    ASSERT_EQ(paidBefore.size(), 1);

    ContractEditScreen* screen = openEdit(phone);
    QPointer<ContractEditScreen> guard(screen);
    typeMoney(screen, "edit-margin", QStringLiteral("1200"));
    ASSERT_TRUE(waitUntil([&] { return findShown(screen, "edit-after") != nullptr; }));
    // The preview is computed here from the form and the stored rows, before the save. Afterwards
    // the stored rows would already be the new schedule.
    const ContractBundle bundle = readProvider(*contractBundleProvider(*scope, phone));
    const std::optional<ReplanPreview> preview =
        editPreview(screen->form(), bundle.contract, bundle.rows, bundle.rows);
    ASSERT_TRUE(preview);
    // The card shows that preview: 4 free months of the remaining 4000 + 1200 ج.
    EXPECT_EQ(preview->keptCount, 1);
    // 4000 ج still open plus the new margin of 1200 ج gives 520000 piasters. Over the 4 free
    // months that is 1300 ج a month.
    EXPECT_EQ(preview->remainder, 520000);
    EXPECT_EQ(valueOf(screen, "afterInstallment"),
              formatMoney(preview->firstAmount) + QStringLiteral(" × 4 شهور فاضلة من 5"));
    EXPECT_EQ(valueOf(screen, "afterRemaining"), formatMoneyExact(520000));
    // The look: the preview card scrolled into view.
    auto* scroll = findShown<QScrollArea>(screen, "contractEditList");
    ASSERT_NE(scroll, nullptr);
    // The card has only just appeared. The layout has to run first, or ensureWidgetVisible would
    // scroll to a position that is out of date.
    runPostedEvents();
    scroll->ensureWidgetVisible(findShown(screen, "edit-after"), 0, 0);
    snap(QStringLiteral("contract_edit_preview"));

    findShown<QPushButton>(screen, "editSaveButton")->click();
    answer("confirmTermsButton");
    answer("termsResultOk");
    // A null guard means that the screen has closed and been deleted, so the save has finished and
    // the schedule can be read from the database.
    ASSERT_TRUE(waitUntil([&] { return !guard; }));

    const Schedule saved = storedSchedule(phone);
    // Compares whole schedules, so dates and numbering must match the preview as well as amounts.
    EXPECT_EQ(saved, preview->rows);
    EXPECT_EQ(paidMonths(), paidBefore);

    // The newest entry is the last in the list, and here that is the terms edit just saved.
    const std::int64_t entry = run([](Db& db) { return auditEntries(db).back().id; });
    // No value is the expected answer for an undo that went through. The dump on the next line
    // then checks that the rows really came back.
    ASSERT_EQ(run([entry](Db& db) { return undoAuditEntry(db, entry, QString()); }), std::nullopt);
    EXPECT_EQ(run([](Db& db) { return dumpTables(db, false, false); }), before);
}

TEST_F(ContractScreensTest, ClosedContractShowsTheBlockAndSavesOnlyTheItem) {
    run([this](Db& db) {
        db.execute(QStringLiteral("UPDATE contracts SET status = 2, closure_kind = 1, closed_at = "
                                  "1 WHERE id = ?"),
                   {phone});
    });
    // The UPDATE goes straight to the database, so the change of data is announced by hand for
    // readers that follow the revision.
    bumpDataRevision(*scope);
    ContractEditScreen* screen = openEdit(phone);
    QPointer<ContractEditScreen> guard(screen);
    EXPECT_NE(findShown(screen, "editBlockNotice"), nullptr);
    // A closed contract offers no terms fields, only those of the item, which is why the save at
    // the end can log nothing but edit_item.
    EXPECT_EQ(findShown(screen, "edit-cost"), nullptr);
    setText(screen, "editItemName", QString());
    findShown<QPushButton>(screen, "editSaveButton")->click();
    EXPECT_TRUE(waitUntil(
        [&] { return shownSnackText(window()) == QStringLiteral("لازم تكتب اسم السلعة"); }));
    // A refused save must leave the saving state again, otherwise the second click below could not
    // go through.
    EXPECT_FALSE(screen->isSaving());
    setText(screen, "editItemName", QStringLiteral("موبايل قديم"));
    findShown<QPushButton>(screen, "editSaveButton")->click();
    ASSERT_TRUE(waitUntil([&] { return !guard; }));
    EXPECT_EQ(auditActions().back(), QStringLiteral("edit_item"));
}

TEST_F(ContractScreensTest, EveryWriteAsksAgainForTheRightToEditContracts) {
    ContractEditScreen* screen = openEdit(phone);
    setText(screen, "editSupplier", QStringLiteral("مورد"));
    // The right was taken away while the screen was open.
    signIn(UserRole::employee, 1);  // recordPayments only
    // Read after the change of user, so that only what the refused save might add can make a
    // difference.
    const QStringList before = auditActions();
    findShown<QPushButton>(screen, "editSaveButton")->click();
    EXPECT_TRUE(waitUntil([&] {
        return shownSnackText(window()) == QStringLiteral("تعديل العقود مش من صلاحياتك.");
    }));
    // The list is compared only after the attempt has ended. Compared earlier, it could look
    // unchanged just because the write had not happened yet.
    EXPECT_TRUE(waitUntil([&] { return !screen->isSaving(); }));
    EXPECT_EQ(auditActions(), before);
}

TEST_F(ContractScreensTest, ANewTotalBelowWhatWasPaidCannotBeSaved) {
    ContractEditScreen* screen = openEdit(phone);
    auto* save = findShown<QPushButton>(screen, "editSaveButton");
    ASSERT_TRUE(save->isEnabled());  // nothing changed: saving only says so
    // A price equal to the down payment leaves no installments, but 1000 ج were paid on them.
    typeMoney(screen, "edit-cost", QStringLiteral("1000"));
    ASSERT_TRUE(waitUntil([&] { return findShown(screen, "edit-after") != nullptr; }));
    // With a cost of 1000 ج and 1000 ج down, the installments should total 0, which is 1000 ج less
    // than what was already paid on them. The card still shows, but the save is barred.
    EXPECT_FALSE(save->isEnabled());
    bool warned = false;
    // The warning goes on with an amount after the bracket, so only its fixed beginning is looked
    // for among the card's labels.
    for (auto* label : findShown(screen, "edit-after")->findChildren<QLabel*>())
        warned = warned || label->text().startsWith(QStringLiteral("المدفوع من الأقساط ("));
    EXPECT_TRUE(warned);
    // 6000 ج is the contract's own cost, so this takes the edit back. The button must recover
    // without the screen being opened again.
    typeMoney(screen, "edit-cost", QStringLiteral("6000"));
    EXPECT_TRUE(waitUntil([&] { return save->isEnabled(); }));
}

// The custom plan card divides what is left after the paid months: the preview and the saved
// schedule follow the amount agreed, and an agreement left unfinished cannot be saved.
TEST_F(ContractScreensTest, CustomPlanDividesTheRemainderOverTheFreeMonths) {
    ContractEditScreen* screen = openEdit(phone);
    QPointer<ContractEditScreen> guard(screen);
    typeMoney(screen, "edit-margin", QStringLiteral("1200"));
    ASSERT_TRUE(waitUntil([&] { return findShown(screen, "customPlanSwitch") != nullptr; }));
    // Month 1 is paid: the card speaks of the 5200 ج left on months 2 to 5.
    EXPECT_EQ(findShown<QLabel>(screen, "editRemainderLine")->text(),
              QStringLiteral("القسط المخصّص هنا على الباقي ") + formatMoney(520000) +
                  QStringLiteral(" والشهور الفاضلة 4 — الشهور المدفوعة زي ما هي."));
    EXPECT_EQ(findShown<QLabel>(screen, "customPlanSubtitle")->text(),
              QStringLiteral("المحسوب دلوقتي ") + formatMoney(130000) +
                  QStringLiteral(" على 4 شهور فاضلة (من الشهر 2 لـ 5)"));
    // The switch row holds the clickable control as a child, so the click goes to toggle() and not
    // to the row.
    findShown<SwitchRow>(screen, "customPlanSwitch")->toggle()->click();
    auto* amount = findShown<MoneyField>(screen, "customPlanFixedAmount");
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(amount->input()->text(), QStringLiteral("1300"));  // the computed installment
    // 5200 ج at 2000 ج a month makes 2000 + 2000 + 1200, which is 3 free months. With the paid one
    // the contract has 4 months instead of 5, hence the two numbers in the expected text.
    typeMoney(screen, "customPlanFixedAmount", QStringLiteral("2000"));
    ASSERT_TRUE(waitUntil([&] {
        return valueOf(screen, "afterInstallment") ==
               formatMoney(200000) + QStringLiteral(" × 3 شهور فاضلة من 4");
    }));
    EXPECT_EQ(valueOf(screen, "afterRemaining"), formatMoneyExact(520000));
    auto* save = findShown<QPushButton>(screen, "editSaveButton");
    EXPECT_TRUE(save->isEnabled());
    auto* scroll = findShown<QScrollArea>(screen, "contractEditList");
    runPostedEvents();
    scroll->ensureWidgetVisible(findShown(screen, "customPlanSection"), 0, 0);
    snap(QStringLiteral("contract_edit_custom_plan"));

    // An emptied amount makes no plan: the hint shows and nothing can be saved.
    findShown<MoneyField>(screen, "customPlanFixedAmount")->input()->selectAll();
    QTest::keyClick(findShown<MoneyField>(screen, "customPlanFixedAmount")->input(),
                    Qt::Key_Backspace);
    ASSERT_TRUE(waitUntil([&] { return !save->isEnabled(); }));
    EXPECT_EQ(findShown<QLabel>(screen, "customPlanHint")->text(),
              QStringLiteral("اكتب القسط اللي العميل قادر عليه."));

    // Typing the amount again has to bring the plan back. The wait also makes sure that the form
    // is complete before the preview is computed from it.
    typeMoney(screen, "customPlanFixedAmount", QStringLiteral("2000"));
    ASSERT_TRUE(waitUntil([&] { return save->isEnabled(); }));
    const ContractBundle bundle = readProvider(*contractBundleProvider(*scope, phone));
    const std::optional<ReplanPreview> preview =
        editPreview(screen->form(), bundle.contract, bundle.rows, bundle.rows);
    ASSERT_TRUE(preview);
    save->click();
    answer("confirmTermsButton");
    answer("termsResultOk");
    ASSERT_TRUE(waitUntil([&] { return !guard; }));
    const Schedule saved = storedSchedule(phone);
    EXPECT_EQ(saved, preview->rows);
    // Asserted before indexing. saved[0] is the paid month, so the agreed amounts start at
    // saved[1] and the smaller rest of 1200 ج falls on the last month.
    ASSERT_EQ(saved.size(), 4u);
    EXPECT_EQ(saved[1].amountDue, 200000);
    EXPECT_EQ(saved[2].amountDue, 200000);
    EXPECT_EQ(saved[3].amountDue, 120000);
    // The contract's own count of months must shrink along with its rows, from 5 to 4.
    EXPECT_EQ(run([this](Db& db) { return contractById(db, phone)->months; }), 4);
}
