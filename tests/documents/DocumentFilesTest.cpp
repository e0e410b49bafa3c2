/*
 * Checks how a customer's name becomes a file name and how a paper finds a name that is not
 * another paper's. The first two tests feed raw names to the cleaning function and to the helpers
 * that build a stem and a path, and compare exact results. The parameterised test fills a
 * temporary folder with files and gives each a key or none, then asks for the name one paper would
 * get there.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <map>
#include <optional>

#include "documents/DocumentFiles.h"
#include "testkit/QtPrinters.h"

namespace {

TEST(DocumentFiles, SafeFileNames) {
    // Lengths count UTF-16 units and the limit is 120. White space is joined before the cut: 116
    // letters, two line controls and bccc give 116 + 1 + 4 = 121, cut to end in bcc, where cutting
    // first would have lost one more letter. The "_" before a device name counts as well: 1 + 5 +
    // 114 = 120 for COM1.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("أحمد محمد"), QStringLiteral("أحمد محمد")},
        {QStringLiteral("أحمد/محمد"), QStringLiteral("أحمدمحمد")},
        {QStringLiteral("../../etc/passwd"), QStringLiteral("etcpasswd")},
        {QStringLiteral(".."), QStringLiteral("بدون-اسم")},
        {QStringLiteral(" . "), QStringLiteral("بدون-اسم")},
        {QStringLiteral("C:\\Windows\\win.ini"), QStringLiteral("CWindowswin.ini")},
        {QStringLiteral("a*b?c\"d<e>f|g"), QStringLiteral("abcdefg")},
        {QStringLiteral("  علي \t\n  حسن  "), QStringLiteral("علي حسن")},
        {QStringLiteral("سيد..."), QStringLiteral("سيد")},
        {QStringLiteral("\u202Eexe.txt"), QStringLiteral("exe.txt")},
        {QStringLiteral("con"), QStringLiteral("_con")},
        {QStringLiteral("NUL.pdf"), QStringLiteral("_NUL.pdf")},
        {QStringLiteral("COM1"), QStringLiteral("_COM1")},
        {QStringLiteral("CONTRACT"), QStringLiteral("CONTRACT")},
        {QString(), QStringLiteral("بدون-اسم")},
        {QString(200, u'ب'), QString(120, u'ب')},
        // A long name that starts with a device name keeps its "_" within the 120.
        {QStringLiteral("COM1.") + QString(200, u'x'),
         QStringLiteral("_COM1.") + QString(114, u'x')},
        {QStringLiteral("aux .") + QString(200, u'x'),
         QStringLiteral("_aux .") + QString(114, u'x')},
        // The cut never splits a character written with two UTF-16 units.
        {QString(119, u'ب') + QStringLiteral("\U0001F600 وبعده"), QString(119, u'ب')},
        {QString(118, u'ب') + QStringLiteral("\U0001F600 وبعده"),
         QString(118, u'ب') + QStringLiteral("\U0001F600")},
        // Every white space, the line controls included, is one space; other controls go.
        {QStringLiteral("أحمد\u0085\u0085علي"), QStringLiteral("أحمد علي")},
        {QStringLiteral("أحمد \u0085 \u2028علي"), QStringLiteral("أحمد علي")},
        {QStringLiteral("أحمد\u0080\u009F علي"), QStringLiteral("أحمد علي")},
        {QStringLiteral("علي\tحسن"), QStringLiteral("علي حسن")},
        {QStringLiteral("\u0085COM1\u0085"), QStringLiteral("_COM1")},
        // A lone half of a two-unit character names no file: it goes, and the rest is made safe
        // as any name.
        {QStringLiteral("أحمد\u0085\u0085علي") + QChar(0xD800), QStringLiteral("أحمد علي")},
        {QChar(0xDC00) + QStringLiteral("علي  \t حسن") + QChar(0xD83D) + QStringLiteral(" "),
         QStringLiteral("علي حسن")},
        {QString(116, u'x') + QStringLiteral("\u0085\u0085bccc") + QChar(0xD800),
         QString(116, u'x') + QStringLiteral(" bcc")},
        // The other names Windows keeps for its devices.
        {QStringLiteral("COM\u00B9"), QStringLiteral("_COM\u00B9")},
        {QStringLiteral("com\u00B2.pdf"), QStringLiteral("_com\u00B2.pdf")},
        {QStringLiteral("LPT\u00B3"), QStringLiteral("_LPT\u00B3")},
        {QStringLiteral("lpt\u00B9.csv"), QStringLiteral("_lpt\u00B9.csv")},
        {QStringLiteral("CONIN$"), QStringLiteral("_CONIN$")},
        {QStringLiteral("conout$.txt"), QStringLiteral("_conout$.txt")},
        {QStringLiteral("CONIN$X"), QStringLiteral("CONIN$X")},
        {QStringLiteral("COM\u2074"), QStringLiteral("COM\u2074")},
    };
    for (const auto& [name, safe] : cases) {
        const QString made = safeFileName(name);
        EXPECT_EQ(made, safe) << name;
        EXPECT_LE(made.size(), 120) << name;
        EXPECT_FALSE(made.contains(QStringLiteral("  "))) << name;
        // A safe name is its own safe name.
        EXPECT_EQ(safeFileName(made), made) << name;
        // Every high half must be followed by a low one and every low half preceded by a high one;
        // checking both ways finds a half left at either end of the name.
        for (qsizetype i = 0; i < made.size(); ++i) {
            // No lone half of a two-unit character.
            if (made[i].isHighSurrogate()) {
                EXPECT_TRUE(i + 1 < made.size() && made[i + 1].isLowSurrogate()) << name;
            }
            if (made[i].isLowSurrogate()) {
                EXPECT_TRUE(i > 0 && made[i - 1].isHighSurrogate()) << name;
            }
        }
    }
    // Nothing is left of two slashes, so the fallback given by the caller is used in place of the
    // built-in one.
    EXPECT_EQ(safeFileName(QStringLiteral("//"), QStringLiteral("كشف")), QStringLiteral("كشف"));
}

TEST(DocumentFiles, DataNeverLeavesTheFolder) {
    QTemporaryDir home;
    const QString folder = QDir(home.path()).filePath(receiptsFolderName());
    // Names that climb, start at a root, name a drive or use backslashes; whichever it is, the
    // result must stay a direct child of the folder.
    for (const QString& name :
         {QStringLiteral("../../x"), QStringLiteral("/etc/passwd"), QStringLiteral(".."),
          QStringLiteral("a/../../b"), QStringLiteral("C:\\x"), QStringLiteral("D:x"),
          QStringLiteral("..\\..\\y")}) {
        const QString path = fileInFolder(folder, receiptFileStem(name) + QStringLiteral(".png"));
        EXPECT_EQ(QFileInfo(path).absolutePath(), QDir::cleanPath(folder)) << name << path;
        EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("وصل-سداد-"))) << path;
    }
    // The colon and the slash are dropped and the space is kept, so 2/3 becomes 23.
    EXPECT_EQ(receiptFileStem(QStringLiteral("أحمد: 2/3")), QStringLiteral("وصل-سداد-أحمد 23"));
    // fileInFolder cleans the name itself, so a bare ".." passed straight to it gets the fallback
    // name and does not reach the parent folder.
    EXPECT_EQ(fileInFolder(folder, QStringLiteral("..")),
              QDir(folder).filePath(QStringLiteral("بدون-اسم")));
}

// The files of the folder by name and the key each holds (none: a file of no paper).
struct HeldFiles {
    std::vector<std::pair<QString, std::optional<QString>>> files;
};

struct PaperNameCase {
    // Also the ending of the test's name in GoogleTest, so it must be unique and made of letters,
    // digits and underscores.
    const char* name;
    HeldFiles held;
    QString expected;
};

class PaperFileNames : public ::testing::TestWithParam<PaperNameCase> {};

TEST_P(PaperFileNames, NeverReplaceAnotherPapersFile) {
    QTemporaryDir folder;
    std::map<QString, std::optional<QString>> keys;
    for (const auto& [file, key] : GetParam().held.files) {
        QFile f(QDir(folder.path()).filePath(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // fileName() of a QFile is the whole path it was given, so the map is keyed by the paths
        // keyOf is asked for.
        keys[f.fileName()] = key;
    }
    // at() throws for a path that was not created, so asking for the key of a file that is not
    // there fails the test.
    const auto keyOf = [&keys](const QString& path) -> std::optional<QString> {
        return keys.at(path);
    };
    EXPECT_EQ(
        paperFileName(folder.path(), QStringLiteral("وصل-سداد-منى"), QStringLiteral("2026-02-12"),
                      QStringLiteral(".png"), QStringLiteral("mine"), keyOf),
        GetParam().expected);
}

// These are the names in the order they are tried: plain, with the day, then the day with a number
// that starts at 2.
const QString plain = QStringLiteral("وصل-سداد-منى.png");
const QString dated = QStringLiteral("وصل-سداد-منى-2026-02-12.png");
const QString second = QStringLiteral("وصل-سداد-منى-2026-02-12-2.png");
const std::optional<QString> mine = QStringLiteral("mine");
const std::optional<QString> other = QStringLiteral("other");

// A name is taken if it is free or its file holds this paper's key; otherwise the next is tried.
// In aThirdOfTheDay the plain name and -2 hold another key and the dated file holds none, so the
// answer is -3.
INSTANTIATE_TEST_SUITE_P(
    Cases, PaperFileNames,
    ::testing::Values(
        PaperNameCase{"anEmptyFolder", {}, plain},
        PaperNameCase{"itsOwnFileIsReplaced", {{{plain, mine}}}, plain},
        PaperNameCase{"anotherPapersFileIsLeft", {{{plain, other}}}, dated},
        // A file of no paper (the user's own, an older program's) is left as well.
        PaperNameCase{"aFileOfNoPaperIsLeft", {{{plain, std::nullopt}}}, dated},
        PaperNameCase{"itsOwnDatedFile", {{{plain, other}, {dated, mine}}}, dated},
        PaperNameCase{"aSecondOfTheDay", {{{plain, other}, {dated, other}}}, second},
        PaperNameCase{"aThirdOfTheDay",
                      {{{plain, other}, {dated, std::nullopt}, {second, other}}},
                      QStringLiteral("وصل-سداد-منى-2026-02-12-3.png")},
        // Another extension is another file.
        PaperNameCase{"aPdfOfTheSameName", {{{QStringLiteral("وصل-سداد-منى.pdf"), other}}}, plain}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
