/*
 * Drives the customer photo section through clicks and typed text, then checks both what the
 * window shows and what the database rows and the photo folder hold. Each test signs in, puts any
 * rows and files it needs in place and calls open(), which builds a fresh window over the
 * customer's row as it stands then. Picker answers are queued before the tap that asks for them,
 * because the fake picker takes them from its queue. Saving, deleting and loading finish in later
 * event turns, so results are awaited with waitUntil before they are compared.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "backup/HandoverRole.h"
#include "customers/CustomerPhotos.h"
#include "customers/CustomerWrites.h"
#include "customers/ui/CustomerPhotoViews.h"
#include "data/QueryHelpers.h"
#include "kit/ModalRoute.h"
#include "kit/Navigator.h"
#include "kit/SharedViews.h"
#include "kit/SnackBar.h"
#include "security/Permissions.h"
#include "shell/FriendlyError.h"
#include "testkit/FakeImagePicker.h"
#include "testkit/FileCallFaults.h"
#include "testkit/HomeShop.h"
#include "testkit/PhotoFiles.h"
#include "testkit/Screenshot.h"
#include "testkit/Widgets.h"

namespace {

// Holds one customer and one window at a time. The page with the section sits at navigator depth
// 1, so a viewer opened over it makes the depth 2, and a return to 1 means the viewer has closed.
class PhotoViews : public HomeShopFixture {
  protected:
    void SetUp() override {
        HomeShopFixture::SetUp();
        // The fixture keeps its own pointer to the picker it installs, so a test can queue answers
        // and read back the titles that were asked.
        Platform::setImagePicker(picker);
        folder = customerPhotosDirectory();
        id = customer(QStringLiteral("سامي فؤاد"), QStringLiteral("01000000000"));
    }

    // Reads the row from the database on each call, so a check sees what was stored and not the
    // copy the section was given. The customer must exist, because the result is dereferenced
    // without a look.
    Customer row() {
        return run([this](Db& db) { return *customerById(db, id); });
    }
    // May be called again within a test: the new host replaces the old window, and the new section
    // gets the row as it is now. That is how rows written straight to the database come into view.
    void open() {
        host = std::make_unique<UiHost>();
        navigator = fillWithNavigator(host->window.get());
        auto* page = new QWidget();
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(16, 16, 16, 16);
        section = new IdCardPhotosStatus(*scope, row(), page);
        column->addWidget(section);
        column->addStretch(1);
        navigator->push(page);
        runPostedEvents();
        extras()->rebuild();
        // A failed ASSERT leaves this helper but not the test that called it, so the test's own
        // checks still run afterwards and may fail as a consequence.
        ASSERT_TRUE(waitUntil([this] { return extrasLoaded(); }));
        runPostedEvents();
    }
    ExtraPhotosBlock* extras() {
        return host->window->findChild<ExtraPhotosBlock*>(QStringLiteral("extraPhotosBlock"));
    }
    // Both conditions are asked, so a state that holds an earlier value while it loads again does
    // not pass as loaded.
    bool extrasLoaded() {
        const auto& s = extraPhotosProvider(*scope, id)->state();
        return !s.isLoading() && s.hasValue();
    }
    PhotoSlot* slot(const char* name) { return findShown<PhotoSlot>(host->window.get(), name); }
    // Sends a press and a release to the middle of the widget, which works for slot boxes and
    // tiles as well as buttons. The null check turns a widget that is not shown into a test
    // failure instead of a crash.
    void tap(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }
    void tapBox(const char* slotName) { tap(findShown(slot(slotName), "photoSlotBox")); }
    // Gives an empty text when no notice is shown, so a comparison with the expected sentence
    // fails readably.
    QString noticeText() {
        auto* box = findShown<InfoBox>(host->window.get(), "idCardNotice");
        return box ? box->text() : QString();
    }
    // Answers the photo delete dialog now shown.
    void answerDelete(bool yes) {
        ASSERT_TRUE(waitUntil([this] { return ModalRoute::topOf(host->window.get()); }));
        ModalRoute* route = ModalRoute::topOf(host->window.get());
        ASSERT_NE(route->findChild<QLabel*>(QStringLiteral("confirmDeletePhotoText")), nullptr);
        if (yes) {
            route->findChild<QPushButton*>(QStringLiteral("confirmDeletePhotoYes"))->click();
        } else {
            // The refusing button is picked out by its caption among all the buttons of the
            // dialog.
            for (auto* b : route->findChildren<QPushButton*>())
                if (b->text() == QStringLiteral("لأ")) b->click();
        }
        // Waits until the dialog is gone; otherwise the next topOf() could still find this one and
        // take it for a new question.
        ASSERT_TRUE(waitUntil([this] { return !ModalRoute::topOf(host->window.get()); }));
    }
    // Writes into the temporary folder, not the photo folder, so whatever later turns up in the
    // photo folder was put there by the code under test.
    QString picture(const QString& name, QColor color = Qt::darkCyan) {
        return writeTestPicture(folders.temporary() + QLatin1Char('/') + name, 320, 200, color);
    }
    std::vector<ExtraPhoto> extraRows() {
        return run([this](Db& db) { return extraPhotosOf(db, id); });
    }
    QString extrasTitle() {
        auto* title = findShown<QLabel>(extras(), "extraPhotosTitle");
        return title ? title->text() : QString();
    }
    // The tiles shown (a rebuild hides the old ones before they go).
    QList<QWidget*> shownTiles() {
        QList<QWidget*> out;
        for (QWidget* w : host->window->findChildren<QWidget*>(QStringLiteral("extraPhotoTile")))
            if (w->isVisibleTo(host->window.get())) out.append(w);
        return out;
    }
    int extraTiles() { return shownTiles().size(); }

    std::shared_ptr<FakeImagePicker> picker = std::make_shared<FakeImagePicker>();
    QString folder;
    std::int64_t id = 0;
    Navigator* navigator = nullptr;
    IdCardPhotosStatus* section = nullptr;
};

}  // namespace

TEST_F(PhotoViews, TheSectionShowsWhatIsMissingAndWhatIsThere) {
    signIn(UserRole::manager);
    open();
    EXPECT_EQ(noticeText(),
              QStringLiteral("لسه مصورتش بطاقة العميل. الصور دي إثباتك لو حصل أي خلاف."));
    EXPECT_NE(findShown(slot("photoSlotFront"), "photoSlotPlaceholder"), nullptr);
    EXPECT_NE(findShown(extras(), "extraPhotoAddTile"), nullptr);
    // The screenshot is taken once animations have ended, so it shows the settled page and not a
    // step on the way.
    waitForAnimations(host->window.get());
    saveScreenshot(*host->window, QStringLiteral("customer_photos_empty"));

    // Data from another computer: the front is found by its name in the local folder, the
    // back's file is gone; one extra photo reads, one does not.
    const QString front = QStringLiteral("عميل-%1-بطاقة-وجه.jpg").arg(id);
    writeTestPicture(folder + QLatin1Char('/') + front, 640, 400, QColor(0x2e, 0x6b, 0x8f));
    writeTestPicture(folder + QStringLiteral("/receipt.jpg"), 200, 300, QColor(0xc9, 0x8a, 0x2b));
    run([&](Db& db) {
        setCustomerPhotoPath(db, id, PhotoKind::idFront,
                             QStringLiteral("C:\\Users\\shop\\Documents\\صور_العملاء\\") + front);
        setCustomerPhotoPath(db, id, PhotoKind::idBack, QStringLiteral("/old/عميل-بطاقة-ظهر.jpg"));
        insertExtraPhoto(db, id, QStringLiteral("/old/lost.jpg"));
        insertExtraPhoto(db, id, QStringLiteral("D:\\x\\receipt.jpg"));
    });
    // Opened anew because the first section was handed the row as it stood before these writes.
    open();
    // One is missing: the front is found, while the back has a stored path but no file, which
    // counts the same as no path. The customer's own picture was never set either and is not part
    // of this count.
    EXPECT_EQ(noticeText(), QStringLiteral("ناقص 1 صورة."));
    EXPECT_NE(findShown(slot("photoSlotFront"), "photoPicture"), nullptr);
    EXPECT_NE(findShown(slot("photoSlotFront"), "photoCornerButton"), nullptr);
    EXPECT_NE(findShown(slot("photoSlotBack"), "photoSlotPlaceholder"), nullptr);
    // The title counts rows, not readable files: the lost photo and the receipt make 2.
    EXPECT_TRUE(waitUntil([this] { return extrasTitle() == QStringLiteral("صور تانية (2)"); }))
        << extrasTitle().toStdString();
    EXPECT_EQ(extraTiles(), 2);
    // A photo whose file is lost keeps its tile and shows the broken mark there, so it can still
    // be seen and dealt with. Of the two tiles that is just the one for lost.jpg.
    int broken = 0;
    for (QWidget* tile : shownTiles()) broken += findShown(tile, "photoBroken") ? 1 : 0;
    EXPECT_EQ(broken, 1);
    waitForAnimations(host->window.get());
    saveScreenshot(*host->window, QStringLiteral("customer_photos_filled"));
}

TEST_F(PhotoViews, TakingAPhotoForASlotStoresItAndCancellingWritesNothing) {
    signIn(UserRole::manager);
    open();
    picker->queueCancel();
    tapBox("photoSlotFront");
    // Two waits are needed. The slot is also idle before the tap has been handled, so isBusy()
    // alone could pass too early; the recorded title proves that the picker was really asked.
    ASSERT_TRUE(waitUntil([this] { return picker->titles.size() == 1; }));
    ASSERT_TRUE(waitUntil([this] { return !slot("photoSlotFront")->isBusy(); }));
    EXPECT_FALSE(row().idFrontPath);
    // Cancelling is the user's own choice, so no message follows it.
    EXPECT_TRUE(shownSnackText(host->window.get()).isEmpty());

    // Read after the cancelled attempt, so the rise checked below belongs to the photo that is
    // stored next.
    const auto revision = scope->dataRevision().get();
    picker->queueFile(picture(QStringLiteral("front.PNG")));
    tapBox("photoSlotFront");
    ASSERT_TRUE(waitUntil([this] { return row().idFrontPath.has_value(); }));
    EXPECT_EQ(picker->titles.last(), QStringLiteral("البطاقة — الوجه"));
    // The name is built from the customer's id and the kind of photo, and the extension comes out
    // in lower case: front.PNG picked for id 1 ends in .png.
    EXPECT_EQ(*row().idFrontPath, folder + QStringLiteral("/عميل-%1-بطاقة-وجه.png").arg(id));
    ASSERT_TRUE(
        waitUntil([this] { return findShown(slot("photoSlotFront"), "photoPicture") != nullptr; }));
    // The revision has to rise with the write, as it is the sign in this scope that data has
    // changed.
    EXPECT_GT(scope->dataRevision().get(), revision);
    EXPECT_EQ(noticeText(), QStringLiteral("ناقص 1 صورة."));
}

TEST_F(PhotoViews, AFailedSaveShowsItsOwnTextAfterThePrefix) {
    signIn(UserRole::manager);
    open();
    picker->queueFailure(QStringLiteral("الملف ده مش صورة أو مش بيتقري."));
    tapBox("photoSlotBack");
    ASSERT_TRUE(waitUntil([this] { return !shownSnackText(host->window.get()).isEmpty(); }));
    EXPECT_EQ(shownSnackText(host->window.get()),
              QStringLiteral("مقدرناش نحفظ الصورة: الملف ده مش صورة أو مش بيتقري."));
    EXPECT_EQ(SnackBar::current(host->window.get())->background(),
              QColor::fromRgb(AppColor::errorRed));
    // A failure must release the slot too, or it would stay busy and a second try would be
    // impossible.
    EXPECT_FALSE(slot("photoSlotBack")->isBusy());
    EXPECT_FALSE(row().idBackPath);
}

TEST_F(PhotoViews, TheRightAndTheHandOverAreAskedAfterThePickerAtTheWrite) {
    // The right lost while the picker was open, or the hand-over question answered no: nothing
    // is written and no file is copied in, for the slot and for an extra photo alike.
    enum class Stop { rightLost, handOverNo };
    // Four rounds run on the same customer and folder: two ways of being stopped, each tried on
    // the slot and on the extra photo tile. A round that left a row or a file behind would
    // therefore fail the next one as well.
    for (const Stop stop : {Stop::rightLost, Stop::handOverNo}) {
        for (const char* target : {"photoSlotFront", "extraPhotoAddTile"}) {
            SCOPED_TRACE(std::string(target) + (stop == Stop::rightLost ? " right" : " gate"));
            // Drops the role remembered from the round before, so the one written next is the one
            // that counts.
            resetHandoverRoleCache();
            // Each round has a single obstacle. When the right is to be lost, the role is the
            // holder's, so the hand-over question cannot be what stops the write.
            writeHandoverRole(stop == Stop::handOverNo ? HandoffRole::notHolder
                                                       : HandoffRole::holder);
            signIn(UserRole::manager);
            open();
            picker->queueFile(picture(QStringLiteral("late.png")));
            if (stop == Stop::rightLost)
                picker->whilePicking = [this] {
                    // Signs in someone who has the other rights, so the refusal can only come from
                    // the missing one. It happens while the picker is open, after the tap was
                    // already allowed.
                    signIn(UserRole::employee, allRightsBut({Permission::manageCustomers}));
                };
            const auto revision = scope->dataRevision().get();
            if (QString::fromLatin1(target) == QStringLiteral("photoSlotFront"))
                tapBox(target);
            else
                tap(findShown(extras(), target));
            if (stop == Stop::rightLost) {
                ASSERT_TRUE(waitUntil([this] {
                    return shownSnackText(host->window.get()) ==
                           QStringLiteral("إدارة العملاء مش من صلاحياتك.");
                }));
            } else {
                ASSERT_TRUE(waitUntil([this] {
                    return host->window->findChild<QPushButton*>(QStringLiteral("confirmNo"));
                }));
                EXPECT_EQ(picker->titles.size(), 1);  // the question comes after the picker
                host->window->findChild<QPushButton*>(QStringLiteral("confirmNo"))->click();
                ASSERT_TRUE(waitUntil([this] { return !ModalRoute::topOf(host->window.get()); }));
            }
            // Both the slot and the extra photos are checked whichever of them was tapped, along
            // with the folder and the revision.
            EXPECT_FALSE(row().idFrontPath);
            EXPECT_TRUE(extraRows().empty());
            EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
            EXPECT_EQ(scope->dataRevision().get(), revision);
            // The hook must go, or the hand-over rounds that follow would lose the right as well.
            // The titles are emptied because such a round expects exactly one.
            picker->whilePicking = nullptr;
            picker->titles.clear();
            host.reset();
        }
    }
    // The last round ends as a role that is not the holder; the remembered role is dropped so that
    // it does not reach later tests.
    resetHandoverRoleCache();
}

// A picked file that is gone and a database that may not be written get their own sentences,
// never the error's own text.
TEST_F(PhotoViews, AGoneSourceAndAReadOnlyFileHaveTheirOwnSentences) {
    signIn(UserRole::manager);
    open();
    // This file was never written, which to the copy looks the same as a picture deleted between
    // the pick and the save.
    picker->queueFile(folders.temporary() + QStringLiteral("/اتمسحت.png"));
    tapBox("photoSlotFront");
    ASSERT_TRUE(waitUntil([this] { return !shownSnackText(host->window.get()).isEmpty(); }));
    EXPECT_EQ(shownSnackText(host->window.get()),
              QStringLiteral("مقدرناش نحفظ الصورة: ") + missingSourceSentence());
    EXPECT_FALSE(row().idFrontPath);
    EXPECT_FALSE(slot("photoSlotFront")->isBusy());

    auto* edit = findShown<QLineEdit>(host->window.get(), "nationalIdEdit");
    ASSERT_NE(edit, nullptr);
    edit->setText(QStringLiteral("29901011234567"));
    {
        // The fault lasts as long as this object, so the block spans both the click and the wait
        // for its result. The row is read after the block, with writing possible again.
        FileCallFaults readOnly(FileCallFaults::Fault::readOnlyFolder, folders.documents());
        findShown<QToolButton>(host->window.get(), "nationalIdSave")->click();
        // Waits for this very sentence and not for just any message, as the one from the failed
        // photo may still be on show.
        ASSERT_TRUE(waitUntil([this] {
            return shownSnackText(host->window.get()) ==
                   QStringLiteral("مقدرناش نحفظ: ") + readOnlySentence();
        }));
    }
    EXPECT_FALSE(row().nationalId);
}

TEST_F(PhotoViews, TheCornerButtonDeletesTheSlotPhotoOnlyWhenConfirmed) {
    signIn(UserRole::manager);
    const QString file = writeTestPicture(folder + QStringLiteral("/عميل-1-بطاقة-ظهر.jpg"));
    run([&](Db& db) { setCustomerPhotoPath(db, id, PhotoKind::idBack, file); });
    open();
    tap(findShown(slot("photoSlotBack"), "photoCornerButton"));
    answerDelete(false);
    // After a refusal the row still names the file; the same button is then used again, so the
    // first dialog must have left it working.
    EXPECT_EQ(row().idBackPath, file);

    tap(findShown(slot("photoSlotBack"), "photoCornerButton"));
    answerDelete(true);
    // The row is cleared first, then the file goes.
    ASSERT_TRUE(waitUntil([&] { return !row().idBackPath && !QFile::exists(file); }));
    ASSERT_TRUE(waitUntil(
        [this] { return findShown(slot("photoSlotBack"), "photoSlotPlaceholder") != nullptr; }));
}

TEST_F(PhotoViews, TheViewerShowsThePictureAndDeletesIt) {
    signIn(UserRole::manager);
    const QString file =
        writeTestPicture(folder + QStringLiteral("/عميل-1-بطاقة-وجه.jpg"), 800, 500, Qt::darkBlue);
    run([&](Db& db) { setCustomerPhotoPath(db, id, PhotoKind::idFront, file); });
    open();
    tapBox("photoSlotFront");
    ASSERT_TRUE(waitUntil([this] {
        return qobject_cast<QWidget*>(navigator->topPage())->objectName() ==
               QStringLiteral("photoViewerPage");
    }));
    // The cast is unchecked and relies on the wait above, which has matched the page's object
    // name.
    auto* viewer = static_cast<PhotoViewerPage*>(navigator->topPage());
    EXPECT_EQ(findShown<QLabel>(viewer, "photoViewerTitle")->text(),
              QStringLiteral("البطاقة — الوجه"));
    viewer->zoomBy(2.0);
    EXPECT_DOUBLE_EQ(viewer->zoom(), 2.0);
    // Zoom factors multiply: 1.0 by 2.0 gives 2.0, and 2.0 by 0.1 would give 0.2, which is held at
    // 1.0.
    viewer->zoomBy(0.1);
    EXPECT_DOUBLE_EQ(viewer->zoom(), 1.0);  // never smaller than fitted
    waitForAnimations(host->window.get());
    saveScreenshot(*host->window, QStringLiteral("customer_photo_viewer"));
    // The black bar's back arrow reads under the pointer and pressed.
    auto* back = findShown<QToolButton>(viewer, "photoViewerBack");
    ASSERT_NE(back, nullptr);
    QTest::mouseMove(back);
    // The pointer's move reaches the button in a later event turn; measured sooner, the icon would
    // still have its resting look.
    ASSERT_TRUE(waitUntil([&] { return back->underMouse(); }));
    EXPECT_GT(iconContrast(*back), 3.0) << "under the pointer";
    back->setDown(true);
    EXPECT_GT(iconContrast(*back), 3.0) << "pressed";
    // setDown() changes the look without emitting clicked(), so the viewer is still open for the
    // deletion that follows.
    back->setDown(false);

    findShown<QPushButton>(viewer, "photoViewerDelete")->click();
    answerDelete(true);
    // The row and the file are checked without another wait, so both must already be gone when the
    // viewer closes.
    ASSERT_TRUE(waitUntil([this] { return navigator->depth() == 1; }));
    EXPECT_FALSE(row().idFrontPath);
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(PhotoViews, ExtraPhotosAreAddedReplacedAsNewOnesAndDeleted) {
    signIn(UserRole::manager);
    open();
    picker->queueFile(picture(QStringLiteral("receipt.jpg"), Qt::darkYellow));
    tap(findShown(extras(), "extraPhotoAddTile"));
    ASSERT_TRUE(waitUntil([this] { return extraTiles() == 1; }));
    EXPECT_EQ(picker->titles.last(), QStringLiteral("صورة زيادة"));
    EXPECT_TRUE(waitUntil([this] { return extrasTitle() == QStringLiteral("صور تانية (1)"); }))
        << extrasTitle().toStdString();

    // "Replace" from the viewer adds a second picture and keeps the first.
    clock->advanceSeconds(1);
    // value(0) gives null on an empty list, which tap() reports as a failure, where an index would
    // run past the end.
    tap(shownTiles().value(0));
    ASSERT_TRUE(waitUntil([this] { return navigator->depth() == 2; }));
    // The clock was moved on a second because an extra photo's file name carries the clock's
    // milliseconds; the second picture thus gets a time of its own.
    picker->queueFile(picture(QStringLiteral("serial.jpg"), Qt::darkMagenta));
    findShown<QPushButton>(navigator->topPage(), "photoViewerReplace")->click();
    // Both conditions belong to one replacement: the new tile is there and the viewer has closed
    // by itself.
    ASSERT_TRUE(waitUntil([this] { return extraTiles() == 2 && navigator->depth() == 1; }));
    const std::vector<ExtraPhoto> rows = extraRows();
    ASSERT_EQ(rows.size(), 2u);
    for (const ExtraPhoto& p : rows) EXPECT_TRUE(QFile::exists(p.path));

    tap(findShown(shownTiles().value(0), "photoCornerButton"));
    answerDelete(true);
    ASSERT_TRUE(waitUntil([this] { return extraTiles() == 1; }));
    ASSERT_EQ(extraRows().size(), 1u);
    // One row and one file remain, so deleting a photo takes its own file and leaves the other's
    // in place.
    EXPECT_EQ(folderEntries(folder).size(), 1);
}

TEST_F(PhotoViews, WithoutManageCustomersTheSectionOnlyShows) {
    signIn(UserRole::employee,
           withoutPermission(PermissionSet(255), Permission::manageCustomers).mask());
    // The same file serves as the front and as an extra photo, so a slot and a tile both have a
    // picture on which a corner button could appear.
    const QString file = writeTestPicture(folder + QStringLiteral("/عميل-1-بطاقة-وجه.jpg"));
    run([&](Db& db) {
        setCustomerPhotoPath(db, id, PhotoKind::idFront, file);
        insertExtraPhoto(db, id, file);
    });
    open();
    EXPECT_EQ(findShown(host->window.get(), "photoCornerButton"), nullptr);
    EXPECT_EQ(findShown(host->window.get(), "extraPhotoAddTile"), nullptr);
    EXPECT_TRUE(findShown<QLineEdit>(host->window.get(), "nationalIdEdit")->isReadOnly());
    // The back is empty, and for someone with the right a tap there would ask the picker. Nothing
    // is expected to happen, so there is nothing to wait for; one run of the posted events gives a
    // wrong request the chance to show.
    tapBox("photoSlotBack");
    runPostedEvents();
    EXPECT_TRUE(picker->titles.isEmpty());

    // Looking stays allowed: a filled slot still opens the viewer, only without its two changing
    // buttons.
    tapBox("photoSlotFront");
    ASSERT_TRUE(waitUntil([this] { return navigator->depth() == 2; }));
    EXPECT_EQ(findShown(navigator->topPage(), "photoViewerReplace"), nullptr);
    EXPECT_EQ(findShown(navigator->topPage(), "photoViewerDelete"), nullptr);
}

TEST_F(PhotoViews, TheNationalIdIsTypedAsDigitsAndSavedAloneOrRefused) {
    signIn(UserRole::manager);
    run([&](Db& db) { setCustomerNationalId(db, id, QStringLiteral("111")); });
    const auto other = customer(QStringLiteral("منى عادل"), QStringLiteral("0111"));
    run([&](Db& db) { setCustomerNationalId(db, other, QStringLiteral("29901011234567")); });
    open();
    auto* edit = findShown<QLineEdit>(host->window.get(), "nationalIdEdit");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("111"));
    EXPECT_EQ(findShown(host->window.get(), "nationalIdSave"), nullptr);

    // Typed after the stored 111, only the 2 gets in, giving 1112. The letter, the Arabic-Indic
    // digit, the space and the dash are dropped, so that digit is not converted to 3 either.
    typeText(edit, QStringLiteral("2a٣ -"));
    EXPECT_EQ(edit->text(), QStringLiteral("1112"));
    EXPECT_NE(findShown(host->window.get(), "nationalIdSave"), nullptr);
    edit->setText(QStringLiteral("111"));  // the stored one again: nothing to save
    EXPECT_EQ(findShown(host->window.get(), "nationalIdSave"), nullptr);

    // This number already belongs to the second customer, so saving is refused with that
    // customer's name and the stored 111 stays.
    edit->setText(QStringLiteral("29901011234567"));
    findShown<QToolButton>(host->window.get(), "nationalIdSave")->click();
    ASSERT_TRUE(waitUntil([this] { return !shownSnackText(host->window.get()).isEmpty(); }));
    EXPECT_EQ(shownSnackText(host->window.get()), QStringLiteral("الرقم ده مسجّل على منى عادل"));
    EXPECT_EQ(row().nationalId, QStringLiteral("111"));

    edit->clear();
    findShown<QToolButton>(host->window.get(), "nationalIdSave")->click();
    // The refusal may still be on show, so the wait is for the success text itself.
    ASSERT_TRUE(waitUntil([this] {
        return shownSnackText(host->window.get()) == QStringLiteral("الرقم القومي اتحفظ");
    }));
    EXPECT_FALSE(row().nationalId);  // cleared: none, not an empty text
    // The save button appears while the field differs from the stored number; after the save they
    // agree again, both being empty.
    EXPECT_EQ(findShown(host->window.get(), "nationalIdSave"), nullptr);
    EXPECT_EQ(row().name, QStringLiteral("سامي فؤاد"));
}
