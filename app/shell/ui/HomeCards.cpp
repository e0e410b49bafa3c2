/*
 * Supplies the blocks of a home screen, along with the phone, reminder and masking helpers they
 * use. Each block is a HomeSection whose constructor names the providers it follows and then calls
 * rebuild(), which empties the layout and calls build() to fill it from the providers' current
 * values. A build() that adds nothing leaves its block hidden, so permission, privacy and loading
 * checks are early returns. Later provider changes arrive through follow(), which merges them into
 * one deferred rebuild. The contact functions return no value on success and a displayable failure
 * text otherwise, which the due list hands to reportContactFailure().
 */
#include "shell/ui/HomeCards.h"

#include "security/ui/SettingsScreen.h"

#include <QClipboard>
#include <QCoroTask>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "backup/FriendlyError.h"
#include "engine/ScheduleRow.h"
#include "engine/ui/AuditLogScreen.h"
#include "kit/Actions.h"
#include "kit/Dialogs.h"
#include "kit/GradientAppBar.h"
#include "kit/Icons.h"
#include "kit/Navigator.h"
#include "kit/SharedControls.h"
#include "kit/SharedViews.h"
#include "kit/SnackBar.h"
#include "kit/Theme.h"
#include "platform/Platform.h"
#include "sales/ui/InstallmentTile.h"
#include "security/AppSettings.h"
#include "security/CurrentUser.h"
#include "security/Permissions.h"
#include "security/PrivacyMode.h"
#include "security/SettingsProvider.h"
#include "security/ui/ProfitLockGate.h"
#include "shell/DateText.h"
#include "shell/Dates.h"
#include "shell/EnumLabels.h"
#include "shell/MoneyText.h"

// ---- Phone actions ----

QString stripPhoneNumber(const QString& phone) {
    // Keeps only ASCII digits and plus signs, so "010-0000 0000" becomes "01000000000". Digits
    // from other scripts are dropped too, and a plus sign survives wherever it stands. The
    // expression is static so that it is compiled once.
    static const QRegularExpression notDialChar(QStringLiteral("[^0-9+]"));
    QString out = phone;
    return out.remove(notDialChar);
}

// Counts digits only: a plus sign does not help a number reach the minimum of seven. "+12 345" has
// five digits and fails, while "123-4567" has seven and passes. A missing phone fails as well, so
// callers may dereference the optional after a true result.
bool hasDialableNumber(const std::optional<QString>& phone) {
    if (!phone) return false;
    QString digits = stripPhoneNumber(*phone);
    digits.remove(QLatin1Char('+'));
    return digits.size() >= 7;
}

// Turns a typed number into the digits-only form the chat link uses, with 20 as the default
// prefix. "01000000000" becomes "201000000000", and "+201000000000" and "00201000000000" end up as
// the same string.
std::optional<QString> whatsAppNumber(const std::optional<QString>& phone) {
    if (!hasDialableNumber(phone)) return std::nullopt;
    QString s = stripPhoneNumber(*phone);
    if (s.startsWith(QLatin1Char('+'))) s.remove(0, 1);
    // This has to come before the single-zero test below. Otherwise "0020..." would lose just one
    // zero and gain a second prefix, giving "20020...".
    if (s.startsWith(QLatin1String("00"))) s.remove(0, 2);
    if (s.startsWith(QLatin1Char('0'))) return QStringLiteral("20") + s.mid(1);
    if (s.startsWith(QLatin1String("20"))) return s;
    return QStringLiteral("20") + s;
}

// Falls back to the second phone without checking it, so the result can still be empty or too
// short. whatsAppNumber() and dialPhone() check the number again before using it.
std::optional<QString> contactPhoneOf(const Customer& customer) {
    if (hasDialableNumber(customer.phone1)) return customer.phone1;
    return customer.phone2;
}

// Encodes the two parts separately and joins them as bytes, so a line break, "&" or "#" inside the
// message stays part of the text instead of ending the query. An empty message leaves out the
// query, which opens the chat with nothing typed in.
QUrl whatsAppChatLink(const QString& number, const QString& message) {
    QByteArray link = QByteArrayLiteral("https://wa.me/") + QUrl::toPercentEncoding(number);
    if (!message.isEmpty()) link += QByteArrayLiteral("?text=") + QUrl::toPercentEncoding(message);
    // The bytes are already percent-encoded, so they are parsed as encoded input. Treating them as
    // plain text could alter the escapes.
    return QUrl::fromEncoded(link, QUrl::StrictMode);
}

namespace {

// Turns an exception from the platform call into false, so callers have a single failure path and
// nothing escapes into a click handler.
bool openThroughPlatform(const QUrl& link) {
    try {
        return openExternalUrl(link);
    } catch (...) {
        return false;
    }
}

}  // namespace

// An empty result means the link was opened, not that a message was sent. A number that cannot be
// used is reported before any attempt to open the link, with a different text from a failure to
// open it.
std::optional<QString> openWhatsAppReminder(const QString& message,
                                            const std::optional<QString>& phone) {
    const std::optional<QString> number = whatsAppNumber(phone);
    if (!number) return QStringLiteral("رقم التليفون غير موجود");
    if (!openThroughPlatform(whatsAppChatLink(*number, message)))
        return QStringLiteral("مقدرناش نفتح واتساب");
    return std::nullopt;
}

// Uses the stripped number as typed, without the 20 prefix that whatsAppNumber() adds, so a local
// number is dialled in its local form. The result follows the same convention: empty on success,
// failure text otherwise.
std::optional<QString> dialPhone(const std::optional<QString>& phone) {
    if (!hasDialableNumber(phone)) return QStringLiteral("رقم التليفون غير موجود");
    const QUrl link(QStringLiteral("tel:") + stripPhoneNumber(*phone));
    if (!openThroughPlatform(link)) return QStringLiteral("مقدرناش نفتح لوحة الاتصال");
    return std::nullopt;
}

