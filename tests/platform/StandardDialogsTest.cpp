// Qt's own dialogs as the program shows them: in Arabic, right to left, and the picture
// picker opening where the user keeps pictures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QTreeView>
#include <memory>
#include <vector>

#include "platform/BackupFilePicker.h"
#include "platform/ImagePicker.h"
#include "platform/PdfPrinter.h"
#include "platform/ui/BackupFileDialog.h"
#include "platform/ui/ImageFileDialog.h"
#include "platform/ui/QtFileDialogs.h"
#include "shell/QtTranslations.h"
#include "shell/ui/AppRoot.h"
#include "testkit/AwaitTask.h"
#include "testkit/Screenshot.h"
#include "testkit/TempFolders.h"
#include "testkit/WidgetFixture.h"

namespace {

// The folder holding Qt's Arabic texts, or empty when this machine has none.
QString arabicQtTranslationFolder() {
    for (const QString& folder : qtTranslationFolders())
        if (QFileInfo::exists(QDir(folder).filePath(QStringLiteral("qtbase_ar.qm")))) return folder;
    return {};
}

bool hasArabicLetter(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x0600 && c.unicode() <= 0x06FF) return true;
    return false;
}

// A one-page A5 PDF with a black square on it.
QByteArray onePagePdf() {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A5));
    writer.setResolution(72);
    QPainter painter(&writer);
    painter.fillRect(QRectF(100, 100, 100, 100), Qt::black);
    painter.end();
    return bytes;
}

class StandardDialogs : public WidgetFixture {
  protected:
    // The program's start: the root builds the window's content and sets up the texts.
    void SetUp() override { root = std::make_unique<AppRoot>(); }
    // Qt's own picture picker, the one a desktop without a native dialog shows, shown at the
    // size it opens with in a home that has a Pictures folder.
    std::unique_ptr<QFileDialog> showQtPicker(const TempFolders& home) {
        QDir().mkpath(home.root() + QStringLiteral("/Pictures"));
        std::unique_ptr<QFileDialog> dialog(
            newImageFileDialog(window(), QStringLiteral("صورة البطاقة")));
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->show();
        waitUntil([&] { return dialog->isVisible(); });
        return dialog;
    }
    std::unique_ptr<AppRoot> root;
};

}  // namespace

TEST_F(StandardDialogs, QtsOwnTextsAreArabicAfterStartUp) {
    if (arabicQtTranslationFolder().isEmpty())
        GTEST_SKIP() << "qtbase_ar.qm is in none of "
                     << qtTranslationFolders().join(", ").toStdString()
                     << " (Debian: qt6-translations-l10n): Qt's own dialogs stay in English";
    const struct {
        const char* context;
        const char* text;
    } texts[] = {
        {"QPrintDialog", "Print"},
        {"QFileDialog", "Look in:"},
        {"QFileDialog", "File &name:"},
        {"QPlatformTheme", "Cancel"},
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(t.text);
        const QString shown = QCoreApplication::translate(t.context, t.text);
        EXPECT_TRUE(hasArabicLetter(shown)) << shown.toStdString();
    }
    EXPECT_EQ(QApplication::layoutDirection(), Qt::RightToLeft);
}

TEST_F(StandardDialogs, ThePicturePickerOpensInPicturesElseDocuments) {
    TempFolders home;
    EXPECT_EQ(imagePickerStartFolder(), home.documents());
    const QString pictures = home.root() + QStringLiteral("/Pictures");
    ASSERT_TRUE(QDir().mkpath(pictures));
    EXPECT_EQ(imagePickerStartFolder(), pictures);

    std::unique_ptr<QFileDialog> dialog(
        newImageFileDialog(window(), QStringLiteral("صورة البطاقة")));
    EXPECT_EQ(QDir::cleanPath(dialog->directory().absolutePath()), QDir::cleanPath(pictures));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
}

