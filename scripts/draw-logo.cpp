// Draws the program's logo once: assets/icon/logo_mark.png and the Windows icon
// assets/icon/app.ico (16 to 256 pixels, PNG-compressed entries).
// Build: g++ -std=c++20 -fPIC draw-logo.cpp $(pkg-config --cflags --libs Qt6Gui) -o draw-logo
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>

static QImage drawLogo(int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything below is drawn in a 100 by 100 space whatever the side. At 16 pixels the factor
    // is 0.16, so the arc's 6 unit pen comes out about one pixel wide.
    p.scale(side / 100.0, side / 100.0);
    // Navy tile with a soft diagonal light.
    QLinearGradient bg(QPointF(100, 0), QPointF(0, 100));
    bg.setColorAt(0, QColor(0x2b, 0x45, 0x71));
    bg.setColorAt(0.5, QColor(0x18, 0x29, 0x4a));
    bg.setColorAt(1, QColor(0x0b, 0x12, 0x20));
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(QRectF(0, 0, 100, 100), 28, 28);
    // Three rising bars: the months of an installment plan.
    const QColor green(0x4a, 0xbf, 0x39);
    // Each pair is a left edge and a height. The bars stand on y = 80, so the last one, 46 high,
    // spans y 34 to 80.
    const double bars[3][2] = {{22, 22}, {42, 34}, {62, 46}};
    for (int i = 0; i < 3; ++i) {
        const double x = bars[i][0], h = bars[i][1];
        p.setBrush(i == 2 ? green : QColor(255, 255, 255, 215));
        p.drawRoundedRect(QRectF(x, 80 - h, 15, h), 4, 4);
    }
    // A check arc over the bars.
    QPainterPath tick;
    tick.moveTo(20, 44);
    tick.cubicTo(40, 38, 58, 28, 78, 18);
    p.setPen(QPen(green, 6, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
    p.setPen(Qt::NoPen);
    p.setBrush(green);
    QPainterPath head;
    head.moveTo(86, 11);
    head.lineTo(73, 9);
    head.lineTo(79, 21);
    head.closeSubpath();
    p.drawPath(head);
    return image;
}

static QByteArray png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("assets/icon");
    drawLogo(512).save(dir + QStringLiteral("/logo_mark.png"), "PNG");

    const int sizes[] = {16, 24, 32, 48, 64, 128, 256};
    QByteArray ico;
    auto put16 = [&](quint16 v) {
        // An icon file stores its numbers low byte first, so the value is swapped where the host
        // differs before its raw bytes go in.
        v = qToLittleEndian(v);
        ico.append(reinterpret_cast<const char*>(&v), 2);
    };
    auto put32 = [&](quint32 v) {
        v = qToLittleEndian(v);
        ico.append(reinterpret_cast<const char*>(&v), 4);
    };
    // The 6 byte header: reserved, type 1 for an icon, then the number of entries, which must
    // match the sizes above.
    put16(0);
    put16(1);
    put16(7);
    QList<QByteArray> images;
    for (int s : sizes) images.append(png(drawLogo(s)));
    // Image data starts after the header and seven 16 byte entries: 6 + 112 = 118. Each entry then
    // moves the offset on by its image's size.
    quint32 offset = 6 + 16 * 7;
    for (int i = 0; i < 7; ++i) {
        // Width and height have one byte each, so 256 does not fit and the format writes it as 0.
        ico.append(char(sizes[i] == 256 ? 0 : sizes[i]));
        ico.append(char(sizes[i] == 256 ? 0 : sizes[i]));
        ico.append(char(0));
        ico.append(char(0));
        put16(1);
        put16(32);
        put32(static_cast<quint32>(images[i].size()));
        put32(offset);
        offset += static_cast<quint32>(images[i].size());
    }
    // The images must follow in the order of their entries, because the offsets were added up in
    // that order.
    for (const QByteArray& b : images) ico.append(b);
    QFile file(dir + QStringLiteral("/app.ico"));
    if (!file.open(QIODevice::WriteOnly)) return 1;
    file.write(ico);
    return 0;
}