// When the number is dialable, also puts it on the clipboard and says so in the message, so the
// user can still paste it elsewhere. This replaces whatever the clipboard held. Without a dialable
// number only the failure text is shown.
void reportContactFailure(QWidget* context, const QString& failure,
                          const std::optional<QString>& phone) {
    if (!context) return;
    QString text = failure;
    if (hasDialableNumber(phone)) {
        QGuiApplication::clipboard()->setText(stripPhoneNumber(*phone));
        text += QStringLiteral(" — الرقم اتنسخ");
    }
    showErrorSnack(context, text);
}

// ---- The reminder text ----

QString defaultReminderTemplate() {
    // Used when the saved template is blank. It contains the name, installment number and amount
    // placeholders; fillReminderTemplate() also fills a date and a shop placeholder that a saved
    // template may use.
    return QStringLiteral(
        "السلام عليكم {الاسم}،\n"
        "حان موعد سداد القسط رقم {رقم القسط} بقيمة {المبلغ}.\n"
        "برجاء التواصل معنا للسداد. شكرًا لتعاملك معنا.");
}

// Repairs the gaps that empty placeholders leave behind. With no customer name the default
// greeting ends in a space and a comma, and the space is removed so the comma sits against the
// word. The steps build on each other, so their order matters.
QString tidyReminderText(const QString& text) {
    QString s = text;
    // Matches spaces and tabs but not line breaks, so the paragraphs of the message survive. Later
    // patterns can then look for plain spaces only.
    s.replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
    s.replace(QRegularExpression(QStringLiteral(" +([،,.])")), QStringLiteral("\\1"));
    // Drops a comma left at the start of the text or of a line, which happens when a line begins
    // with an empty placeholder. The captured line break is put back. The trailing \s* also takes
    // line breaks, so a comma alone on its line disappears together with that line.
    s.replace(QRegularExpression(QStringLiteral("(^|\\n)[،,]\\s*")), QStringLiteral("\\1"));
    // Three or more line breaks in a row become two, which leaves at most one blank line where a
    // placeholder stood alone.
    s.replace(QRegularExpression(QStringLiteral("\\n{3,}")), QStringLiteral("\n\n"));
    QStringList lines = s.split(QLatin1Char('\n'));
    for (QString& line : lines) line = line.trimmed();
    return lines.join(QLatin1Char('\n')).trimmed();
}

// Replaces each placeholder with its formatted value and tidies the result. A placeholder absent
// from the template is simply not replaced, and a value that is empty leaves a gap that
// tidyReminderText() closes.
QString fillReminderTemplate(std::int64_t amount, const QString& businessName,
                             const QString& customerName, const QDateTime& dueDate,
                             std::int64_t installmentNumber, const QString& savedTemplate) {
    const QString name = customerName.trimmed();
    // The courtesy title is added only to a real name, so a blank name leaves nothing behind
    // instead of a title on its own.
    const QString nameText = name.isEmpty() ? QString() : QStringLiteral("أ/ ") + name;
    // A template made only of whitespace counts as unset. Any other template is used as saved, and
    // its outer whitespace goes in the final tidy step.
    QString text = savedTemplate.trimmed().isEmpty() ? defaultReminderTemplate() : savedTemplate;
    text.replace(QStringLiteral("{الاسم}"), nameText);
    text.replace(QStringLiteral("{رقم القسط}"), QString::number(installmentNumber));
    text.replace(QStringLiteral("{المبلغ}"), formatMoney(amount));
    text.replace(QStringLiteral("{الميعاد}"), formatDateArabic(dueDate));
    text.replace(QStringLiteral("{المحل}"), businessName.trimmed());
    return tidyReminderText(text);
}

// ---- Texts ----

QString incomeTitle(const HomePeriodSelection& selection) {
    return homePeriodTitle(selection.period, selection.day);
}

// Names the parts included in the collected sum, and falls back to the number of active contracts
// when neither part is above zero. With both parts present they are joined by the Arabic "and";
// with one, only that part appears. Exactly one contract takes a singular phrase, and other
// counts, zero included, take the plural one.
QString incomeSubtitle(const HomeIncomeFigures& f) {
    QStringList parts;
    if (f.downPayments > 0) parts << QStringLiteral("مقدمات ") + formatMoney(f.downPayments);
    if (f.lateFees > 0) parts << QStringLiteral("غرامات ") + formatMoney(f.lateFees);
    if (!parts.isEmpty()) return QStringLiteral("منها ") + parts.join(QStringLiteral(" و"));
    if (f.activeContracts == 1) return QStringLiteral("عقد واحد شغال");
    return QString::number(f.activeContracts) + QStringLiteral(" عقود شغالة");
}

// Separates three cases: an unknown age gives no text, a known age without a day count means there
// is no backup at all, and a known count warns from seven days on. So 6 days stays silent and 7
// shows the banner with the number 7.
std::optional<QString> noBackupBannerText(const BackupAge& age) {
    if (!age.known) return std::nullopt;
    if (!age.days) return QStringLiteral("مفيش أي نسخة احتياطية لبياناتك. اضغط هنا وخد نسخة.");
    if (*age.days < 7) return std::nullopt;
    return QStringLiteral("بقى لك ") + QString::number(*age.days) +
           QStringLiteral(" يوم من غير نسخة احتياطية. اضغط هنا.");
}

QString lookupBlockedBannerText() {
    return QStringLiteral(
        "عملاؤك مش قادرين يستعلموا على عقودهم دلوقتي — مفيش أي عقد بيوصل للسيرفر. اضغط هنا "
        "وابعتلنا كود الجهاز.");
}

