/*
 * Checks how reports and other documents are saved to disk and what the user is told afterwards.
 * The fixture tests run the whole path: a file is written into the reports folder under temporary
 * documents, a fake revealer records the path it was asked to open, and a snack bar appears on the
 * window. The remaining tests cover the sentence chosen for each error code and run the saving
 * routes against disks that refuse writes. A rule runs through them: a failed save throws a
 * readable sentence or the writer's own exception, and leaves no partial file.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <functional>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "documents/CsvText.h"
#include "documents/Delivery.h"
#include "documents/ExcelExport.h"
#include "documents/ReportFiles.h"
#include "documents/ui/ReportSaving.h"
#include "kit/SnackBar.h"
#include "kit/Theme.h"
#include "platform/ShareSheet.h"
#include "testkit/AwaitTask.h"
#include "testkit/FakeDelivery.h"
#include "testkit/FileCallFaults.h"
#include "testkit/TempFolders.h"
#include "testkit/WidgetFixture.h"

namespace {

class ReportSaving : public WidgetFixture {
  protected:
    QString reportsFolder() const {
        return folders.documents() + QLatin1Char('/') + reportsFolderName();
    }
    // Waits for the whole task and returns the path of the saved file. An exception from the save
    // comes out of this call, which the failure tests depend on.
    QString save(const QString& text, const QString& name) {
        return awaitTask(saveReportAndOpenFolder(text, name, QPointer<QWidget>(window())));
    }
    // A file that cannot be opened gives the same empty result as an empty file, so the tests
    // compare it with content that is not empty.
    QByteArray contentOf(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Hidden entries are included so that a file written aside under a hidden name is also seen. A
    // folder that does not exist gives an empty list.
    QStringList entries() const {
        return QDir(reportsFolder())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    TempFolders folders;
    DeliveryFakes fakes;
};

}  // namespace

TEST_F(ReportSaving, CreatesTheFolderRevealsTheFileAndShowsTheGreenMessage) {
    // The folder must be missing at the start, otherwise the test would not show that saving
    // creates it.
    ASSERT_FALSE(QDir(reportsFolder()).exists());
    const QString path = save(QStringLiteral("\uFEFFأ,ب\r\n"), QStringLiteral("تقرير.csv"));
    EXPECT_EQ(path, reportsFolder() + QStringLiteral("/تقرير.csv"));
    // The U+FEFF at the head of the text becomes the three bytes EF BB BF, exactly once: the save
    // encodes the text as UTF-8 and adds no mark of its own.
    EXPECT_EQ(contentOf(path), QByteArray("\xEF\xBB\xBF") + "أ,ب\r\n");
    EXPECT_EQ(fakes.revealer->revealed, QStringList{path});
    SnackBar* snack = SnackBar::current(window());
    ASSERT_NE(snack, nullptr);
    EXPECT_EQ(snack->text(),
              QStringLiteral("الملف اتحفظ والمجلد اتفتح — دوس عليه مرتين يفتح بإكسل."));
    EXPECT_EQ(snack->background(), QColor::fromRgb(AppColor::successGreen));
    EXPECT_EQ(snack->duration(), SnackDuration::reportSaved);
}

TEST_F(ReportSaving, ASecondSaveUnderOneNameLeavesOneFileWithTheSecondContent) {
    save(QStringLiteral("الأول"), QStringLiteral("a.csv"));
    const QString path = save(QStringLiteral("التاني"), QStringLiteral("a.csv"));
    // One entry means that the second save replaced the first file, with no numbered copy and no
    // temporary file beside it.
    EXPECT_EQ(entries(), QStringList{QStringLiteral("a.csv")});
    EXPECT_EQ(contentOf(path), QStringLiteral("التاني").toUtf8());
}

// A name from data cannot leave the reports folder or carry characters Windows refuses.
TEST_F(ReportSaving, FileNamesFromDataStayInTheFolder) {
    // The name tries to climb two folders and holds a colon, quotes and a question mark. The file
    // must still land directly in the reports folder, as a single entry.
    const QString path = save(QStringLiteral("x"), QStringLiteral("../../علي: \"كشف\"?.csv"));
    EXPECT_EQ(QFileInfo(path).absolutePath(), reportsFolder());
    EXPECT_EQ(entries().size(), 1);
    EXPECT_FALSE(entries().first().contains(QLatin1Char('/')));
    EXPECT_FALSE(entries().first().contains(QLatin1Char(':')));
}

TEST_F(ReportSaving, AFailingWriteLeavesNothingUnderTheFinalNameAndNoMessage) {
    // The final name is taken by a folder: the write aside succeeds, the rename cannot.
    ASSERT_TRUE(QDir().mkpath(reportsFolder() + QStringLiteral("/due.csv/inside")));
    try {
        save(QStringLiteral("x"), QStringLiteral("due.csv"));
        // Not fatal, so the checks below still report what a save that wrongly succeeded left
        // behind.
        ADD_FAILURE() << "the save went through";
    } catch (const std::exception& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  saveFailureSentence(std::make_error_code(std::errc::is_a_directory)));
    }
    // Only the folder made by the test remains, so the file written aside was removed after the
    // rename failed. Nothing was revealed and no message was shown either.
    EXPECT_EQ(entries(), QStringList{QStringLiteral("due.csv")});
    EXPECT_TRUE(QFileInfo(reportsFolder() + QStringLiteral("/due.csv")).isDir());
    EXPECT_TRUE(fakes.revealer->revealed.isEmpty());
    EXPECT_EQ(SnackBar::current(window()), nullptr);
}

TEST_F(ReportSaving, AReportsFolderThatCannotBeMadeFailsWithAnArabicSentence) {
    // A plain file takes the path of the reports folder, so the folder cannot be created and the
    // failure comes before any report is written.
    QFile blocker(reportsFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    try {
        save(QStringLiteral("x"), QStringLiteral("a.csv"));
        FAIL() << "the save went through";
    } catch (const std::exception& e) {
        // A file where the folder should be is not a full disk.
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  QStringLiteral("مقدرناش نحفظ الملف — الفولدر اللي بنحفظ فيه مش موجود، أو فيه ملف "
                                 "أو فولدر تاني بنفس الاسم. اتأكد من فولدر المستندات وجرّب تاني."));
    }
}

// Each cause of a save that failed has its own sentence; only a full disk speaks of space.
TEST(ReportSaveFailure, EachCauseHasItsOwnSentence) {
    const QString readOnly = QStringLiteral(
        "مقدرناش نحفظ الملف — الفولدر ده للقراءة بس أو البرنامج ملوش صلاحية يكتب فيه. اتأكد من "
        "صلاحياته وجرّب تاني.");
    const QString full =
        QStringLiteral("مقدرناش نحفظ الملف على الجهاز — اتأكد إن فيه مساحة فاضية.");
    const QString missing = QStringLiteral(
        "مقدرناش نحفظ الملف — الفولدر اللي بنحفظ فيه مش موجود، أو فيه ملف أو فولدر تاني بنفس "
        "الاسم. اتأكد من فولدر المستندات وجرّب تاني.");
    const QString other = QStringLiteral(
        "مقدرناش نحفظ الملف على الجهاز — جرّب تاني، ولو اتكررت اتأكد إن الهارد أو الفلاشة سليمة.");
    // Ten codes share four sentences. A file too large counts as lack of space, and a path taken
    // by the wrong kind of entry counts as a missing folder. A code outside these groups, such as
    // io_error, gets the general sentence, which speaks of the drive and not of space.
    const struct {
        std::errc code;
        QString expected;
    } cases[] = {
        {std::errc::permission_denied, readOnly},
        {std::errc::operation_not_permitted, readOnly},
        {std::errc::read_only_file_system, readOnly},
        {std::errc::no_space_on_device, full},
        {std::errc::file_too_large, full},
        {std::errc::no_such_file_or_directory, missing},
        {std::errc::not_a_directory, missing},
        {std::errc::file_exists, missing},
        {std::errc::is_a_directory, missing},
        {std::errc::io_error, other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(saveFailureSentence(std::make_error_code(c.code)), c.expected)
            << static_cast<int>(c.code);
}

// The file is saved whatever the file manager does; the message says the folder was opened only
// when it was, and otherwise where the file is.
TEST_F(ReportSaving, TheMessageSaysTheFolderOpenedOnlyWhenItDid) {
    struct Case {
        const char* what;
        bool opens;
        bool throws;
        QString message;
    };
    const QString where = QStringLiteral(
        "الملف اتحفظ في مجلد «بيلومار-تقارير» في المستندات — دوس عليه مرتين يفتح بإكسل.");
    // In the last case the revealer is set both to open and to throw. The exception decides: the
    // user is told where the file is, and the save itself still counts as done, with the green
    // background.
    const Case cases[] = {
        {"opened", true, false,
         QStringLiteral("الملف اتحفظ والمجلد اتفتح — دوس عليه مرتين يفتح بإكسل.")},
        {"no launcher", false, false, where},
        {"a file manager that fails", true, true, where},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fakes.revealer->opens = c.opens;
        fakes.revealer->throws = c.throws;
        const QString path = save(QStringLiteral("x"), QStringLiteral("a.csv"));
        // Checked in each round, since the file has to be written whether or not the folder opens.
        EXPECT_EQ(contentOf(path), QByteArray("x"));
        ASSERT_NE(SnackBar::current(window()), nullptr);
        EXPECT_EQ(SnackBar::current(window())->text(), c.message);
        EXPECT_EQ(SnackBar::current(window())->background(),
                  QColor::fromRgb(AppColor::successGreen));
    }
}

TEST_F(ReportSaving, NoMessageOnceTheScreenIsGone) {
    auto* screen = place(new QWidget());
    // A QPointer turns null when its widget is deleted, so the task can find out that the screen
    // has gone instead of using a dangling pointer.
    QPointer<QWidget> area(screen);
    auto task = saveReportAndOpenFolder(QStringLiteral("x"), QStringLiteral("a.csv"), area);
    // Deleted after the task is created and before it is awaited. The file must still be saved;
    // only the message is dropped, and it must not move to the surrounding window.
    delete screen;
    awaitTask(std::move(task));
    EXPECT_EQ(SnackBar::current(window()), nullptr);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("a.csv")});
}

// A CSV written a row at a time: the file holds every chunk; a failure midway leaves nothing
// behind, neither under the final name nor aside.
TEST_F(ReportSaving, ACsvWrittenARowAtATimeIsWholeOrNotThere) {
    // Saves the given number of rows and throws when it reaches row failAt. Rows count from 0, so
    // -1 is never reached and the file is completed.
    const auto write = [this](int rows, int failAt) {
        return awaitTask(saveReportAndOpenFolder(
            [rows, failAt] {
                return writeReportCsv(QStringLiteral("طويل.csv"), [&](CsvWriter& csv) {
                    for (int i = 0; i < rows; ++i) {
                        if (i == failAt) throw std::runtime_error("midway");
                        csv.row({QString::number(i), QStringLiteral("صف طويل شوية عشان يملى")});
                    }
                });
            },
            QPointer<QWidget>(window())));
    };
    const QString path = write(20000, -1);
    QList<CsvRow> expected;
    for (int i = 0; i < 20000; ++i)
        expected.append({QString::number(i), QStringLiteral("صف طويل شوية عشان يملى")});
    // The rows written one by one must give the same bytes as building the whole text at once, so
    // the two ways of making a CSV cannot drift apart.
    EXPECT_EQ(contentOf(path), buildCsvText(expected).toUtf8());
    // The good file is removed first, so that an empty folder after the next save proves the
    // failed one left nothing.
    ASSERT_TRUE(QFile::remove(path));
    // Rows 0 to 14999 have been handed to the writer before this throws. The exception must arrive
    // with its own type, not turned into a sentence about the disk.
    EXPECT_THROW(write(20000, 15000), std::runtime_error);
    EXPECT_TRUE(entries().isEmpty()) << entries().join(u' ').toStdString();
    // Still just the first path: a failed save does not open the folder.
    EXPECT_EQ(fakes.revealer->revealed, QStringList{path});
}

// Every route that saves a file into Documents, on a full disk or in a folder that may not be
// written: the save fails with the sentence of its cause and leaves nothing in the folder (no
// empty file, nothing written aside, none of a save's pictures).
TEST(SaveRoutes, ADiskThatRefusesTheFileFailsEverySaveWithItsCauseAndLeavesNothing) {
    // One way of saving a file, run directly without a window. folderName is where it writes below
    // Documents and has to match what save() uses, because the check for leftovers looks in that
    // folder only.
    struct Route {
        const char* name;
        QString folderName;
        std::function<void()> save;
        // The sentence of a full disk, when the route has one of its own.
        std::optional<QString> fullDiskSentence = std::nullopt;
    };
    const std::vector<Route> routes = {
        {"a report's text (expenses, profit)", reportsFolderName(),
         [] { writeReportFile(QStringLiteral("أ,ب\r\n"), QStringLiteral("المصروفات.csv")); }},
        {"a CSV written a row at a time (the due list)", reportsFolderName(),
         [] {
             writeReportCsv(QStringLiteral("الأقساط.csv"), [](CsvWriter& csv) {
                 for (int i = 0; i < 3; ++i) csv.row({QStringLiteral("صف"), QString::number(i)});
             });
         }},
        {"the workbook", reportsFolderName(),
         [] {
             const std::vector<WorkbookSheet> sheets{
                 WorkbookSheet{QStringLiteral("العملاء"), {QStringLiteral("الاسم")}, 0, {}}};
             // The workbook writer gets a temporary path and not the final name, so the step that
             // moves the file into place stays with writeReportFileThrough().
             writeReportFileThrough(QStringLiteral("بيانات.xlsx"), [&](const QString& temporary) {
                 writeWorkbookFile(sheets, temporary);
             });
         },
         QStringLiteral("مقدرناش نكتب ملف Excel — اتأكد إن فيه مساحة فاضية.")},
        {"a receipt's pictures", QStringLiteral("بيلومار-وصلات"),
         [] {
             QImage page(40, 60, QImage::Format_RGB32);
             page.fill(Qt::white);
             saveImagesAndOpenFolder(QStringLiteral("وصل"),
                                     {NamedImage{QStringLiteral("وصل-1.png"), page},
                                      NamedImage{QStringLiteral("وصل-2.png"), page}},
                                     QStringLiteral("بيلومار-وصلات"));
         }},
        {"a PDF handed on", QStringLiteral("بيلومار-وصلات"),
         [] {
             DesktopShareSheet().share(QStringLiteral("بيلومار-وصلات"), QStringLiteral("وصل.pdf"),
                                       QByteArray("%PDF-1.4 ..."));
         }},
    };
    // One home and one set of fakes serve every round. A file left by one round would therefore
    // show up in later rounds that use the same folder, such as those of the pictures and the PDF.
    TempFolders home;
    DeliveryFakes fakes;
    for (const Route& route : routes)
        for (const RefusingDisk& f : refusingDisks) {
            SCOPED_TRACE(std::string(route.name) + ", " + f.name);
            const QString folder = documentsSubfolder(route.folderName);
            QString failure;
            {
                // The fault lives only in this block, so the folder is listed below with ordinary
                // file calls.
                FileCallFaults fault(f.fault, folder, FileCallFaults::Reach::everyFile);
                try {
                    route.save();
                } catch (const std::exception& e) {
                    failure = QString::fromUtf8(e.what());
                }
            }
            // A route's own sentence applies only when the disk is full. The workbook refused for
            // another cause must give the common sentence of that cause, as the other routes do.
            // If nothing was thrown, failure stays empty and matches neither.
            const bool ownSentence =
                route.fullDiskSentence && f.fault == FileCallFaults::Fault::fullDisk;
            EXPECT_EQ(failure, ownSentence ? *route.fullDiskSentence
                                           : saveFailureSentence(std::make_error_code(f.cause)));
            // Hidden and system entries are listed too, so that no kind of leftover is missed.
            const QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden |
                                                            QDir::System | QDir::NoDotAndDotDot);
            EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
            EXPECT_TRUE(fakes.revealer->revealed.isEmpty());
        }
}