TEST_F(StandardDialogs, TheQtFileDialogReadsRightToLeft) {
    TempFolders home;
    const std::unique_ptr<QFileDialog> dialog = showQtPicker(home);
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->layoutDirection(), Qt::RightToLeft);
    auto* lookIn = dialog->findChild<QLabel*>(QStringLiteral("lookInLabel"));
    ASSERT_NE(lookIn, nullptr);
    EXPECT_EQ(lookIn->text(), QCoreApplication::translate("QFileDialog", "Look in:"));
    // The label stands at the right, where an Arabic reader starts.
    EXPECT_GT(lookIn->mapTo(dialog.get(), QPoint(0, 0)).x(), dialog->width() / 2);
    // The places list and the name column have room to be read.
    auto* places = dialog->findChild<QWidget*>(QStringLiteral("sidebar"));
    ASSERT_NE(places, nullptr);
    EXPECT_GE(places->width(), 140);
    auto* files = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(files, nullptr);
    EXPECT_GE(files->header()->sectionSize(0), 200);
    if (!arabicQtTranslationFolder().isEmpty()) {
        EXPECT_TRUE(hasArabicLetter(lookIn->text()));
    }
    saveScreenshot(*dialog, QStringLiteral("image_picker_dialog"));
}

// The system print dialog a receipt or a statement opens: right to left, and its buttons in
// Arabic where Debian's translations are installed.
TEST_F(StandardDialogs, ThePrintDialogReadsRightToLeftInArabic) {
    SystemPdfPrinter printer;
    const PrintPageFormat a5{419.53, 595.28, 28.35, 28.35, 28.35, 28.35};
    auto task = printer.printPdf(QStringLiteral("كشف-حساب"), a5,
                                 [](const PrintPageFormat&) { return onePagePdf(); });
    QPrintDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QPrintDialog*>(w); d && d->isVisible()) dialog = d;
        return dialog != nullptr;
    }));
    EXPECT_EQ(dialog->layoutDirection(), Qt::RightToLeft);
    auto* box = dialog->findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    const QList<QAbstractButton*> buttons = box->buttons();
    ASSERT_FALSE(buttons.isEmpty());
    if (!arabicQtTranslationFolder().isEmpty()) {
        for (QAbstractButton* b : buttons) {
            SCOPED_TRACE(b->text().toStdString());
            EXPECT_TRUE(hasArabicLetter(b->text()));
        }
    }
    saveScreenshot(*dialog, QStringLiteral("print_dialog"));
    dialog->reject();
    EXPECT_FALSE(awaitTask(std::move(task)));
}

// Opened at its own size, the picker stands within the screen, its "look in" box draws the
// folder's path left to right beside its icon, whole where it has the room, else cut at folder
// boundaries with the whole path in the box's tool tip, and it has room for the name, size and
// type columns. Wherever the temporary folder is (TMPDIR of 80 letters).
TEST_F(StandardDialogs, ThePicturePickerOpensWithRoomForThePathAndColumns) {
    TempFolders home;
    const std::unique_ptr<QFileDialog> dialog = showQtPicker(home);
    ASSERT_TRUE(dialog->isVisible());
    runPostedEvents();
    auto* lookIn = dialog->findChild<QComboBox*>(QStringLiteral("lookInCombo"));
    ASSERT_NE(lookIn, nullptr);
    const QString path = lookIn->currentText();
    EXPECT_FALSE(path.isEmpty());
    EXPECT_EQ(lookIn->toolTip(), path);
    // The path reads left to right; the kinds of files go by their names alone.
    EXPECT_EQ(lookIn->layoutDirection(), Qt::LeftToRight);
    auto* kinds = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(kinds, nullptr);
    EXPECT_EQ(kinds->currentText(), QStringLiteral("الصور"));
    QStyleOptionComboBox option;
    option.initFrom(lookIn);
    option.editable = lookIn->isEditable();
    const QRect field = lookIn->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                        QStyle::SC_ComboBoxEditField, lookIn);
    // The dialog within the screen (the offscreen one is 800 wide), and the box shows the path
    // left to right from its root: whole where it has the room, else cut at folder boundaries.
    EXPECT_LE(dialog->frameGeometry().width(), dialog->screen()->availableGeometry().width());
    lookIn->repaint();
    const QString shown = lookIn->property("shownPath").toString();
    EXPECT_EQ(shown, folderPathFitting(path, lookIn->fontMetrics(),
                                       field.width() - lookIn->iconSize().width() - 4));
    EXPECT_TRUE(shown.startsWith(QDir::separator())) << shown.toStdString();
    EXPECT_LE(lookIn->iconSize().width() + 4 + lookIn->fontMetrics().horizontalAdvance(shown),
              field.width())
        << shown.toStdString();
    // As drawn: the text's first ink (the root's "/") right after the icon, not pushed along by
    // a right-to-left layout that sends the "/" to the far end and cuts the last folder.
    const QImage drawn = lookIn->grab().toImage();
    const int textStart = field.left() + lookIn->iconSize().width() + 4;
    int firstInk = -1;
    for (int x = textStart; x <= field.right() && firstInk < 0; ++x)
        for (int y = field.top(); y <= field.bottom(); ++y)
            if (QColor(drawn.pixel(x, y)).lightness() < 128) {
                firstInk = x;
                break;
            }
    EXPECT_GE(firstInk, textStart);
    EXPECT_LE(firstInk, textStart + 6) << shown.toStdString();
    if (shown != path) {
        EXPECT_TRUE(shown.contains(QChar(u'\u2026'))) << shown.toStdString();
        EXPECT_TRUE(path.endsWith(shown.mid(shown.indexOf(QChar(u'\u2026')) + 1)))
            << shown.toStdString();
    }
    auto* files = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(files, nullptr);
    int columns = 0;
    for (int c = 0; c < 3; ++c) columns += files->header()->sectionSize(c);
    EXPECT_LE(columns, files->viewport()->width());
    saveScreenshot(*dialog, QStringLiteral("image_picker_dialog_opened"));
}