// Replaces amounts inside a longer text and leaves other numbers alone. What marks an amount is a
// no-break space followed by the currency letter after the digits; a number with an ordinary space
// there, or with no currency letter, is not touched. Latin and Arabic-Indic digits, separators and
// a leading minus are all covered.
QString maskMoneyIn(const QString& text) {
    static const QRegularExpression money(
        QStringLiteral("-?[0-9\\x{0660}-\\x{0669}][0-9\\x{0660}-\\x{0669},.]*\\x{00A0}ج"));
    QString out = text;
    return out.replace(money, privacyMask());
}

// Walks the labels at any depth below the widget, not only its direct children. It works on the
// text present at the time of the call, so it must run after the labels are filled, and again if
// their text is set later.
void maskAmountsIn(QWidget* widget) {
    for (QLabel* label : widget->findChildren<QLabel*>()) {
        const QString masked = maskMoneyIn(label->text());
        if (masked != label->text()) label->setText(masked);
    }
}

// ---- Sections ----

HomeSection::HomeSection(AppScope& scope, QWidget* parent)
    : QWidget(parent), scope_(&scope), layout_(new QVBoxLayout(this)) {
    // The section adds no margin or spacing of its own. Gaps are added by build() as part of the
    // content, so they vanish with it when the section is hidden.
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
}

// Merges a burst of changes into one rebuild on the next pass of the event loop. pending_ is
// shared by the followed providers, so two of them changing together still cause a single rebuild.
// Passing this as context to both the connection and the timer cancels them if the section is
// destroyed first.
void HomeSection::follow(ProviderBase* provider) {
    connect(provider, &ProviderBase::changed, this, [this] {
        if (pending_) return;
        pending_ = true;
        QTimer::singleShot(0, this, [this] {
            // Cleared before the rebuild, so a change signalled while build() runs schedules
            // another pass instead of being lost.
            pending_ = false;
            rebuild();
        });
    });
}

// Discards the current content and builds it again from scratch. Derived constructors call this
// themselves, because a call from the base constructor could not reach their build() yet.
void HomeSection::rebuild() {
    if (!scope_) return;
    while (QLayoutItem* item = layout_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Out of the tree at once, so nothing finds the old content before it goes.
            w->hide();
            w->setParent(nullptr);
            // Deferred deletion keeps the old widget alive until control returns to the event
            // loop, in case one of its own handlers is still on the call stack.
            w->deleteLater();
        }
        delete item;
    }
    // build() starts from an empty layout each time, so it may return early at any point. What it
    // has added by then is what the section shows.
    build(layout_);
    setVisible(layout_->count() > 0);
}

namespace {

// Only the thickness is fixed; the layout stretches the line along its other direction. A vertical
// line is one pixel wide, a horizontal one is one pixel high.
QFrame* thinDivider(QWidget* parent, bool vertical = false) {
    auto* line = new QFrame(parent);
    line->setStyleSheet(
        QStringLiteral("background: %1;").arg(QColor::fromRgb(AppColor::border).name()));
    if (vertical)
        line->setFixedWidth(1);
    else
        line->setFixedHeight(1);
    return line;
}

QLabel* textLabel(const QString& text, double size, int weight, QColor color, QWidget* parent,
                  const char* name = nullptr) {
    auto* label = new QLabel(text, parent);
    // Names and other stored text pass through here, so plain text is forced. Left on automatic
    // detection, a QLabel could treat text that looks like markup as rich text.
    label->setTextFormat(Qt::PlainText);
    styleText(label, size, weight, color);
    if (name) label->setObjectName(QString::fromLatin1(name));
    return label;
}

// The gap is a real widget, so it counts as content in rebuild(). Add it only after something
// visible, or the section will show as an empty strip.
void addGap(QVBoxLayout* layout, int height) {
    auto* gap = new QWidget();
    gap->setFixedHeight(height);
    layout->addWidget(gap);
}

// An InfoBox that runs the action on a click.
class TappableBox : public QWidget {
  public:
    // Accepts an empty action: the box then shows the normal cursor and ignores clicks. The child
    // is reparented to this box by the layout, so it can be created without a parent.
    TappableBox(QWidget* child, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), onTap_(std::move(onTap)) {
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(child);
        if (onTap_) setCursor(Qt::PointingHandCursor);
    }

  protected:
    // Receives clicks made on the child too, because Qt passes a mouse event up to the parent when
    // the child ignores it.
    void mouseReleaseEvent(QMouseEvent*) override {
        if (onTap_) onTap_();
    }

  private:
    std::function<void()> onTap_;
};

}  // namespace

LookupBlockedBanner::LookupBlockedBanner(AppScope& s, QWidget* parent) : HomeSection(s, parent) {
    setObjectName(QStringLiteral("lookupBlockedBanner"));
    follow(&settingsProvider(s));
    // The permission check in build() depends on the current user, so a change of user must
    // rebuild the banner just as a settings change does.
    follow(&currentUserProvider(s));
    rebuild();
}

// Shows the banner only to a user who may manage settings, since tapping it leads there. Settings
// must also be loaded, have the lookup sync switched on and hold a non-empty blocked value;
// otherwise the section stays empty and hidden.
void LookupBlockedBanner::build(QVBoxLayout* layout) {
    if (!hasPermission(scope(), Permission::manageSettings)) return;
    const AppSettings* settings = settingsProvider(scope()).currentValue();
    if (!settings || !settings->lookupSyncEnabled || settings->lookupSyncBlocked.isEmpty()) return;
    // The tap handler holds guarded pointers and tests them when it runs, because the scope or
    // this section may be gone by then.
    QPointer<AppScope> guarded(&scope());
    QPointer<QWidget> self(this);
    auto* box = errorInfoBox(lookupBlockedBannerText());
    box->setObjectName(QStringLiteral("lookupBlockedText"));
    layout->addWidget(new TappableBox(
        box,
        [guarded, self] {
            if (guarded && self) openRoute(*guarded, self, QStringLiteral("settings"));
        },
        this));
    addGap(layout, 12);
}

