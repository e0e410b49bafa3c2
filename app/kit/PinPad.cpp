/*
 * Draws the dots that show how much of a PIN is entered, and turns key taps and keyboard input
 * into digit and backspace callbacks. PinDots keeps the state it leaves beside the one it goes to
 * and blends the two as its animation runs. PinPad stores no digits: both input paths end in the
 * same two callbacks, which pinPadFor ties to a PinEntry. The dots and the pad do not know each
 * other, so their owner passes the new count to setState.
 */
#include "kit/PinPad.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVariantAnimation>

#include "kit/Icons.h"
#include "kit/Theme.h"
#include "security/PinEntry.h"

// Both states start equal and progress_ at 1, so the first paint shows the settled dots without an
// animation.
PinDots::PinDots(int count, bool error, QWidget* parent)
    : QWidget(parent), count_(count), error_(error), previousCount_(count), previousError_(error) {
    setObjectName(QStringLiteral("pinDots"));
    setLayoutDirection(Qt::LeftToRight);
    setMinimumSize(sizeHint());
    animation_ = new QVariantAnimation(this);
    animation_->setDuration(180);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        progress_ = v.toDouble();
        update();
    });
}

void PinDots::setState(int count, bool error) {
    // An unchanged state returns here, so a repeated call does not restart a running animation.
    if (count == count_ && error == error_) return;
    // The blend starts from the settled look of the state being left, even if its own animation
    // had not finished.
    previousCount_ = count_;
    previousError_ = error_;
    count_ = count;
    error_ = error;
    progress_ = 0;
    animation_->stop();
    animation_->start();
}

namespace {

// The colour of a dot: red on an error, white when entered, faint white when not.
QColor dotColorOf(bool entered, bool error) {
    // The error wins over entered, so during an error only the size tells entered dots from empty
    // ones.
    if (error) return QColor::fromRgb(AppColor::errorRed);
    return entered ? QColor::fromRgb(AppColor::white) : withOpacity(AppColor::white, 0.25);
}

}  // namespace

QColor PinDots::dotColor(int i) const {
    return dotColorOf(i < count_, error_);
}

void PinDots::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Sizes are worked out before drawing because the row is centred on their sum. Going from one
    // dot to two, the second is 18 wide at half progress, so the row takes 48 + 20 + 18 + 16 + 16
    // = 118 and starts at x = 5 in a width of 128. Four full dots need exactly 128, the width
    // sizeHint asks for.
    double sizes[4];
    double total = 3 * 16;
    for (int i = 0; i < 4; ++i) {
        const double from = i < previousCount_ ? 20 : 16;
        sizes[i] = from + (dotSize(i) - from) * progress_;
        total += sizes[i];
    }
    double x = (width() - total) / 2;
    for (int i = 0; i < 4; ++i) {
        const QColor from = dotColorOf(i < previousCount_, previousError_);
        p.setBrush(mixColors(from, dotColor(i), progress_));
        p.drawEllipse(QRectF(x, (height() - sizes[i]) / 2, sizes[i], sizes[i]));
        x += sizes[i] + 16;
    }
}

// ---------------------------------------------------------------------------------------------

