#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "documents/DocumentFiles.h"
#include "testkit/QtPrinters.h"

namespace {

TEST(DocumentFiles, SafeFileNames) {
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
    };
    for (const auto& [name, safe] : cases) EXPECT_EQ(safeFileName(name), safe) << name;
    EXPECT_EQ(safeFileName(QStringLiteral("//"), QStringLiteral("كشف")), QStringLiteral("كشف"));
}

TEST(DocumentFiles, DataNeverLeavesTheFolder) {
    QTemporaryDir home;
    const QString folder = QDir(home.path()).filePath(receiptsFolderName());
    for (const QString& name :
         {QStringLiteral("../../x"), QStringLiteral("/etc/passwd"), QStringLiteral(".."),
          QStringLiteral("a/../../b"), QStringLiteral("C:\\x"), QStringLiteral("D:x"),
          QStringLiteral("..\\..\\y")}) {
        const QString path = fileInFolder(folder, receiptFileStem(name) + QStringLiteral(".png"));
        EXPECT_EQ(QFileInfo(path).absolutePath(), QDir::cleanPath(folder)) << name << path;
        EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("وصل-سداد-"))) << path;
    }
    EXPECT_EQ(receiptFileStem(QStringLiteral("أحمد: 2/3")), QStringLiteral("وصل-سداد-أحمد 23"));
    EXPECT_EQ(fileInFolder(folder, QStringLiteral("..")),
              QDir(folder).filePath(QStringLiteral("بدون-اسم")));
}

}  // namespace