NoBackupBanner::NoBackupBanner(AppScope& s, QWidget* parent) : HomeSection(s, parent) {
    setObjectName(QStringLiteral("noBackupBanner"));
    follow(&daysWithoutBackupProvider(s));
    rebuild();
}

void NoBackupBanner::build(QVBoxLayout* layout) {
    const BackupAge* age = daysWithoutBackupProvider(scope()).currentValue();
    // A value kept from an earlier load is ignored while a new one is loading, so an outdated day
    // count is not shown in the meantime.
    if (!age || daysWithoutBackupProvider(scope()).state().isLoading()) return;
    const std::optional<QString> text = noBackupBannerText(*age);
    if (!text) return;
    QPointer<AppScope> guarded(&scope());
    QPointer<QWidget> self(this);
    layout->addWidget(new TappableBox(
        errorInfoBox(*text),
        [guarded, self] {
            if (guarded && self) openRoute(*guarded, self, QStringLiteral("backup"));
        },
        this));
    addGap(layout, 12);
}

UpdateBanner::UpdateBanner(AppScope& s, QWidget* parent) : HomeSection(s, parent) {
    setObjectName(QStringLiteral("updateBanner"));
    follow(&homeUpdateNoticeProvider(s));
    rebuild();
}

// There are two ways to have nothing to show: the provider has no value yet, or its value is an
// empty optional. Both are tested before the double dereference below.
void UpdateBanner::build(QVBoxLayout* layout) {
    const auto* notice = homeUpdateNoticeProvider(scope()).currentValue();
    if (!notice || !*notice) return;
    // A copy, so the text and the tap handler do not depend on the provider keeping this value.
    const UpdateNotice n = **notice;
    // The invitation to tap appears only when there is a link. Without one the text ends after the
    // version, and onTap stays empty, so TappableBox leaves the box inert.
    const QString text = n.link.isEmpty() ? QStringLiteral("فيه نسخة أحدث من البرنامج (") +
                                                n.version + QStringLiteral(").")
                                          : QStringLiteral("فيه نسخة أحدث من البرنامج (") +
                                                n.version + QStringLiteral(") — اضغط هنا تحدّث.");
    auto* box = new InfoBox(text, Glyph::info, QColor::fromRgb(AppColor::darkNavy),
                            QColor::fromRgb(AppColor::softBlueGrey));
    std::function<void()> onTap;
    QPointer<QWidget> self(this);
    if (!n.link.isEmpty())
        onTap = [self, link = n.link] {
            // The section is tested after the link has been opened, because it is needed only as
            // the place to show a failure.
            if (auto failure = openUpdateLink(link); failure && self)
                showErrorSnack(self, *failure);
        };
    layout->addWidget(new TappableBox(box, onTap, this));
    addGap(layout, 12);
}

// ---- Income card ----

namespace {

// The selected look is fixed when the chip is created. Nothing here updates it later; the card is
// rebuilt when the period changes and makes new chips. onTap is called without a test, so it must
// not be empty.
QWidget* periodChip(const QString& label, bool selected, std::function<void()> onTap,
                    QWidget* parent, const QString& name) {
    auto* chip = new QPushButton(label, parent);
    chip->setObjectName(name);
    chip->setCheckable(true);
    chip->setChecked(selected);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setFixedHeight(40);
    chip->setFont(appFont(15, selected ? 700 : 500));
    chip->setStyleSheet(
        QStringLiteral("QPushButton { border: none; border-radius: 20px; padding: 0 10px;"
                       " min-height: 40px; max-height: 40px; color: %1; background: %2; }")
            .arg(selected ? QStringLiteral("white") : QColor::fromRgb(AppColor::muted).name(),
                 selected ? QColor::fromRgb(AppColor::darkNavy).name()
                          : QColor::fromRgb(0xfff0f2f6).name()));
    QObject::connect(chip, &QPushButton::clicked, chip, [onTap] { onTap(); });
    return chip;
}

QWidget* smallFigure(const QString& label, const QString& amount, const QString& count,
                     char16_t icon, QColor color, bool highlighted, bool aboveZero, QWidget* parent,
                     const char* name) {
    auto* box = new QWidget(parent);
    box->setObjectName(QString::fromLatin1(name));
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(14, 12, 14, 12);
    l->setSpacing(4);
    // A figure that is neither highlighted nor above zero turns grey, icon included, so its colour
    // stands out only when there is something to act on.
    const QColor shown = (highlighted || aboveZero) ? color : QColor::fromRgb(AppColor::hint);
    auto* head = new QHBoxLayout();
    head->setSpacing(6);
    head->addWidget(new IconLabel(icon, 20, shown, box));
    auto* labelView = textLabel(label, 15, 600, QColor::fromRgb(AppColor::muted), box);
    labelView->setWordWrap(true);
    head->addWidget(labelView, 1);
    l->addLayout(head);
    // Both small figures use the same inner object names, so a lookup has to start from the box,
    // whose own name tells them apart.
    l->addWidget(textLabel(amount, 26, 800, shown, box, "figureAmount"));
    l->addWidget(textLabel(count, 14, 500, QColor::fromRgb(AppColor::muted), box, "figureCount"));
    return box;
}

// The card of the large figure: a light green gradient.
class GreenGradientBox : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Runs from the top right corner to the bottom left, with the stronger green at the start.
        QLinearGradient g(rect().topRight(), rect().bottomLeft());
        g.setColorAt(0, QColor::fromRgb(0xffeaf8e6));
        g.setColorAt(1, QColor::fromRgb(0xfff7fcf5));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(QRectF(rect()), 14, 14);
    }
};

}  // namespace

IncomeCard::IncomeCard(AppScope& s, QWidget* parent) : HomeSection(s, parent) {
    setObjectName(QStringLiteral("incomeCard"));
    follow(&homeIncomeFiguresProvider(s));
    follow(&homePeriodProvider(s));
    follow(&privacyModeProvider(s));
    rebuild();
}

