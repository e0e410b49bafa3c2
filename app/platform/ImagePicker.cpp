/*
 * Turns a picture the user chose into an upright, width-limited JPEG in the temporary folder.
 * pickImage asks for the file, drops the previous copy, runs writeImageAsJpeg on the work pool and
 * resumes when its future finishes. The picker remembers one copy in lastCopy_ and deletes it on a
 * later pick or on its own destruction.
 */
#include "platform/ImagePicker.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPromise>
#include <QThreadPool>
#include <QUuid>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "platform/KnownFolders.h"
#include "platform/Platform.h"
#include "platform/WholeFile.h"
#include "platform/WorkPool.h"

void writeImageAsJpeg(const QString& source, const QString& target, int maxWidth, int quality) {
    QImageReader reader(source);
    // Phone pictures carry their orientation in the file; the copy is stored upright.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) throw std::runtime_error("الملف ده مش صورة أو مش بيتقري.");
    // Only ever shrinks: at a limit of 1600, a 4000 by 3000 picture becomes 1600 by 1200, and one
    // 1200 wide keeps its size.
    if (image.width() > maxWidth) image = image.scaledToWidth(maxWidth, Qt::SmoothTransformation);
    // JPEG has no transparency: a see-through picture is laid on white.
    if (image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGB32);
        // A new QImage starts with undefined pixels, so the fill has to come before the drawing.
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
        painter.end();
        image = flat;
    }
    try {
        writeWholeFile(target, [&image, quality](QIODevice& file) {
            return image.save(&file, "JPEG", quality);
        });
    } catch (const std::filesystem::filesystem_error&) {
        throw std::runtime_error("مقدرناش نحفظ نسخة من الصورة — اتأكد إن فيه مساحة فاضية.");
    }
}

QString imagePickerStartFolder() {
    const KnownFolders& folders = Platform::knownFolders();
    // RootedKnownFolders names its folder without looking for it, hence the check here.
    if (const auto pictures = folders.pictures(); pictures && QDir(*pictures).exists())
        return *pictures;
    return folders.documents().value_or(QString());
}

FileDialogImagePicker::~FileDialogImagePicker() {
    dropLastCopy();
}

void FileDialogImagePicker::dropLastCopy() {
    if (!lastCopy_.isEmpty()) QFile::remove(lastCopy_);
    lastCopy_.clear();
}

QCoro::Task<std::optional<QString>> FileDialogImagePicker::pickImage(QString title) {
    const std::optional<QString> chosen = chooseFile(title);
    if (!chosen) co_return std::nullopt;
    const auto temporary = Platform::knownFolders().temporary();
    if (!temporary || !QDir().mkpath(*temporary))
        throw std::runtime_error("مش لاقيين مجلد مؤقت على الجهاز.");
    // Reached only after a file was chosen, so a cancelled pick leaves the previous copy readable.
    dropLastCopy();
    const QString copy = *temporary + QStringLiteral("/picked-") +
                         QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".jpg");
    // Decoding and writing a large picture takes a while: on the thread pool, the error kept as
    // thrown on the promise.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> writing = promise->future();
    workThreadPool().start([promise, source = *chosen, copy] {
        try {
            writeImageAsJpeg(source, copy);
        } catch (...) {
            promise->setException(std::current_exception());
        }
        // Needed after a failure too, or the waiting coroutine would not resume.
        promise->finish();
    });
    co_await writing;
    // Remembered only once the write succeeded; a failed one throws out of the await above.
    lastCopy_ = copy;
    co_return copy;
}