// A path too long for the box loses whole folders from its middle, never its root's "/" or a
// folder's end, until only the root and the last folder are left; the last folder is cut last.
TEST(FolderPathFitting, CutsWholeFoldersFromTheMiddle) {
    const QFontMetrics metrics(QApplication::font());
    const QString path = QStringLiteral("/tmp/platform_tests-tFMory/nested/Pictures");
    const auto wide = [&](const QString& t) { return metrics.horizontalAdvance(t); };
    const QString e(QChar(u'\u2026'));
    struct Case {
        int width;
        QString shown;
    };
    const std::vector<Case> cases = {
        {wide(path), path},
        {wide(path) - 1, QStringLiteral("/tmp/") + e + QStringLiteral("/nested/Pictures")},
        {wide(QStringLiteral("/tmp/") + e + QStringLiteral("/Pictures")),
         QStringLiteral("/tmp/") + e + QStringLiteral("/Pictures")},
        {wide(QStringLiteral("/tmp/") + e + QStringLiteral("/Pictures")) - 1,
         QStringLiteral("/") + e + QStringLiteral("/Pictures")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(folderPathFitting(path, metrics, c.width), c.shown) << c.width;
    const QString tiny = folderPathFitting(path, metrics, wide(QStringLiteral("/…/Pic")));
    EXPECT_TRUE(tiny.startsWith(QStringLiteral("/") + e + QStringLiteral("/P")))
        << tiny.toStdString();
    EXPECT_LE(wide(tiny), wide(QStringLiteral("/…/Pic")));
}

TEST_F(StandardDialogs, TheBackupChooserOpensInDownloadsElseDocuments) {
    TempFolders home;
    EXPECT_EQ(backupPickerStartFolder(), home.documents());
    const QString downloads = home.root() + QStringLiteral("/Downloads");
    ASSERT_TRUE(QDir().mkpath(downloads));
    EXPECT_EQ(backupPickerStartFolder(), downloads);
    std::unique_ptr<QFileDialog> dialog(newBackupFileDialog(window()));
    EXPECT_EQ(QDir::cleanPath(dialog->directory().absolutePath()), QDir::cleanPath(downloads));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
}

// Opening in Documents, the chooser shows the backups and folders there but not the live database
// it is told not to offer, in either type group; the file model keeps its order, folders first.
TEST_F(StandardDialogs, TheBackupChooserLeavesOutTheFilesItMustNotOffer) {
    TempFolders home;
    const QString documents = home.documents();
    const QString live = documents + QStringLiteral("/morvek.sqlite");
    for (const QString& name :
         {QStringLiteral("morvek.sqlite"), QStringLiteral("morvek.sqlite-wal"),
          QStringLiteral("old.sqlite"), QStringLiteral("نسخة_1.zip")}) {
        QFile f(documents + u'/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    ASSERT_TRUE(QDir().mkpath(documents + QStringLiteral("/zzz")));
    std::unique_ptr<QFileDialog> dialog(
        newBackupFileDialog(window(), {live, live + QStringLiteral("-wal")}));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->show();
    auto* files = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(files, nullptr);
    QAbstractItemModel* model = files->model();
    const auto names = [&] {
        QStringList out;
        const QModelIndex root = files->rootIndex();
        for (int r = 0; r < model->rowCount(root); ++r)
            out << model->index(r, 0, root).data().toString();
        return out;
    };
    for (const QString& group : dialog->nameFilters()) {
        SCOPED_TRACE(group.toStdString());
        dialog->selectNameFilter(group);
        ASSERT_TRUE(waitUntil([&] {
            return names().contains(QStringLiteral("old.sqlite")) &&
                   names().contains(QStringLiteral("نسخة_1.zip"));
        })) << names().join(u' ').toStdString();
        EXPECT_FALSE(names().contains(QStringLiteral("morvek.sqlite")));
        EXPECT_FALSE(names().contains(QStringLiteral("morvek.sqlite-wal")));
        EXPECT_EQ(names().value(0), QStringLiteral("zzz")) << names().join(u' ').toStdString();
    }
}

// The file list of Qt's own chooser speaks the program's Arabic, with Latin digits: sizes,
// the kind of a folder and the dates; and Qt's texts carry no Alt-key marks under their letters.
TEST_F(StandardDialogs, TheChoosersFileListIsArabicWithLatinDigits) {
    EXPECT_EQ(fileSizeText(512), QStringLiteral("512 بايت"));
    EXPECT_EQ(fileSizeText(1536), QStringLiteral("1.5 ك.بايت"));
    EXPECT_EQ(fileSizeText(25 * 1024 * 1024), QStringLiteral("25 م.بايت"));
    EXPECT_EQ(fileDateText(QDateTime(QDate(2026, 12, 17), QTime(8, 5))),
              QStringLiteral("17 ديسمبر 2026 08:05"));

    TempFolders home;
    const QString downloads = home.root() + QStringLiteral("/Downloads");
    ASSERT_TRUE(QDir().mkpath(downloads + QStringLiteral("/نسخ قديمة")));
    QFile backup(downloads + QStringLiteral("/بيلومار-نسخة.zip"));
    ASSERT_TRUE(backup.open(QIODevice::WriteOnly));
    backup.write(QByteArray(3000, 'z'));
    backup.close();
    std::unique_ptr<QFileDialog> dialog(newBackupFileDialog(window()));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->show();
    auto* files = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(files, nullptr);
    QAbstractItemModel* model = files->model();
    const auto rowNamed = [&](const QString& name) {
        const QModelIndex root = files->rootIndex();
        for (int r = 0; r < model->rowCount(root); ++r)
            if (model->index(r, 0, root).data().toString() == name) return r;
        return -1;
    };
    ASSERT_TRUE(waitUntil([&] {
        return rowNamed(QStringLiteral("بيلومار-نسخة.zip")) >= 0 &&
               rowNamed(QStringLiteral("نسخ قديمة")) >= 0;
    }));
    const QModelIndex root = files->rootIndex();
    const int file = rowNamed(QStringLiteral("بيلومار-نسخة.zip"));
    const int folder = rowNamed(QStringLiteral("نسخ قديمة"));
    EXPECT_EQ(model->index(file, 1, root).data().toString(), QStringLiteral("2.9 ك.بايت"));
    EXPECT_EQ(model->index(folder, 2, root).data().toString(), QStringLiteral("مجلد"));
    const QString date = model->index(file, 3, root).data().toString();
    // The size and date columns hold their texts whole.
    EXPECT_TRUE(waitUntil([&] {
        const QFontMetrics metrics = files->fontMetrics();
        return files->header()->sectionSize(1) >=
                   metrics.horizontalAdvance(model->index(file, 1, root).data().toString()) &&
               files->header()->sectionSize(3) >= metrics.horizontalAdvance(date);
    }));
    EXPECT_TRUE(hasArabicLetter(date)) << date.toStdString();
    for (const QChar c : date)
        EXPECT_FALSE((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                     (c.unicode() >= 0x0660 && c.unicode() <= 0x0669))
            << date.toStdString();
    saveScreenshot(*dialog, QStringLiteral("backup_file_chooser"));
    if (!arabicQtTranslationFolder().isEmpty()) {
        for (const char* text : {"File &name:", "&Open", "&New Folder"}) {
            const QString shown = QCoreApplication::translate("QFileDialog", text);
            EXPECT_TRUE(hasArabicLetter(shown)) << text;
            EXPECT_FALSE(shown.contains(u'&')) << shown.toStdString();
        }
        EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "Folder"),
                  QStringLiteral("مجلد"));
        // The print dialog's "more" points along the reading, to the left.
        EXPECT_EQ(QCoreApplication::translate("QPrintDialog", "&Options >>"),
                  QStringLiteral("خيارات <<"));
        EXPECT_EQ(QCoreApplication::translate("QPrintDialog", "&Options <<"),
                  QStringLiteral("خيارات >>"));
    }
}
