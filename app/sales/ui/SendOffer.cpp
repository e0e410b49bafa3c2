/*
 * Asks after a sale whether the customer should get the contract sheet, and starts the sending on
 * a yes. The coroutine reads the settings and the contract first, takes the lookup code from the
 * contract, derives the optional link from both, and hands code and link to the box shown inside
 * the dialog. The two buttons close the dialog with a bool that the coroutine awaits, and that
 * answer decides whether saveStatementImages runs. The context widget may be destroyed during a
 * wait, so it is held in a QPointer and tested again before it is used.
 */
#include "sales/ui/SendOffer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "documents/ui/DocumentActions.h"
#include "kit/Actions.h"
#include "kit/Dialogs.h"
#include "kit/Icons.h"
#include "kit/ModalRoute.h"
#include "kit/TextLabel.h"
#include "kit/Theme.h"
#include "kit/WidgetLooks.h"
#include "lookup/LookupLink.h"
#include "sales/ContractBundleProvider.h"
#include "security/SettingsProvider.h"
#include "shell/AppScope.h"

namespace {

// Returns a layout with no parent: the caller has to pass it to addLayout, which takes it over and
// gives the icon and the text their parent widget. The icon is pinned to the top and the text
// takes the remaining width, so a wrapped text keeps the icon beside its first line.
QHBoxLayout* iconRow(char16_t glyph, QRgb colour, QWidget* text) {
    auto* row = new QHBoxLayout;
    row->setSpacing(Space::s);
    row->addWidget(new IconLabel(glyph, IconSize::l, rgb(colour)), 0, Qt::AlignTop);
    row->addWidget(text, 1);
    return row;
}

}  // namespace

// Looks only at whether link holds a value, never at its content; that one test picks the colours
// here and the lower half of the box further down, so the two always agree.
SendOfferCodeBox::SendOfferCodeBox(const QString& code, const std::optional<QString>& link,
                                   QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("sendOfferCodeBox"));
    const QRgb edge = link ? AppColor::successGreen : AppColor::border;
    const QRgb fill = link ? AppColor::paleGreen : AppColor::paleGrey;
    setBoxLook(this, {.fill = rgb(fill), .edge = rgb(edge), .radius = Radius::control},
               LookReach::widgetOnly);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Space::lNudge, Space::m, Space::lNudge, Space::m);
    column->setSpacing(Space::s);
    column->addWidget(makeLabel(QStringLiteral("اللي هيوصله للاستعلام"), TextToken::caption,
                                rgb(AppColor::darkNavy), this));
    auto* codeLabel = makeLabel(code, TextToken::lookupCode, rgb(AppColor::darkNavy), this);
    codeLabel->setObjectName(QStringLiteral("sendOfferCode"));
    // Set by hand because a direction set on a widget itself is not overridden by its parent's, so
    // the code keeps its order among the Arabic texts.
    codeLabel->setLayoutDirection(Qt::LeftToRight);
    codeLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addLayout(iconRow(Glyph::key, AppColor::darkNavy, codeLabel));
    if (link) {
        column->addLayout(iconRow(
            Glyph::link, AppColor::successGreen,
            makeLabel(QStringLiteral("ومعاه اللينك ده — يدوس عليه ويشوف جدول أقساطه في المتصفح "
                                     "على طول:"),
                      TextToken::caption, rgb(AppColor::darkNavy), this)));
        auto* box = new QFrame(this);
        box->setObjectName(QStringLiteral("sendOfferLinkBox"));
        setBoxLook(box, {.fill = rgb(AppColor::white), .radius = Radius::mNudge},
                   LookReach::widgetOnly);
        auto* boxRow = new QHBoxLayout(box);
        boxRow->setContentsMargins(Space::mNudge, Space::sNudge, Space::mNudge, Space::sNudge);
        // Two lines at most, measured in the font the box hands down.
        const int twoLines = 2 * box->fontMetrics().lineSpacing() + Space::xs;
        // Only the shown text goes through keepHyphenatedWhole; the copy button below receives the
        // link as it came in.
        QLabel* linkLabel = makeLabel(keepHyphenatedWhole(*link), TextToken::caption,
                                      rgb(AppColor::darkNavy), box, {.name = "sendOfferLink"});
        linkLabel->setLayoutDirection(Qt::LeftToRight);
        linkLabel->setMaximumHeight(twoLines);
        boxRow->addWidget(linkLabel, 1);
        boxRow->addWidget(new CopyLinkButton(*link, box));
        column->addWidget(box);
    } else {
        auto* without = makeLabel(
            QStringLiteral("من غير لينك — العميل هيحتاج يكتب الكود ده في التطبيق بنفسه. عايزه يدوس "
                           "ويشوف؟ افتح «استعلام العملاء» من الإعدادات."),
            TextToken::caption, rgb(AppColor::darkNavy), this);
        without->setObjectName(QStringLiteral("sendOfferNoLink"));
        column->addLayout(iconRow(Glyph::link, AppColor::errorRed, without));
    }
}

// The scope reference is used again after the dialog has been answered, so the scope must still
// exist when the sending starts.
QCoro::Task<> offerSendToCustomer(AppScope& scope, QWidget* context, std::int64_t contractId) {
    QPointer<QWidget> guarded(context);
    const AppSettings settings = co_await settingsProvider(scope).read();
    const ContractBundle bundle = co_await loadContractBundle(ScopeRef(scope), contractId);
    if (!guarded) co_return;
    // A contract without a code and one with an empty code are treated alike: no link is built and
    // the code box is left out, but the question is still asked.
    const QString code = bundle.contract.lookupCode.value_or(QString());
    const std::optional<QString> link =
        code.isEmpty() ? std::nullopt : buildLookupLink(code, settings.lookupSyncEnabled);

    auto* body = new DialogBody(QStringLiteral("تبعت للعميل؟"));
    body->setObjectName(QStringLiteral("sendOfferDialog"));
    body->setHeaderIcon(
        new IconLabel(Heading::send, IconSize::offerMark, rgb(AppColor::successGreen)));
    auto* text = makeLabel(QStringLiteral("هيتبعتله صورة فيها تفاصيل التقسيط كاملة، فيقدر يتابع "
                                          "أقساطه بنفسه من غير ما يكلّمك."),
                           TextToken::dialogText, rgb(AppColor::darkNavy), body);
    text->setAlignment(Qt::AlignCenter);
    body->content()->addWidget(text);
    if (!code.isEmpty()) body->content()->addWidget(new SendOfferCodeBox(code, link, body));
    // The button handlers hold the dialog weakly, so a click handled after its destruction does
    // nothing.
    QPointer<QWidget> dialog(body);
    body->addTextButton(QStringLiteral("مش دلوقتي"),
                        [dialog] {
                            if (dialog) popWithFalse(dialog);
                        })
        ->setObjectName(QStringLiteral("sendOfferNo"));
    QPushButton* yes = body->addFilledButton(QStringLiteral("ابعت للعميل"), [dialog] {
        if (dialog) popWithTrue(dialog);
    });
    yes->setObjectName(QStringLiteral("sendOfferYes"));
    yes->setIcon(glyphIcon(Heading::send, IconSize::l, rgb(AppColor::white)));
    auto asking = showAppDialog<bool>(guarded, body);
    const std::optional<bool> answer = co_await std::move(asking);
    // A dialog that ends without an answer counts as a no. The context is tested once more because
    // it may have gone while the question was open.
    if (!answer.value_or(false) || !guarded) co_return;
    co_await saveStatementImages(scope, guarded, contractId, true);
}
