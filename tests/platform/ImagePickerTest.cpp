/*
 * Runs writeImageAsJpeg on files in a temporary folder and judges it by what lands on disk. The
 * success cases load the target again through Qt, so they check the encoded file. The failure
 * cases compare the whole Arabic sentence carried by the exception, so rewording it in the program
 * means changing it here too, and then check that no output is left behind.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include "platform/ImagePicker.h"
#include "testkit/FileCallFaults.h"
#include "testkit/PhotoFiles.h"
#include "testkit/TempFolders.h"

namespace {

struct WidthCase {
    int width;
    int height;
    int storedWidth;
    int storedHeight;
};

}  // namespace

TEST(ImagePicker, PicturesAreStoredAsJpegAtMost1600Wide) {
    TempFolders home;
    // The 1601 row is one pixel over the limit: its height becomes 100 * 1600 / 1601 = 99.94 and
    // must be stored as 100, so dropping the fraction would fail.
    const WidthCase cases[] = {
        {3200, 1000, 1600, 500},  // halved, proportions kept
        {1601, 100, 1600, 100},
        {1600, 900, 1600, 900},  // at the limit: unchanged
        {40, 3000, 40, 3000},    // tall and narrow: only the width counts
    };
    for (const WidthCase& c : cases) {
        SCOPED_TRACE(c.width);
        const QString source =
            writeTestPicture(home.temporary() + QStringLiteral("/in.png"), c.width, c.height);
        // Each round reuses both paths, so from the second row on the write must replace an
        // existing target; a leftover would show the previous row's size.
        const QString target = home.temporary() + QStringLiteral("/out.jpg");
        writeImageAsJpeg(source, target);
        QImageReader reader(target);
        EXPECT_EQ(reader.format(), QByteArray("jpeg"));
        EXPECT_EQ(reader.size(), QSize(c.storedWidth, c.storedHeight));
    }
}

TEST(ImagePicker, ATransparentPictureIsLaidOnWhite) {
    TempFolders home;
    QImage clear(20, 20, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    const QString source = home.temporary() + QStringLiteral("/clear.png");
    ASSERT_TRUE(clear.save(source));
    const QString target = home.temporary() + QStringLiteral("/clear.jpg");
    writeImageAsJpeg(source, target);
    const QColor middle = QImage(target).pixelColor(10, 10);
    // Qt::transparent is black with zero alpha, so merely dropping the alpha would give lightness
    // 0. JPEG is lossy, hence a bound just under 255.
    EXPECT_GT(middle.lightness(), 245);
}

TEST(ImagePicker, AFileThatIsNoPictureFailsAndWritesNothing) {
    TempFolders home;
    const QString source = home.temporary() + QStringLiteral("/notes.jpg");
    // The name ends in .jpg, so only the content can give the file away.
    writeBytes(source, "not a picture");
    const QString target = home.temporary() + QStringLiteral("/out.jpg");
    try {
        writeImageAsJpeg(source, target);
        FAIL() << "no failure";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("الملف ده مش صورة أو مش بيتقري."));
    }
    EXPECT_FALSE(QFile::exists(target));
}

// A copy the disk refuses (full, or a folder that may not be written) is no copy: the picture's
// sentence, and nothing left in the folder, whatever the size of the picture.
TEST(ImagePicker, ACopyTheDiskRefusesFailsAndLeavesNothing) {
    TempFolders home;
    const QString copies = home.temporary() + QStringLiteral("/copies");
    ASSERT_TRUE(QDir().mkpath(copies));
    for (const auto fault :
         {FileCallFaults::Fault::fullDisk, FileCallFaults::Fault::readOnlyFolder})
        for (const int width : {40, 1200}) {
            SCOPED_TRACE(width);
            const QString source =
                writeTestPicture(home.temporary() + QStringLiteral("/in.png"), width, width);
            const QString target = copies + QStringLiteral("/out.jpg");
            QString failure;
            {
                // The faults end with this block, before the folder is listed. If nothing is
                // thrown, failure stays empty and the comparison fails.
                FileCallFaults refusing(fault, copies, FileCallFaults::Reach::everyFile);
                try {
                    writeImageAsJpeg(source, target);
                } catch (const std::runtime_error& e) {
                    failure = QString::fromUtf8(e.what());
                }
            }
            EXPECT_EQ(failure,
                      QStringLiteral("مقدرناش نحفظ نسخة من الصورة — اتأكد إن فيه مساحة فاضية."));
            EXPECT_EQ(folderEntries(copies), QStringList{});
        }
}