// Privacy mode removes the whole card instead of masking its amounts. Outside it, exactly one of
// three contents is built: a spinner, an error box or the figures. The state is tested in that
// order, so the value is dereferenced only after loading and failure are ruled out.
void IncomeCard::build(QVBoxLayout* layout) {
    if (privacyModeProvider(scope()).get()) return;
    const auto& state = homeIncomeFiguresProvider(scope()).state();
    if (state.isLoading()) {
        auto* box = new QWidget(this);
        box->setObjectName(QStringLiteral("incomeLoading"));
        box->setFixedHeight(110);
        auto* l = new QVBoxLayout(box);
        l->addWidget(makeSpinner(box), 0, Qt::AlignCenter);
        layout->addWidget(box);
        addGap(layout, 12);
        return;
    }
    if (state.hasError()) {
        auto* box = errorInfoBox(friendlyError(state.error()), this);
        box->setObjectName(QStringLiteral("incomeError"));
        layout->addWidget(box);
        addGap(layout, 12);
        return;
    }
    const HomeIncomeFigures f = *state.value();
    const HomePeriodSelection selection = homePeriodProvider(scope()).get();
    QPointer<AppScope> guarded(&scope());
    QPointer<QWidget> self(this);

    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);

    // Day picker.
    auto* picker = new QWidget(content);
    picker->setObjectName(QStringLiteral("incomeDayPicker"));
    auto* row = new QHBoxLayout(picker);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // A custom day lights the calendar button and leaves the three chips unselected, because none
    // of them stands for that period. The button then also shows the chosen date next to its icon.
    const bool custom = selection.period == HomePeriod::custom;
    auto* calendar = new QToolButton(picker);
    calendar->setObjectName(QStringLiteral("periodCalendar"));
    calendar->setToolTip(QStringLiteral("اختار يوم معيّن"));
    calendar->setFixedHeight(40);
    calendar->setMinimumWidth(40);
    calendar->setToolButtonStyle(custom ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    calendar->setIcon(glyphIcon(Glyph::calendarMonth, 20,
                                custom ? QColor(Qt::white) : QColor::fromRgb(AppColor::muted)));
    if (custom) calendar->setText(formatDateArabic(selection.day));
    calendar->setFont(appFont(14, 700));
    calendar->setStyleSheet(
        QStringLiteral("QToolButton { border: none; border-radius: 20px; padding: 0 10px;"
                       " min-height: 40px; max-height: 40px; color: white; background: %1; }")
            .arg(custom ? QColor::fromRgb(AppColor::darkNavy).name()
                        : QColor::fromRgb(0xfff0f2f6).name()));
    connect(calendar, &QToolButton::clicked, calendar, [guarded, self] {
        if (!guarded || !self) return;
        // The pointers are passed as parameters, not captured. Parameters are copied into the
        // coroutine's frame and survive the wait, whereas captures live in this temporary lambda,
        // which is gone once the call returns. The returned task is dropped and the coroutine
        // continues on its own.
        [](QPointer<AppScope> scope, QPointer<QWidget> view) -> QCoro::Task<> {
            const QDateTime now = today();
            const HomePeriodSelection current = homePeriodProvider(*scope).get();
            auto picked =
                co_await pickDate(view, QDate(now.date().year() - 5, 1, 1).startOfDay(),
                                  QStringLiteral("اختار اليوم"), current.day, now,
                                  PickDateOptions{QStringLiteral("تمام"), QStringLiteral("إلغاء")});
            // The scope is tested again because it may have been destroyed while the dialog was
            // open. A dialog closed without a choice leaves the current selection as it was.
            if (!picked || !scope) co_return;
            homePeriodProvider(*scope).set({dateOnly(*picked), HomePeriod::custom});
        }(guarded, self);
    });
    row->addWidget(calendar);
    for (HomePeriod p : {HomePeriod::today, HomePeriod::week, HomePeriod::month}) {
        row->addWidget(periodChip(
                           homePeriodLabel(p), selection.period == p,
                           [guarded, p] {
                               if (!guarded) return;
                               auto& provider = homePeriodProvider(*guarded);
                               // Only the period changes; the day already in the selection is
                               // carried over. The new value reaches the card through follow(), so
                               // nothing is redrawn here.
                               provider.set({provider.get().day, p});
                           },
                           picker, QStringLiteral("periodChip%1").arg(static_cast<int>(p))),
                       1);
    }
    column->addWidget(picker);
    column->addWidget(thinDivider(content));

    // Main figure.
    auto* main = new GreenGradientBox(content);
    main->setObjectName(QStringLiteral("incomeMainFigure"));
    auto* mainColumn = new QVBoxLayout(main);
    mainColumn->setContentsMargins(16, 12, 16, 12);
    mainColumn->setSpacing(2);
    mainColumn->addWidget(textLabel(incomeTitle(selection), 17, 700,
                                    QColor::fromRgb(AppColor::muted), main, "incomeTitle"));
    mainColumn->addWidget(textLabel(formatMoney(f.collected), 40, 800,
                                    QColor::fromRgb(AppColor::successGreen), main,
                                    "incomeCollected"));
    mainColumn->addWidget(textLabel(incomeSubtitle(f), 15, 500, QColor::fromRgb(AppColor::muted),
                                    main, "incomeSubtitle"));
    column->addWidget(main);
    column->addWidget(thinDivider(content));

    auto* small = new QHBoxLayout();
    small->setSpacing(0);
    // Due amounts turn amber and overdue amounts red, each only when above zero. With 0 due and
    // 500 overdue, the first figure is grey and the second red.
    small->addWidget(smallFigure(QStringLiteral("مستحق"), formatMoney(f.dueAmount),
                                 QString::number(f.dueCount) + QStringLiteral(" قسط"), Glyph::today,
                                 QColor::fromRgb(AppColor::warningAmber), false, f.dueAmount > 0,
                                 content, "incomeDue"),
                     1);
    small->addWidget(thinDivider(content, true));
    small->addWidget(
        smallFigure(QStringLiteral("متأخر"), formatMoney(f.overdueAmount),
                    QString::number(f.overdueCount) + QStringLiteral(" قسط"), Glyph::alarm,
                    QColor::fromRgb(AppColor::errorRed), f.overdueAmount > 0, f.overdueAmount > 0,
                    content, "incomeOverdue"),
        1);
    column->addLayout(small);
    layout->addWidget(new AppCard(content, this));
    addGap(layout, 12);
}

