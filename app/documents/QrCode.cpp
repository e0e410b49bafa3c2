/*
 * Turns a text into a QR grid through libqrencode: the text becomes UTF-8 bytes, the library
 * encodes them, and its result is copied into a QrMatrix, so callers handle no library type or
 * memory.
 */
#include "documents/QrCode.h"

#include <qrencode.h>

#include <memory>

#include "data/Errors.h"

QrMatrix encodeQr(const QString& content) {
    const QByteArray bytes = content.toUtf8();
    // QRcode_encodeData takes the bytes as they are, so a text holding a NUL is still whole.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(static_cast<int>(bytes.size()),
                          reinterpret_cast<const unsigned char*>(bytes.constData()), 0,
                          QR_ECLEVEL_L),
        &QRcode_free);
    if (!code) throw AppError(QStringLiteral("الكلام ده أطول من إنه يتحط في كود QR"));
    QrMatrix matrix;
    matrix.width = code->width;
    const auto cells =
        static_cast<std::size_t>(code->width) * static_cast<std::size_t>(code->width);
    matrix.dark.resize(cells);
    // Bit 0 of each module byte says whether it is dark; the higher bits describe the module's
    // role, so they are masked off.
    for (std::size_t i = 0; i < cells; ++i) matrix.dark[i] = (code->data[i] & 1) != 0;
    return matrix;
}
