/*
 * Builds the bar at the top of a page and the page shown when an instalment cannot be collected.
 * The constructor lays out one row: the logo or a back button, the title, then the actions. The
 * title's cut and the back button's visibility depend on the bar's width and its place under a
 * navigator, which may not be settled at construction, so both are worked out again when the bar
 * is shown, and the title also at each resize. Painting draws the gradient and strip behind that
 * row.
 */
#include "kit/GradientAppBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include "kit/Icons.h"
#include "kit/Navigator.h"
#include "kit/SharedViews.h"
#include "kit/Theme.h"
#include "kit/WidgetLooks.h"

LogoMark::LogoMark(int size, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("logoMark"));
    setFixedSize(size, size);
}

void LogoMark::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPixmap picture = logoPicture();
    // The picture is scaled to fill the whole square; a null one leaves the widget empty.
    if (!picture.isNull()) p.drawPixmap(QRectF(rect()), picture, QRectF(picture.rect()));
}

GradientAppBar::GradientAppBar(const QString& title, QList<QWidget*> actions, bool withLogo,
                               QWidget* parent)
    : QWidget(parent), title_(title) {
    setObjectName(QStringLiteral("gradientAppBar"));
    setFixedHeight(toolbarHeight + stripHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    // The bottom margin holds the row clear of the strip: of the 73 units of height, the row gets
    // 70.
    row->setContentsMargins(withLogo ? 16 : 8, 0, 8, stripHeight);
    row->setSpacing(0);
    if (!withLogo) {
        back_ = new QToolButton(this);
        back_->setObjectName(QStringLiteral("appBarBack"));
        back_->setIcon(glyphIcon(Heading::backArrow, 26, Qt::white));
        back_->setIconSize(QSize(26, 26));
        back_->setFixedSize(48, 48);
        setIconButtonLook(back_, Qt::white);
        connect(back_, &QToolButton::clicked, this, [this] {
            // Read at the click, so an action set after construction counts. It replaces the pop
            // altogether, and the action must close the page itself if that is wanted.
            if (backAction_) {
                backAction_();
                return;
            }
            if (Navigator* nav = Navigator::of(this)) nav->pop();
        });
        row->addWidget(back_);
        row->addSpacing(4);
    } else {
        logo_ = new LogoMark(38, this);
        row->addWidget(logo_);
        row->addSpacing(12);
    }
    titleLabel_ = new QLabel(this);
    titleLabel_->setObjectName(QStringLiteral("appBarTitle"));
    titleLabel_->setTextFormat(Qt::PlainText);
    titleLabel_->setMinimumWidth(0);
    // With the width hint ignored, a long title cannot push the actions out, and changing the
    // shown text does not change the width the label asks for.
    titleLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titleLabel_->setToolTip(title);
    styleText(titleLabel_, 23, 700, Qt::white, 0.2);
    row->addWidget(titleLabel_, 1);
    for (QWidget* action : actions) {
        if (!action) continue;
        // The bar becomes the owner of the action and deletes it with itself.
        action->setParent(this);
        action->setProperty("iconColor", QColor(Qt::white));
        // Every icon button of the bar in the one look, whoever made it.
        if (auto* button = qobject_cast<QToolButton*>(action)) setIconButtonLook(button, Qt::white);
        row->addWidget(action);
    }
    refreshTitle();
    refreshBack();
}

QString GradientAppBar::shownTitle() const {
    return titleLabel_->text();
}

// Cuts from the whole title in title_, not from the text shown, so a bar that grows wider gets its
// letters back.
void GradientAppBar::refreshTitle() {
    const int w = std::max(0, titleLabel_->width());
    titleLabel_->setText(titleLabel_->fontMetrics().elidedText(title_, Qt::ElideRight, w));
}

// Looks up the parents for the nearest navigator and shows the button just when it can pop and its
// top page is not the first one. Outside a navigator the button stays hidden, even with a back
// action set.
void GradientAppBar::refreshBack() {
    if (!back_) return;
    Navigator* nav = nullptr;
    for (QWidget* w = parentWidget(); w && !nav; w = w->parentWidget())
        nav = qobject_cast<Navigator*>(w);
    back_->setVisible(nav && nav->canPop() && nav->indexOf(nav->topPage()) > 0);
}

void GradientAppBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    refreshTitle();
}

void GradientAppBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refreshBack();
    refreshTitle();
}

void GradientAppBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF bar(0, 0, width(), height() - stripHeight);
    QLinearGradient background(bar.topRight(), bar.topLeft());
    background.setColorAt(0.0, rgb(AppColor::appBarStart));
    background.setColorAt(0.5, rgb(AppColor::appBarMiddle));
    background.setColorAt(1.0, rgb(AppColor::appBarEnd));
    // The fill covers the strip's area too, because the strip fades to transparent at its left end
    // and the navy must show through there.
    p.fillRect(QRectF(0, 0, width(), height()), background);
    const QRectF strip(0, height() - stripHeight, width(), stripHeight);
    QLinearGradient green(strip.topRight(), strip.topLeft());
    green.setColorAt(0.0, rgb(AppColor::appBarStripLight));
    green.setColorAt(0.45, rgb(AppColor::appBarStripDeep));
    green.setColorAt(1.0, withOpacity(rgb(AppColor::appBarStripDeep), 0));
    p.fillRect(strip, green);
}

// The button is made without a parent: the caller owns it until it is passed to a bar among its
// actions.
QToolButton* appBarIconButton(char16_t glyph, const QString& objectName, const QString& toolTip,
                              int iconSize) {
    auto* button = new QToolButton;
    button->setObjectName(objectName);
    button->setToolTip(toolTip);
    button->setIconSize(QSize(iconSize, iconSize));
    button->setIcon(glyphIcon(glyph, iconSize, Qt::white));
    return button;
}

GradientAppBar* buildGradientAppBar(const QString& title, QList<QWidget*> actions, bool withLogo,
                                    QWidget* parent) {
    return new GradientAppBar(title, std::move(actions), withLogo, parent);
}

CollectBlockedPage::CollectBlockedPage(char16_t icon, const QString& title, const QString& message,
                                       QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("collectBlockedPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildGradientAppBar(QStringLiteral("استلام قسط"), {}, false, this));
    // The stretch of 1 gives the body all the height the fixed-height bar leaves.
    column->addWidget(
        new PageBody(new EmptyState(icon, title, message), Size::columnMaxWidth, this), 1);
}
