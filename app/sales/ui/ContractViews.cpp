/*
 * Builds small styled widgets for the contract screens out of the shared kit, as free functions
 * that keep no state between calls. The drag handle and the button go under the parent they are
 * given; the error body and the section card take none, so the caller has to place what it gets
 * back.
 */
#include "sales/ui/ContractViews.h"

#include <QFrame>
#include <QPushButton>
#include <QVBoxLayout>

#include "kit/Icons.h"
#include "kit/SharedViews.h"
#include "kit/TextLabel.h"
#include "kit/WidgetLooks.h"
#include "security/CurrentUser.h"
#include "shell/AppScope.h"
#include "shell/FriendlyError.h"

QWidget* sheetDragHandle(QWidget* parent) {
    auto* handle = new QWidget(parent);
    handle->setObjectName(QStringLiteral("sheetDragHandle"));
    handle->setFixedSize(Size::handleWidth, Size::handleHeight);
    setBoxLook(handle, {.fill = rgb(AppColor::border), .radius = Radius::xs});
    return handle;
}

QWidget* contractErrorBody(const std::exception_ptr& failure, const char* boxName) {
    auto* box = notice(friendlyError(failure), NoticeKind::error);
    box->setObjectName(QString::fromLatin1(boxName));
    auto* holder = new QWidget;
    // Installed on the holder at once, so adding the box below also makes the holder its parent.
    auto* v = new QVBoxLayout(holder);
    v->setContentsMargins(Space::l, Space::l, Space::l, Space::l);
    v->addWidget(box);
    // Takes the spare height; without it the box could be stretched or centred down the page.
    v->addStretch(1);
    return new PageBody(holder);
}

SectionColumn sectionColumn(const QString& title, char16_t icon, const char* objectName) {
    auto* body = new QWidget;
    // The layout belongs to the body, so the returned column pointer is good only while that
    // widget lives.
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Space::s);
    SectionCard::Options options;
    options.title = title;
    options.icon = icon;
    auto* card = new SectionCard(options, body);
    card->setObjectName(QString::fromLatin1(objectName));
    return {card, column};
}

QPushButton* filledButton(const QString& text, QRgb color, std::optional<char16_t> icon,
                          QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    // The glyph is drawn white whatever the fill colour; with no icon given the button shows its
    // text alone.
    if (icon) b->setIcon(glyphIcon(*icon, IconSize::l, QColor::fromRgb(AppColor::white)));
    b->setMinimumHeight(ControlHeight::tintedButton);
    setButtonLook(b, ButtonVariant::tintedAction(color, TextToken::rowTitle));
    return b;
}