// ---- Near finishing ----

NearFinishingSection::NearFinishingSection(AppScope& s, QWidget* parent) : HomeSection(s, parent) {
    setObjectName(QStringLiteral("nearFinishingSection"));
    follow(&nearFinishingProvider(s));
    follow(&privacyModeProvider(s));
    follow(&currentUserProvider(s));
    rebuild();
}

namespace {

// A tappable list row: icon, bold title, subtitle, forward chevron.
class ListRow : public TapSurface {
  public:
    ListRow(char16_t icon, const QString& title, const QString& subtitle,
            std::function<void()> onTap, QWidget* parent)
        : TapSurface(std::move(onTap), parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(4, 8, 4, 8);
        row->setSpacing(12);
        row->addWidget(new IconLabel(icon, 24, QColor::fromRgb(AppColor::successGreen), this));
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        texts->addWidget(
            textLabel(title, 17, 700, QColor::fromRgb(AppColor::darkNavy), this, "rowTitle"));
        auto* sub =
            textLabel(subtitle, 14, 500, QColor::fromRgb(AppColor::muted), this, "rowSubtitle");
        sub->setWordWrap(true);
        texts->addWidget(sub);
        row->addLayout(texts, 1);
        row->addWidget(
            new IconLabel(forwardArrowGlyph(), 20, QColor::fromRgb(AppColor::hint), this));
    }
};

}  // namespace

// This list is an extra, so loading, failure and an empty result all hide the section without a
// message. It also needs the permission to create sales, because the rows are offered as chances
// to sell.
void NearFinishingSection::build(QVBoxLayout* layout) {
    if (!hasPermission(scope(), Permission::createSales)) return;
    auto& provider = nearFinishingProvider(scope());
    const auto& state = provider.state();
    if (state.isLoading() || state.hasError() || !state.value() || state.value()->empty()) return;
    const bool privacy = privacyModeProvider(scope()).get();
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QPointer<AppScope> guarded(&scope());
    int shown = 0;
    for (const NearFinishingEntry& e : *state.value()) {
        // The sixth entry ends the loop before a row is made for it, so seven entries give five
        // rows and three entries give three.
        if (shown++ == 5) break;
        // The amount is replaced while the text is composed, so this section does not need
        // maskAmountsIn(). The rest of the row stays readable in privacy mode.
        const QString amount = privacy ? QStringLiteral("•••") : formatMoney(e.remaining);
        const QString subtitle =
            e.contract.deviceName + QStringLiteral(" — ") +
            (e.openCount == 1 ? QStringLiteral("فاضل قسط واحد") : QStringLiteral("فاضل قسطين")) +
            QStringLiteral(" (") + amount + QStringLiteral(")");
        auto* row = new ListRow(
            Glyph::taskAlt, e.customer.name, subtitle,
            [guarded, content] {
                if (guarded) openRoute(*guarded, content, QStringLiteral("customer_file"));
            },
            content);
        row->setObjectName(QStringLiteral("nearFinishingRow"));
        // Keeps the customer's id on the row as a dynamic property, since neither the title nor
        // the subtitle identifies the customer uniquely.
        row->setProperty("customerId", static_cast<qlonglong>(e.customer.id));
        column->addWidget(row);
    }
    SectionCard::Options options;
    options.title = QStringLiteral("قرّبوا يخلّصوا — فرصة بيع");
    options.icon = Glyph::storefront;
    layout->addWidget(new SectionCard(options, content, this));
    addGap(layout, 12);
}

// ---- Quick actions and menu grid ----

QuickActions::QuickActions(AppScope& s, QWidget* parent) : HomeSection(s, parent) {
    setObjectName(QStringLiteral("quickActions"));
    // The user is the only thing followed, since permissions alone decide which tiles appear.
    follow(&currentUserProvider(s));
    rebuild();
}

namespace {

class HomeMenuTile : public PressCard {
  public:
    HomeMenuTile(char16_t icon, const QString& title, std::function<void()> onTap)
        : PressCard(makeBody(icon, title), std::move(onTap)) {}

  private:
    // Static because it runs while the base class is being initialised, before this object's own
    // part exists.
    static QWidget* makeBody(char16_t icon, const QString& title) {
        auto* card = new CardSurface(Qt::white, 18);
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(10);
        auto* square = new QLabel(card);
        square->setFixedSize(42, 42);
        square->setAlignment(Qt::AlignCenter);
        square->setPixmap(glyphPixmap(icon, 24, QColor::fromRgb(AppColor::darkNavy)));
        square->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;")
                                  .arg(QColor::fromRgb(AppColor::softBlueGrey).name()));
        row->addWidget(square);
        auto* label =
            textLabel(title, 16, 700, QColor::fromRgb(AppColor::darkNavy), card, "menuTileTitle");
        label->setWordWrap(true);
        row->addWidget(label, 1);
        return card;
    }
};

}  // namespace