PinPad::PinPad(std::function<void(const QString&)> onDigit, std::function<void()> onBackspace,
               QWidget* parent)
    : QWidget(parent), onDigit_(std::move(onDigit)), onBackspace_(std::move(onBackspace)) {
    setObjectName(QStringLiteral("pinPad"));
    // A grid layout mirrors its columns in a right-to-left window, which would turn 1 2 3 into 3 2
    // 1.
    setLayoutDirection(Qt::LeftToRight);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMinimumSize(minimumWidth, sizeHint().height());
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(keyGap);
    // Each arg call fills the lowest numbered places still open, so the calls must keep the order
    // %1 to %6. The text scale is read once here; a pad already built keeps its font size.
    const QString keyStyle = QStringLiteral(
                                 "QPushButton { background: %2; border: 1px "
                                 "solid %3;"
                                 " border-radius: 18px; color: %4; min-height: 0px; padding: 0px; "
                                 "font-size: %1px;"
                                 " font-weight: %5; }"
                                 "QPushButton:pressed { background: %6; }")
                                 .arg(std::lround(TextToken::pinKey.size * appTextScale()))
                                 .arg(cssColor(withOpacity(AppColor::white, 20 / 255.0)),
                                      cssColor(withOpacity(AppColor::white, 46 / 255.0)),
                                      cssColor(QColor::fromRgb(AppColor::white)))
                                 .arg(TextToken::pinKey.weight)
                                 .arg(cssColor(withOpacity(AppColor::white, 56 / 255.0)));
    auto addKey = [&](const QString& name, int row, int column, std::function<void()> action) {
        auto* key = new QPushButton(this);
        key->setObjectName(name);
        key->setStyleSheet(keyStyle);
        // The keys never take the focus, so the pad keeps receiving keyboard input after a tap.
        key->setFocusPolicy(Qt::NoFocus);
        key->setFixedHeight(keyHeight);
        // Every key asks the same width, so the columns share the row equally.
        key->setMinimumWidth(0);
        key->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // action is copied because addKey's parameter is gone by the time of a click. haptic is
        // read at the click, so it can be set after construction.
        connect(key, &QPushButton::clicked, this, [this, action] {
            setFocus();
            if (haptic) haptic();
            action();
        });
        grid->addWidget(key, row, column);
        return key;
    };
    for (int d = 0; d <= 9; ++d) {
        // 1 to 9 fill three rows from the top: 8 gives row 7 / 3 = 2 and column 7 % 3 = 1. 0
        // stands alone in the middle of the last row, beside the backspace key in column 2.
        const int row = d == 0 ? 3 : (d - 1) / 3;
        const int column = d == 0 ? 1 : (d - 1) % 3;
        const QString digit = QString::number(d);
        addKey(QStringLiteral("pinKey") + digit, row, column, [this, digit] {
            if (onDigit_) onDigit_(digit);
        })->setText(digit);
    }
    auto* back = addKey(QStringLiteral("pinKeyBackspace"), 3, 2, [this] {
        if (onBackspace_) onBackspace_();
    });
    back->setIcon(glyphIcon(Glyph::backspace, 28, QColor::fromRgb(AppColor::white)));
    back->setIconSize(QSize(28, 28));
    for (int c = 0; c < 3; ++c) grid->setColumnStretch(c, 1);
}

void PinPad::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    QPointer<PinPad> self = this;
    // Waits for the next turn because whoever shows the page may focus it straight afterwards, as
    // Navigator::push does, and would take the focus back from the pad.
    QTimer::singleShot(0, this, [self] {
        if (self) self->setFocus(Qt::OtherFocusReason);
    });
}

void PinPad::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void PinPad::keyPressEvent(QKeyEvent* event) {
    // Key-down and key-repeat events arrive here; key-up events never do.
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
        if (onBackspace_) onBackspace_();
        event->accept();
        return;
    }
    // An empty answer means the text is no PIN digit. Keyboard digits skip haptic, which belongs
    // to taps.
    const QString digit = pinDigitOf(event->text());
    if (!digit.isEmpty()) {
        if (onDigit_) onDigit_(digit);
        event->accept();
        return;
    }
    // Other keys go to the base class, which leaves them unaccepted so that a parent can handle
    // them.
    QWidget::keyPressEvent(event);
}

// The callbacks hold the entry by reference, so it must outlive the pad. The given name replaces
// the "pinPad" set by the constructor.
PinPad* pinPadFor(PinEntry& entry, const char* objectName, QWidget* parent) {
    auto* pad = new PinPad([&entry](const QString& digit) { entry.addDigit(digit); },
                           [&entry] { entry.removeLastDigit(); }, parent);
    pad->setObjectName(QString::fromLatin1(objectName));
    return pad;
}
