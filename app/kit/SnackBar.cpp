/*
 * Shows a rounded message strip over the foot of a window and takes it away by timer, by
 * replacement or on request. The static functions find the top-level window, dismiss the bar
 * already there and construct a new one as a child of that window, so the window deletes it at the
 * latest. The bar listens to the window's events to stay placed and on top. Its height above the
 * foot depends on dynamic properties that setFootBarLook and markFloatingButton put on other
 * widgets.
 */
#include "kit/SnackBar.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "kit/WidgetLooks.h"

SnackBar::SnackBar(QWidget* window, const QString& text, QColor background,
                   std::chrono::milliseconds duration, bool withProgress)
    : QWidget(window), background_(background), duration_(duration) {
    setObjectName(QStringLiteral("snackBar"));
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 14, 20, 14);
    layout->setSpacing(Space::s);
    label_ = new QLabel(text, this);
    label_->setObjectName(QStringLiteral("snackBarText"));
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    styleText(label_, 19, 500, Qt::white);
    layout->addWidget(label_);

    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("snackBarTimer"));
    timer_->setSingleShot(true);
    timer_->setInterval(duration);
    connect(timer_, &QTimer::timeout, this, &QObject::deleteLater);
    if (withProgress) {
        progress_ = new QProgressBar(this);
        progress_->setObjectName(QStringLiteral("snackBarProgress"));
        progress_->setTextVisible(false);
        // An empty range makes Qt draw a busy bar without an end. The timer is left unstarted in
        // this branch, so a progress bar stays until it is dismissed or replaced.
        progress_->setRange(0, 0);
        progress_->setFixedHeight(Size::progressBar);
        layout->addWidget(progress_);
    } else {
        timer_->start();
    }

    window->installEventFilter(this);
    place();
    // Qualified because the static show() of this class hides the inherited one. The bar is placed
    // first, so it appears at its final geometry.
    QWidget::show();
    raise();
}

QString SnackBar::text() const {
    return label_->text();
}

void SnackBar::dismiss() {
    hide();
    // deleteLater() leaves the object among the window's children until the event loop runs again.
    // Without its name, current() passes over it and finds the bar that replaces it.
    setObjectName(QString());
    deleteLater();
}

SnackBar* SnackBar::show(QWidget* context, const QString& text, QColor background,
                         std::chrono::milliseconds duration) {
    if (!context) return nullptr;
    QWidget* window = context->window();
    if (SnackBar* old = current(window)) old->dismiss();
    return new SnackBar(window, text, background, duration);
}

SnackBar* SnackBar::showProgress(QWidget* context, const QString& text) {
    if (!context) return nullptr;
    QWidget* window = context->window();
    if (SnackBar* old = current(window)) old->dismiss();
    // The empty duration means duration() answers 0 for a progress bar.
    return new SnackBar(window, text, QColor::fromRgb(AppColor::darkNavy), {}, true);
}

void SnackBar::setProgress(const QString& text, std::int64_t done, std::int64_t total) {
    if (label_->text() != text) label_->setText(text);
    if (!progress_) return;
    // The share is counted in thousandths: 3 of 8 gives 3 * 1000 / 8 = 375. A negative done counts
    // as 0; a total of 0 or a finished count goes back to the busy bar.
    if (total > 0 && done < total) {
        progress_->setRange(0, 1000);
        progress_->setValue(static_cast<int>(std::max<std::int64_t>(0, done) * 1000 / total));
    } else {
        progress_->setRange(0, 0);
    }
}

SnackBar* SnackBar::current(const QWidget* context) {
    if (!context) return nullptr;
    for (QObject* child : context->window()->children()) {
        auto* bar = qobject_cast<SnackBar*>(child);
        if (bar && bar->objectName() == QLatin1String("snackBar")) return bar;
    }
    return nullptr;
}

bool SnackBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) place();
    // A child added later is stacked above its siblings, so the bar lifts itself over it again.
    if (watched == parentWidget() && event->type() == QEvent::ChildAdded) raise();
    return QWidget::eventFilter(watched, event);
}

namespace {

constexpr char footBarProperty[] = "footBar";
constexpr char floatingButtonProperty[] = "floatingButton";

// The top of the highest bar of buttons or floating button shown at the foot of the window (the
// window's bottom when there is none): a snack bar stands above it, never over its buttons. A
// floating button counts when it stands in the lower part of the window, where it floats.
int footOf(const QWidget* window) {
    int foot = window->height();
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        const bool bar = isFootBar(w);
        if ((!bar && !isFloatingButton(w)) || !w->isVisible()) continue;
        // Mapped to the window's coordinates, since the widget may be nested at any depth.
        // QRect::bottom() is the last row inside, so a bar touching the window's foot has bottom()
        // == height - 1.
        const QRect r(w->mapTo(window, QPoint()), w->size());
        const bool atFoot = bar ? r.bottom() >= window->height() - 1
                                : r.bottom() >= window->height() - 1 - Space::underFloatingSave;
        if (atFoot) foot = std::min(foot, r.top());
    }
    return foot;
}

}  // namespace

void SnackBar::place() {
    QWidget* window = parentWidget();
    QRect area = window->rect().adjusted(16, 16, -16, -16);
    // With a window 800 high and nothing at its foot, the bottom row is 800 - 1 - 16 = 783, which
    // leaves 16 rows free. With a button bar whose top is 730 it is 713.
    area.setBottom(footOf(window) - 1 - 16);
    const int w = area.width();
    // The wrapped text decides the height at this width; sizeHint() stands in when there is no
    // height for width, and 56 is the least.
    const int h = std::max(56, heightForWidth(w) > 0 ? heightForWidth(w) : sizeHint().height());
    setGeometry(area.left(), area.bottom() + 1 - h, w, h);
}

void SnackBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(background_);
    p.drawRoundedRect(QRectF(rect()), 14, 14);
}

// Overridden to do nothing: QWidget's own handler ignores the press, which would pass it on to the
// window under the bar.
void SnackBar::mousePressEvent(QMouseEvent*) {}

void setFootBarLook(QWidget* bar) {
    setBoxLook(bar,
               {.fill = QColor::fromRgb(AppColor::white),
                .edge = QColor::fromRgb(AppColor::border),
                .edgeOnTop = true},
               LookReach::widgetOnly);
    // A plain QWidget paints a style sheet background only with this attribute.
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setProperty(footBarProperty, true);
}

bool isFootBar(const QWidget* widget) {
    // A widget that never got the property answers an invalid QVariant, which reads as false.
    return widget && widget->property(footBarProperty).toBool();
}

void markFloatingButton(QWidget* button) {
    button->setProperty(floatingButtonProperty, true);
}

bool isFloatingButton(const QWidget* widget) {
    return widget && widget->property(floatingButtonProperty).toBool();
}

SnackBar* showSuccessSnack(QWidget* context, const QString& text) {
    return SnackBar::show(context, text, QColor::fromRgb(AppColor::successGreen));
}
SnackBar* showErrorSnack(QWidget* context, const QString& text) {
    return SnackBar::show(context, text, QColor::fromRgb(AppColor::errorRed));
}
SnackBar* showInfoSnack(QWidget* context, const QString& text) {
    return SnackBar::show(context, text, QColor::fromRgb(AppColor::darkNavy));
}