// Lays out the large action tiles first and then a two-column grid of smaller ones. Entries the
// user has no permission for are left out, not disabled. The customer search and three grid
// entries need no permission, so neither part is ever empty.
void QuickActions::build(QVBoxLayout* layout) {
    QPointer<AppScope> guarded(&scope());
    QPointer<QWidget> self(this);
    // Makes a tap handler for a screen name. The name is captured by value, because the tile lists
    // below exist only while build() runs.
    auto opener = [guarded, self](QString name) {
        return [guarded, self, name] {
            if (guarded && self) openRoute(*guarded, self, name);
        };
    };
    struct Tile {
        char16_t icon;
        QString title, subtitle;
        QRgb color;
        bool shown;
        QString tourKey, screen;
    };
    const std::vector<Tile> tiles = {
        {Glyph::payments, QStringLiteral("استلمت قسط"), QStringLiteral("عميل جه ودفع فلوس"),
         AppColor::successGreen, hasPermission(scope(), Permission::recordPayments),
         QStringLiteral("tour_collect"), QStringLiteral("collect")},
        {Glyph::storefront, QStringLiteral("بيع جديد"), QStringLiteral("عميل هياخد جهاز بالتقسيط"),
         AppColor::darkNavy, hasPermission(scope(), Permission::createSales),
         QStringLiteral("tour_new_sale"), QStringLiteral("new_sale")},
        {Glyph::person, QStringLiteral("دوّر على عميل"), QStringLiteral("بالاسم أو رقم التليفون"),
         AppColor::nearBlackNavy, true, QStringLiteral("tour_search"), QStringLiteral("customers")},
    };
    int index = 0;
    for (const Tile& t : tiles) {
        // Hidden tiles are skipped before index grows, so gaps and fade order follow what is
        // visible. Without the permission to record payments, the new sale tile gets index 0 and
        // no gap above it.
        if (!t.shown) continue;
        if (index > 0) addGap(layout, 12);
        auto* tile =
            new ActionTile(t.icon, t.title, t.subtitle, QColor::fromRgb(t.color), opener(t.screen));
        tile->setObjectName(QStringLiteral("quickAction_") + t.screen);
        // The property findTourTarget() searches for. It sits on the tile itself, not on the
        // fading wrapper around it.
        tile->setProperty("tourKey", t.tourKey);
        auto* item = new FadeInItem(index, tile, this);
        item->setProperty("fadeIndex", index);
        layout->addWidget(item);
        ++index;
    }
    addGap(layout, 20);

    struct Entry {
        char16_t icon;
        QString title;
        bool shown;
        QString screen;
    };
    const std::vector<Entry> entries = {
        {Glyph::pointOfSale, QStringLiteral("بيع كاش"),
         hasPermission(scope(), Permission::createSales), QStringLiteral("cash_sale")},
        {Glyph::calendarMonth, QStringLiteral("الأقساط والمتأخرات"), true,
         QStringLiteral("installments")},
        {Glyph::checkCircle, QStringLiteral("تصنيف العملاء"), true,
         QStringLiteral("customer_scores")},
        {Glyph::keyboard, QStringLiteral("الحاسبة السريعة"), true, QStringLiteral("calculator")},
        {Glyph::payments, QStringLiteral("الأرباح"), hasPermission(scope(), Permission::viewProfit),
         QStringLiteral("profit")},
        {Glyph::receiptLong, QStringLiteral("المصاريف"),
         hasPermission(scope(), Permission::manageExpenses), QStringLiteral("expenses")},
    };
    auto* grid = new QWidget();
    grid->setObjectName(QStringLiteral("homeMenuGrid"));
    auto* gridLayout = new QGridLayout(grid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setHorizontalSpacing(10);
    gridLayout->setVerticalSpacing(10);
    gridLayout->setColumnStretch(0, 1);
    gridLayout->setColumnStretch(1, 1);
    int n = 0;
    for (const Entry& e : entries) {
        if (!e.shown) continue;
        auto* tile = new HomeMenuTile(e.icon, e.title, opener(e.screen));
        // The screen name serves both as the route to open and as part of the object name, so
        // changing it affects lookups by name too.
        tile->setObjectName(QStringLiteral("menuTile_") + e.screen);
        if (e.screen == QLatin1String("installments"))
            tile->setProperty("tourKey", QStringLiteral("tour_installments"));
        // Places visible tiles row by row. The third one has n = 2 and goes to row 1, column 0. A
        // skipped entry does not raise n, so the tiles after it move up and leave no hole.
        gridLayout->addWidget(tile, n / 2, n % 2);
        ++n;
    }
    // The grid fades in as one item, and its index continues after the last action tile.
    auto* item = new FadeInItem(index, grid, this);
    item->setProperty("fadeIndex", index);
    layout->addWidget(item);
}

// ---- Due today ----

DueTodayCard::DueTodayCard(AppScope& s, QWidget* parent) : HomeSection(s, parent) {
    setObjectName(QStringLiteral("dueTodayCard"));
    follow(&dueTodayCardProvider(s));
    follow(&settingsProvider(s));
    follow(&privacyModeProvider(s));
    rebuild();
}

// Unlike the other data sections, this one adds its card before checking the state, so it stays
// visible and shows a spinner, an error, an empty message or the rows inside the card.
void DueTodayCard::build(QVBoxLayout* layout) {
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    layout->addWidget(new AppCard(content, this));
    const auto& state = dueTodayCardProvider(scope()).state();
    // The spinner appears only when there is no earlier value. During a refresh the old rows stay
    // on screen, which avoids a flash of loading; the income card shows its spinner on each load
    // instead.
    if (state.isLoading() && !state.value()) {
        QWidget* busy = makeSpinner(content);
        busy->setObjectName(QStringLiteral("dueLoading"));
        column->addSpacing(40);
        column->addWidget(busy, 0, Qt::AlignCenter);
        column->addSpacing(40);
        return;
    }
    if (state.hasError()) {
        column->addWidget(buildFriendlyErrorBox(state.error(), content));
        return;
    }
    // A reference into the provider's state, used only while build() runs. The tap handlers below
    // copy what they need instead of keeping it.
    const std::vector<DueEntry>& entries = state.value()->rows;
    const std::int64_t total = state.value()->total;
    if (entries.empty()) {
        auto* empty = new EmptyState(
            Glyph::taskAlt, QStringLiteral("مفيش أقساط مستحقة النهاردة"),
            QStringLiteral("كل حاجة تمام. لما ييجي ميعاد أي قسط هيظهر هنا."), nullptr, content);
        empty->setObjectName(QStringLiteral("dueEmpty"));
        column->addWidget(empty);
        return;
    }
    // Read once, so the tiles are all measured against the same date even if midnight passes
    // during the build.
    const QDateTime todayDate = today();
    const AppSettings* settings = settingsProvider(scope()).currentValue();
    const bool privacy = privacyModeProvider(scope()).get();

    auto* header = new QWidget(content);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 14, 16, 14);
    headerRow->setSpacing(10);
    auto* iconBox = new QLabel(header);
    iconBox->setFixedSize(38, 38);
    iconBox->setAlignment(Qt::AlignCenter);
    iconBox->setPixmap(glyphPixmap(Glyph::alarm, 22, QColor::fromRgb(AppColor::warningAmber)));
    iconBox->setStyleSheet(QStringLiteral("background: %1; border-radius: 11px;")
                               .arg(QColor::fromRgb(AppColor::paleAmber).name()));
    headerRow->addWidget(iconBox);
    headerRow->addWidget(textLabel(QStringLiteral("محتاج تحصيل"), 21, 800,
                                   QColor::fromRgb(AppColor::darkNavy), header),
                         1);
    // Shows the full total, which can be larger than the number of rows drawn below.
    auto* pill = textLabel(QString::number(total), 15, 800, Qt::white, header, "duePill");
    pill->setAlignment(Qt::AlignCenter);
    pill->setMinimumWidth(34);
    // setStyleSheet() replaces the whole sheet, so the background is appended to the existing text
    // to keep any styling already set on the label.
    pill->setStyleSheet(pill->styleSheet() +
                        QStringLiteral("background: %1; border-radius: 12px; padding: 2px 10px;")
                            .arg(QColor::fromRgb(AppColor::darkNavy).name()));
    headerRow->addWidget(pill);
    column->addWidget(header);
    column->addWidget(thinDivider(content));

    QPointer<AppScope> guarded(&scope());
    QPointer<QWidget> self(this);
    // Bounded by the number of entries as well as the limit, so a short list is not read past its
    // end.
    const std::size_t shown = std::min<std::size_t>(entries.size(), shownLimit);
    for (std::size_t i = 0; i < shown; ++i) {
        const DueEntry& e = entries[i];
        const ScheduleRow row = scheduleRowFromInstallmentRow(e.row);
        const std::optional<QString> phone = contactPhoneOf(e.customer);
        // With reminders switched off the message is empty, and the chat opens with no text typed
        // in. With settings not loaded yet, the template and shop name are empty, which selects
        // the default wording. The amount is what remains on the installment.
        const QString message =
            settings && settings->whatsappReminderOff
                ? QString()
                : fillReminderTemplate(installmentRemaining(row),
                                       settings ? settings->businessName : QString(),
                                       e.customer.name, row.dueDate, row.number,
                                       settings ? settings->whatsappReminder : QString());
        InstallmentTile::Options options;
        options.title = e.customer.name;
        options.onTap = [guarded, self] {
            if (guarded && self) openRoute(*guarded, self, QStringLiteral("collect"));
        };
        // The phone is captured by value, so the handler outlives this loop pass. The call goes
        // through even if the section is gone; the section is needed only to show a failure, and
        // is therefore tested last.
        options.onCall = [self, phone] {
            if (auto failure = dialPhone(phone); failure && self)
                reportContactFailure(self, *failure, phone);
        };
        options.onWhatsApp = [self, phone, message] {
            if (auto failure = openWhatsAppReminder(message, phone); failure && self)
                reportContactFailure(self, *failure, phone);
        };
        auto* tile = new InstallmentTile(row, todayDate, options);
        tile->setProperty("contractId", static_cast<qlonglong>(e.contract.id));
        // Must come after the tile is created, because masking changes labels that already exist.
        // Only the display changes: the prepared message keeps the real amount, as it is meant for
        // the customer.
        if (privacy) maskAmountsIn(tile);
        if (i > 0) column->addWidget(thinDivider(content));
        column->addWidget(new FadeInItem(static_cast<int>(i), tile, content));
    }
    // Compares the total, not the number of rows loaded. When the total is three above the limit,
    // the button announces three more and leads to the collection screen.
    if (total > shownLimit) {
        auto* more =
            new QPushButton(QStringLiteral("شوف الباقي (") + QString::number(total - shownLimit) +
                                QStringLiteral(") في شاشة التحصيل"),
                            content);
        more->setObjectName(QStringLiteral("dueMoreButton"));
        more->setProperty("variant", QStringLiteral("text"));
        more->setIcon(glyphIcon(forwardArrowGlyph(), 18, QColor::fromRgb(AppColor::darkNavy)));
        connect(more, &QPushButton::clicked, more, [guarded, self] {
            if (guarded && self) openRoute(*guarded, self, QStringLiteral("collect"));
        });
        column->addWidget(thinDivider(content));
        column->addWidget(more);
    }
}

// Returns the first descendant, at any depth, whose property equals the key; the root itself is
// not considered. The key should not be empty, because a widget without the property reads as an
// empty string. A null root or a key nobody carries gives null. The next rebuild of the section
// replaces its tiles, so look the widget up again instead of storing it.
QWidget* findTourTarget(QWidget* root, const QString& key) {
    if (!root) return nullptr;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (w->property("tourKey").toString() == key) return w;
    }
    return nullptr;
}
