#include "kit/DarkPage.h"

#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "kit/Theme.h"

DarkPage::DarkPage(int maxWidth, QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setObjectName(QStringLiteral("darkPageScroll"));
    auto* holder = new QWidget();
    holder->setObjectName(QStringLiteral("darkPageHolder"));
    // The theme paints scroll areas in the page colour; this page is dark throughout.
    setStyleSheet(
        QStringLiteral("QScrollArea#darkPageScroll, QScrollArea#darkPageScroll > QWidget,"
                       " QWidget#darkPageHolder { background: #131d2e; border: none; }"));
    auto* centring = new QHBoxLayout(holder);
    centring->setContentsMargins(24, 24, 24, 24);
    auto* inner = new QWidget(holder);
    inner->setMaximumWidth(maxWidth);
    inner->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* vertical = new QVBoxLayout(inner);
    vertical->setContentsMargins(0, 0, 0, 0);
    vertical->addStretch(1);
    auto* content = new QWidget(inner);
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    vertical->addWidget(content);
    vertical->addStretch(1);
    centring->addWidget(inner);
    scroll->setWidget(holder);
    outer->addWidget(scroll);
}

void DarkPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgb(AppColor::darkNavy));
}

QLabel* darkPageText(const QString& text, double size, int weight, const QColor& color,
                     const char* objectName) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    styleText(label, size, weight, color);
    if (objectName) label->setObjectName(QString::fromLatin1(objectName));
    return label;
}

QLabel* darkPageText(const QString& text, const TextStyle& style, const QColor& color,
                     const char* objectName) {
    return darkPageText(text, style.size, style.weight, color, objectName);
}

namespace {

class Ring : public QWidget {
  public:
    Ring(int side, QColor color, QWidget* parent) : QWidget(parent), color_(color) {
        setFixedSize(side, side);
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] {
            angle_ = (angle_ + 30) % 360;
            update();
        });
        timer->start(80);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(color_, 2.5);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
        painter.drawArc(box, -angle_ * 16, 270 * 16);
    }

  private:
    QColor color_;
    int angle_ = 0;
};

}  // namespace

QWidget* smallProgressRing(int side, const QColor& color, QWidget* parent) {
    auto* ring = new Ring(side, color, parent);
    ring->setObjectName(QStringLiteral("progressRing"));
    return ring;
}
