#pragma once

#include <QString>
#include <vector>

// The modules of a QR code made by libqrencode: byte mode, error correction level L, the
// smallest version that holds the text.
struct QrMatrix {
    int width = 0;           // modules per side, without a quiet zone
    std::vector<bool> dark;  // width × width, row by row from the top

    bool isDark(int x, int y) const { return dark[static_cast<std::size_t>(y * width + x)]; }
};

// The code of the text's UTF-8 bytes. Fails with an AppError when the text does not fit in a
// QR code.
QrMatrix encodeQr(const QString& content);
