/*
 * Builds the cards of a shop's settings: shop data, profit method, sale defaults, rounding, late
 * fees, receipt paper, locking, customer lookup and usage mode. A section is built from an
 * AppSettings, and its setSettings later takes in newer ones. A tap mostly starts an asynchronous
 * save and changes little on screen by itself: the stored value has to come back through
 * setSettings before the choices and cards move. Callbacks that can run after such a save hold a
 * QPointer to their section, since it may be gone by then. The small widgets at the top
 * (ToggleSwitch, SwitchRow, ChoiceHolder) are shared by the sections and report only what the user
 * does, so filling them from settings starts no save.
 */
#include "security/ui/SettingsSections.h"

#include "security/ui/ModeSwitchScreens.h"  // switchAppModeOrReport

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "data/AppDatabase.h"
#include "engine/EnumLabels.h"
#include "home/StartupProviders.h"
#include "kit/Dialogs.h"
#include "kit/Icons.h"
#include "kit/ProviderView.h"
#include "kit/SharedControls.h"
#include "kit/SharedViews.h"
#include "kit/SnackBar.h"
#include "kit/TextFields.h"
#include "kit/TextLabel.h"
#include "kit/Theme.h"
#include "kit/WidgetLooks.h"
#include "kit/WriteAction.h"
#include "lookup/LookupPublisher.h"
#include "lookup/LookupUploadKey.h"
#include "lookup/ModeSwitch.h"
#include "security/CurrentUser.h"
#include "security/PinHash.h"
#include "security/SettingsSectionRules.h"
#include "security/SettingsStore.h"
#include "security/ui/SelfSavingField.h"
#include "shell/AppScope.h"
#include "shell/MoneyText.h"

#include <QCoroFuture>

namespace {

// Hands back a bare widget and, through the reference, the layout inside it. The widget has no
// parent yet, so the caller must put it into a layout, which then takes it over.
QWidget* column(QVBoxLayout*& layout, int spacing = Space::m) {
    auto* body = new QWidget;
    layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return body;
}

// The values are stored as qint64, and the sections pass a qint64 to setChosen as well, so the
// chosen value and the options are compared in one type.
QList<ChoiceHolder::Option> choiceOptions(const std::vector<SettingChoice>& choices) {
    QList<ChoiceHolder::Option> out;
    for (const SettingChoice& choice : choices) out.append({choice.label, qint64(choice.value)});
    return out;
}

// Starts a save of a choice; a failure shows its red snack bar (the choice keeps the stored
// value, since only a reload changes it).
void saveChoice(AppScope& scope, QWidget* context, const char* key, const QString& value) {
    // The result is dropped, not awaited: the caller goes on before the write has ended. The
    // QPointer lets the save notice that the widget it was started from has been deleted in the
    // meantime.
    saveSettingOrReport(scope, QPointer<QWidget>(context), QString::fromLatin1(key), value);
}

// A switch row's title: it asks for the width of its text on one line, so that the row gives it
// all the room beside the switch and it wraps only where that room ends (a wrapping label asks
// for a quarter of a long line, and the title broke into two to four short lines), with its mark
// right after the text. The width is the one the wrap itself needs for one line: the wrap counts
// the ink a glyph draws past its advance at a line's end, so a text whose last letters overhang
// ("يعمل بيع جديد", 115 px of advance) breaks in a box as wide as its advance.
class SwitchTitleLabel : public WrapLabel {
  public:
    using WrapLabel::WrapLabel;
    // Layouts ask for the hint often and one measurement may wrap the text many times, so the
    // width is kept and measured again only when the text or the font differs from the last time.
    // The height is worked out on each call from that width.
    QSize sizeHint() const override {
        if (text() != hintText_ || font() != hintFont_ || hintWidth_ < 0) {
            hintText_ = text();
            hintFont_ = font();
            hintWidth_ = oneLineWidth();
        }
        return {hintWidth_, heightForWidth(hintWidth_)};
    }

  private:
    // Finds the narrowest width at which the text does not wrap more than it must. It first takes
    // the height in a box that is surely wide enough, then starts at the plain advance and widens
    // by a pixel until the height matches. With no frame, an advance of 115 and a line height of
    // 20, the reference box is 250 wide and the search runs from 115 to 135 at most.
    int oneLineWidth() const {
        const QMargins m = contentsMargins();
        // A negative indent is QLabel's way of saying that it picks one itself, which comes to
        // none on a label without a frame; max() keeps that -1 from making the box a pixel too
        // narrow.
        const int frame = m.left() + m.right() + 2 * margin() + std::max(0, indent());
        const QFontMetrics metrics = fontMetrics();
        const int advance = metrics.horizontalAdvance(text());
        // This is the height to aim for, not a fixed line height: a title that holds a line break
        // of its own is two lines high at any width, and the search must accept that.
        const int oneLine = heightForWidth(frame + 2 * advance + metrics.height());
        // The overhang is a part of a glyph: within a line's height of the advance.
        int width = frame + advance;
        // The upper bound ends the loop even if the height never comes down to the reference, so a
        // strange font costs one line height of steps at worst.
        while (heightForWidth(width) > oneLine && width < frame + advance + metrics.height())
            ++width;
        return width;
    }
    // Mutable because sizeHint() is const and fills them in. A width of -1 means that nothing has
    // been measured yet, which an empty title with the default font could not show by its text and
    // font alone.
    mutable QString hintText_;
    mutable QFont hintFont_;
    mutable int hintWidth_ = -1;
};

}  // namespace

// ---------------------------------------------------------------------------------------------

ToggleSwitch::ToggleSwitch(QColor onColor, QWidget* parent)
    : QAbstractButton(parent), onColor_(onColor) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // The painting takes the knob's size from the height and its travel from the width, so a
    // layout must not stretch the switch.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Draws everything from the current size, without fixed pixel positions. A switch of 44 by 26 gets
// a track of 42 by 20 with corners of 10, and a knob of 14 that keeps 3 pixels of track around it:
// its left edge stands at 4 on one side and at 26 on the other.
void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 3, -1, -3);
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? onColor_ : rgb(AppColor::border));
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const double d = track.height() - 6;
    // The knob stands at the reading end when on.
    const bool atRight = isChecked() == (layoutDirection() == Qt::LeftToRight);
    // Comparing the two flags covers both directions: on in a left-to-right layout and off in a
    // right-to-left one put the knob at the right, the other two cases at the left. QRectF's
    // right() is the true edge, so no pixel has to be added as with QRect.
    const double x = atRight ? track.right() - 3 - d : track.left() + 3;
    p.setBrush(rgb(AppColor::white));
    p.drawEllipse(QRectF(x, track.top() + 3, d, d));
}

SwitchRow::SwitchRow(char16_t icon, const QString& title, const QString& subtitle, bool on,
                     std::function<void(bool)> onToggled, QColor onColor, QWidget* parent)
    : QWidget(parent), onColor_(onColor) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, Space::xs, 0, Space::xs);
    row->setSpacing(Space::m);
    icon_ = new IconLabel(icon, IconSize::xxl, rgb(AppColor::darkNavy), this);
    icon_->setObjectName(QStringLiteral("switchIcon"));
    row->addWidget(icon_, 0, Qt::AlignTop);
    // A row without an icon still builds the label and hides it. A hidden widget takes no room in
    // the layout, and refreshIcon() can use icon_ without asking whether it exists.
    if (icon == 0) icon_->hide();
    auto* texts = new QVBoxLayout;
    texts->setSpacing(Space::xxs + Space::hair);
    title_ = new SwitchTitleLabel(title, this);
    title_->setObjectName(QStringLiteral("switchTitle"));
    title_->setWordWrap(true);
    styleText(title_, TextToken::switchRowTitle, rgb(AppColor::darkNavy));
    // The title comes first and a stretch after it; setTitleMark() relies on this order, as it
    // inserts the mark at index 1, between the two.
    titleRow_ = new QHBoxLayout;
    titleRow_->setSpacing(Space::sNudge);
    titleRow_->addWidget(title_);
    titleRow_->addStretch(1);
    subtitle_ = new WrapLabel(subtitle, this);
    subtitle_->setObjectName(QStringLiteral("switchSubtitle"));
    subtitle_->setWordWrap(true);
    styleText(subtitle_, TextToken::rowSubtitle, rgb(AppColor::muted));
    texts->addLayout(titleRow_);
    texts->addWidget(subtitle_);
    row->addLayout(texts, 1);
    switch_ = new ToggleSwitch(onColor, this);
    switch_->setObjectName(QStringLiteral("switch"));
    switch_->setChecked(on);
    row->addWidget(switch_, 0, Qt::AlignVCenter);
    // Listens to clicked and not to toggled: clicked comes from a press by the user, while
    // setChecked() emits toggled alone. With toggled, each set() that changes the state would call
    // onToggled and save the value that had just been loaded. The callback may be empty; the icon
    // is coloured first in either case.
    QObject::connect(switch_, &QAbstractButton::clicked, this, [this, onToggled](bool checked) {
        refreshIcon();
        if (onToggled) onToggled(checked);
    });
}

// Shows a stored state without calling onToggled. The icon has to be refreshed by hand here,
// because the click handler that does it otherwise does not run.
void SwitchRow::set(bool on, const QString& subtitle) {
    switch_->setChecked(on);
    subtitle_->setText(subtitle);
    refreshIcon();
}

// Turning this off leaves the icon in the colour it has at that moment, since refreshIcon() does
// nothing while the flag is off.
void SwitchRow::setIconFollowsState(bool follows) {
    iconFollows_ = follows;
    refreshIcon();
}

// The mark is made on the first call, so rows that never ask for one have no extra widget. Later
// calls change the glyph and colour of the same label, and the row never gets a second mark.
void SwitchRow::setTitleMark(char16_t glyph, const QColor& color) {
    if (!titleMark_) {
        titleMark_ = new IconLabel(glyph, IconSize::m, color, this);
        titleMark_->setObjectName(QStringLiteral("switchTitleMark"));
        titleRow_->insertWidget(1, titleMark_, 0, Qt::AlignVCenter);
        return;
    }
    titleMark_->setGlyph(glyph);
    titleMark_->setColor(color);
}

void SwitchRow::refreshIcon() {
    if (iconFollows_)
        icon_->setColor(switch_->isChecked() ? rgb(AppColor::successGreen) : rgb(AppColor::muted));
}

// Makes only the empty frame. The choice itself appears with the first setChosen(), so whoever
// creates a holder has to call that once, or nothing is shown.
ChoiceHolder::ChoiceHolder(const QString& title, QList<Option> options,
                           std::function<void(const QVariant&)> onChoose, QWidget* parent)
    : QWidget(parent), title_(title), options_(std::move(options)), onChoose_(std::move(onChoose)) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
}

// Shows a value by replacing the whole SegmentedChoice with one built around it. It does not call
// onChoose, so it can be used for loading as well as after a save.
void ChoiceHolder::setChosen(const QVariant& value) {
    // An unchanged value keeps the present widget, so reloads caused by other settings do not
    // rebuild it. hasChosen_ is kept apart from the value because an empty QVariant could itself
    // be a chosen value.
    if (choice_ && hasChosen_ && chosen_ == value) return;
    hasChosen_ = true;
    chosen_ = value;
    if (choice_) {
        choice_->hide();
        // Deletion waits for the event loop, so a call that arrives from within the old choice's
        // own handler does not free the object still running. Hiding it first keeps the old and
        // the new one from being seen together until then.
        choice_->deleteLater();
    }
    // The new choice gets its own copy of the callback and so does not reach back into the holder.
    // It is called without a test, so a holder must be given a real function: an empty
    // std::function would throw at the first tap.
    auto onChoose = onChoose_;
    choice_ = new SegmentedChoice(
        title_, options_, value, [onChoose](const QVariant& v) { onChoose(v); }, this);
    choice_->setObjectName(QStringLiteral("segmentedChoice"));
    layout_->addWidget(choice_);
    // Qt does not show a child at once when it is added to a parent already on screen, which is
    // the usual case when a reload brings a new value.
    choice_->show();
}

// The sections below pass nullptr as the body and add their content to SectionCard::body() later,
// in their own constructors: the content is tied to members of the section, and those exist only
// once this base has been built.
SettingsSection::SettingsSection(const QString& title, char16_t icon, QWidget* body,
                                 QWidget* parent)
    : SectionCard(SectionCard::Options{.title = title, .icon = icon}, body, parent) {}

// ---- shop data ---------------------------------------------------------------------------------

ShopDataSection::ShopDataSection(AppScope& scope, const AppSettings& settings, QWidget* parent)
    : SettingsSection(QStringLiteral("بيانات المحل"), Glyph::storefront, nullptr, parent),
      scope_(scope),
      settings_(settings) {
    setObjectName(QStringLiteral("shopDataSection"));
    auto* body = new QWidget(this);
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(Space::m);
    col->addWidget(makeLabel(QStringLiteral("بتتطبع على إيصالات وكشوف العميل."),
                             TextToken::settingsLine, rgb(AppColor::muted)));
    // Adds a caption and its text box to the column and returns the box, so that name and phone
    // look alike and the caller sets only what differs, such as the dialling keyboard hint.
    auto addBox = [&](const QString& label, char16_t icon, const QString& text) {
        col->addWidget(
            makeLabel(label, TextToken::fieldCaption, rgb(AppColor::muted), body, {.wrap = false}));
        QLineEdit* box = makeTextField({.text = text}, body);
        box->addAction(glyphIcon(icon, IconSize::l, rgb(AppColor::muted)),
                       QLineEdit::LeadingPosition);
        box->setFont(appFont(TextToken::fieldText));
        col->addWidget(box);
        return box;
    };
    name_ = addBox(QStringLiteral("اسم المحل"), Glyph::storefront, settings.businessName);
    name_->setObjectName(QStringLiteral("shopNameInput"));
    phone_ = addBox(QStringLiteral("تليفون المحل"), Glyph::call, settings.businessPhone);
    phone_->setObjectName(QStringLiteral("shopPhoneInput"));
    phone_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    auto* save = new QPushButton(glyphIcon(Glyph::check, IconSize::l, rgb(AppColor::white)),
                                 QStringLiteral("احفظ"), body);
    save->setObjectName(QStringLiteral("shopSaveButton"));
    save->setProperty("filled", true);
    col->addWidget(save);
    // Written with the class name because the local variable body hides the method body(). The
    // other sections do the same.
    SectionCard::body()->layout()->addWidget(body);

    // For the callbacks that run when a write has failed. The connections themselves end with the
    // section, but a save already under way does not, and its callback must find out whether the
    // section still exists.
    QPointer<ShopDataSection> self(this);
    // Enter saves just the box it was pressed in; the button saves both. On failure the text goes
    // back to settings_ as it is at that moment, which may be newer than when the key was pressed.
    connect(name_, &QLineEdit::returnPressed, this, [this, self] {
        saveSettingOrReport(scope_, this, QString::fromLatin1(SettingKey::businessName),
                            name_->text().trimmed(), [self] {
                                if (self) self->name_->setText(self->settings_.businessName);
                            });
    });
    connect(phone_, &QLineEdit::returnPressed, this, [this, self] {
        saveSettingOrReport(scope_, this, QString::fromLatin1(SettingKey::businessPhone),
                            phone_->text().trimmed(), [self] {
                                if (self) self->phone_->setText(self->settings_.businessPhone);
                            });
    });
    connect(save, &QPushButton::clicked, this, [this] { saveShopData(); });
}

// Only renews the copy that a failed save falls back on. Were the boxes filled here too, the
// reload after saving the name could wipe out a phone number still being typed.
void ShopDataSection::setSettings(const AppSettings& settings) {
    settings_ = settings;  // the boxes keep what was typed
}

// Writes the name, then the phone, as two separate saves. If the name fails, the phone is not
// tried; if the phone fails, the name stays saved. The success message comes once, after both.
QCoro::Task<void> ShopDataSection::saveShopData() {
    QPointer<ShopDataSection> self(this);
    // Both texts are read before the first wait, so what is saved is what stood there when the
    // button was pressed, even if someone types on while the name is being written.
    const QString name = name_->text().trimmed();
    const QString phone = phone_->text().trimmed();
    // A failed write puts back the stored value of that box and of the one not yet written.
    // Lambdas and tasks in statements of their own (GCC 12 destroys a lambda made inside a
    // co_await expression twice).
    std::function<void()> restoreBoth = [self] {
        if (!self) return;
        self->name_->setText(self->settings_.businessName);
        self->phone_->setText(self->settings_.businessPhone);
    };
    auto savingName = saveSettingOrReport(
        scope_, self, QString::fromLatin1(SettingKey::businessName), name, restoreBoth);
    const bool nameSaved = co_await std::move(savingName);
    // The section may have been closed during the wait. From here on its members are reached
    // through self, after this test, because this could point at a deleted object.
    if (!nameSaved || !self) co_return;
    // By now the name is stored, so a failure of the second write puts back the phone alone.
    std::function<void()> restorePhone = [self] {
        if (self) self->phone_->setText(self->settings_.businessPhone);
    };
    auto savingPhone = saveSettingOrReport(
        self->scope_, self, QString::fromLatin1(SettingKey::businessPhone), phone, restorePhone);
    const bool phoneSaved = co_await std::move(savingPhone);
    if (phoneSaved && self) showSuccessSnack(self, QStringLiteral("اتحفظ"));
}

// ---- profit method -------------------------------------------------------------------------

namespace {

// One profit method as a card to tap. Whether it is chosen is fixed when it is made, in its icon,
// border and fill; to show another choice the section builds new cards.
class ProfitMethodCard : public TapSurface {
  public:
    ProfitMethodCard(ProfitMethod method, bool chosen, std::function<void()> onTap)
        : TapSurface(std::move(onTap)), chosen_(chosen) {
        setObjectName(QStringLiteral("profitMethodCard_") + enumValueName(method));
        setProperty("chosen", chosen);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(Space::l, Space::lNudge, Space::l, Space::lNudge);
        row->setSpacing(Space::m);
        row->addWidget(
            new IconLabel(chosen ? Glyph::radioButtonChecked : Glyph::radioButtonUnchecked,
                          IconSize::xxl, rgb(AppColor::darkNavy), this),
            0, Qt::AlignTop);
        auto* col = new QVBoxLayout;
        col->setSpacing(Space::sNudge);
        col->addWidget(makeLabel(profitMethodLabel(method), TextToken::choiceCardTitle,
                                 rgb(AppColor::darkNavy), this, {.wrap = false}));
        auto* text = new WrapLabel(profitMethodExplanation(method), this);
        text->setWordWrap(true);
        styleText(text, TextToken::choiceCardText, rgb(AppColor::muted));
        col->addWidget(text);
        QLabel* example = makeLabel(QStringLiteral("في المثال ده هتشوف مكسبك = ") +
                                        formatMoney(profitMethodExampleProfit(method)),
                                    TextToken::choiceCardExample, rgb(AppColor::darkNavy), this,
                                    {.name = "profitExample", .wrap = false});
        setBoxLook(
            example,
            {.fill = rgb(AppColor::softBlueGrey), .radius = Radius::m, .padding = Space::sNudge});
        // The alignment keeps the tinted box as wide as its text, at the side where reading
        // starts, instead of letting the column stretch it across the card.
        col->addWidget(example, 0, Qt::AlignLeading);
        row->addLayout(col, 1);
    }

  protected:
    // A pen is drawn centred on its path, so the rectangle is pulled in by half the pen's width:
    // 1.25 for the chosen card's 2.5, and 0.75 for the other's 1.5. Without it the outer half of
    // the border would be cut off at the widget's edge.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double w = chosen_ ? 2.5 : 1.5;
        p.setPen(QPen(chosen_ ? rgb(AppColor::darkNavy) : rgb(AppColor::border), w));
        p.setBrush(rgb(chosen_ ? AppColor::softBlueGrey : AppColor::white));
        p.drawRoundedRect(QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2), Radius::control,
                          Radius::control);
    }

  private:
    bool chosen_;
};

}  // namespace

ProfitMethodSection::ProfitMethodSection(AppScope& scope, const AppSettings& settings,
                                         QWidget* parent)
    : SettingsSection(QStringLiteral("المكسب بيتحسب إزاي؟"), Glyph::showChart, nullptr, parent),
      scope_(scope),
      settings_(settings) {
    setObjectName(QStringLiteral("profitMethodSection"));
    QVBoxLayout* col = nullptr;
    QWidget* body = column(col);
    col->addWidget(makeLabel(
        QStringLiteral(
            "ده بيأثر على رقم «اللي كسبته لحد دلوقتي» في ملف العميل وفي لوحة الأرباح. مش بيغيّر أي "
            "فلوس على العميل."),
        TextToken::settingsLine, rgb(AppColor::darkNavy)));
    // The cards get a holder of their own, so that rebuildCards() can empty its layout without
    // touching the text above or the notice below.
    auto* cardsHolder = new QWidget(body);
    cards_ = new QVBoxLayout(cardsHolder);
    cards_->setContentsMargins(0, 0, 0, 0);
    cards_->setSpacing(Space::mNudge);
    col->addWidget(cardsHolder);
    // The sale described here (25,400 with a cost of 20,000 and 2,000 collected) is plain text,
    // while the profits on the cards come from profitMethodExampleProfit(). A change to one must
    // be made in the other too.
    col->addWidget(notice(
        QStringLiteral(
            "المثال ده على عقد بـ 25,400 تكلفته 20,000 واتحصّل منه 2,000 بس. الطريقتين صح — بس كل "
            "واحدة بتجاوب على سؤال مختلف."),
        NoticeKind::info));
    SectionCard::body()->layout()->addWidget(body);
    rebuildCards();
}

// The comparison has to come before the copy is overwritten. Cards are rebuilt only for a
// different method, so saving some other setting leaves them alone.
void ProfitMethodSection::setSettings(const AppSettings& settings) {
    const bool changed = settings.profitMethod != settings_.profitMethod;
    settings_ = settings;
    if (changed) rebuildCards();
}

// Replaces both cards, marking the one that matches settings_. A tap only starts the save; the
// mark moves when the new method comes back through setSettings(), so a failed write leaves the
// old card marked.
void ProfitMethodSection::rebuildCards() {
    clearLayout(cards_);
    for (ProfitMethod method : {ProfitMethod::proportional, ProfitMethod::costRecoveryFirst}) {
        auto* card = new ProfitMethodCard(method, method == settings_.profitMethod, [this, method] {
            saveChoice(scope_, this, SettingKey::profitMethod, profitMethodSettingText(method));
        });
        cards_->addWidget(card);
        // Needed when the section is already on screen, where a new child is not shown at once.
        // While the section is still being built it merely marks the card to appear with its
        // parent.
        card->show();
    }
}

// ---- sale defaults -------------------------------------------------------------------------

SaleDefaultsSection::SaleDefaultsSection(AppScope& scope, const AppSettings& settings,
                                         QWidget* parent)
    : SettingsSection(QStringLiteral("القيم اللي بتيجي لوحدها في البيع"), Glyph::settings, nullptr,
                      parent) {
    setObjectName(QStringLiteral("saleDefaultsSection"));
    QVBoxLayout* col = nullptr;
    QWidget* body = column(col, 14);
    // Each of the three fields gets the scope and its own setting key and does its saving itself.
    // That is why this section has no save code and keeps neither the scope nor the settings.
    margin_ = new NumberSettingField(scope, QStringLiteral("مكسبك في الجهاز"), QStringLiteral("ج"),
                                     defaultMarginText(settings.defaultMarginAmount),
                                     QString::fromLatin1(SettingKey::defaultMarginAmount), true,
                                     true, settings.defaultMarginAmount, body);
    interest_ = new NumberSettingField(scope, QStringLiteral("نسبة التقسيط"), QStringLiteral("%"),
                                       defaultInterestText(settings.defaultInterest),
                                       QString::fromLatin1(SettingKey::defaultInterest), false,
                                       false, 0, body);
    months_ = new NumberSettingField(scope, QStringLiteral("عدد الشهور"), QStringLiteral("شهر"),
                                     QString::number(settings.defaultMonths),
                                     QString::fromLatin1(SettingKey::defaultMonths), true, false, 0,
                                     body);
    col->addWidget(margin_);
    col->addWidget(interest_);
    col->addWidget(months_);
    SectionCard::body()->layout()->addWidget(body);
}

// Uses the same formatting as the constructor, so an unchanged setting gives the same text again.
// The margin passes its amount along with the text, as it does there; the other two pass text
// alone.
void SaleDefaultsSection::setSettings(const AppSettings& settings) {
    margin_->setInitial(defaultMarginText(settings.defaultMarginAmount),
                        settings.defaultMarginAmount);
    interest_->setInitial(defaultInterestText(settings.defaultInterest));
    months_->setInitial(QString::number(settings.defaultMonths));
}

// ---- rounding ------------------------------------------------------------------------------

RoundingSection::RoundingSection(AppScope& scope, const AppSettings& settings, QWidget* parent)
    : SettingsSection(QStringLiteral("تقريب القسط"), Glyph::swapHoriz, nullptr, parent) {
    setObjectName(QStringLiteral("roundingSection"));
    QVBoxLayout* col = nullptr;
    QWidget* body = column(col);
    col->addWidget(makeLabel(QStringLiteral("الكسور بتتقرّب لأعلى والفرق بيتحط على القسط الأخير."),
                             TextToken::settingsLine, rgb(AppColor::muted)));
    QPointer<RoundingSection> self(this);
    // The section keeps no scope, so the callback carries a pointer to it. The scope must
    // therefore outlive this section.
    AppScope* s = &scope;
    choice_ = new ChoiceHolder(
        QStringLiteral("قرّب لأقرب"), choiceOptions(roundingChoices()),
        [self, s](const QVariant& v) {
            // Settings are written as text: the choice worth 10 is saved as "10".
            if (self)
                saveChoice(*s, self, SettingKey::roundingUnit, QString::number(v.toLongLong()));
        },
        body);
    // Builds the choice for the first time; until this call the holder is empty. It saves nothing.
    choice_->setChosen(qint64(settings.roundingUnit));
    col->addWidget(choice_);
    SectionCard::body()->layout()->addWidget(body);
}

void RoundingSection::setSettings(const AppSettings& settings) {
    choice_->setChosen(qint64(settings.roundingUnit));
}

// ---- late fees -----------------------------------------------------------------------------

LateFeeExample::LateFeeExample(const LateFeeSettings& settings, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("lateFeeExample"));
    setBoxLook(this,
               {.fill = rgb(AppColor::paleAmber),
                .edge = rgb(AppColor::warningAmber),
                .radius = Radius::control},
               LookReach::widgetOnly);
    // One call gives both the sentence and the fee, so the two always belong to the same settings.
    // They are fixed from here on: after a change, LateFeeSection replaces the whole widget.
    const LateFeeExampleResult example = lateFeeExample(settings);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(Space::l, Space::lNudge, Space::l, Space::lNudge);
    col->setSpacing(Space::sNudge);
    // The 10 days are written out in this heading and are not taken from the result, so the
    // heading has to be kept in step with what lateFeeExample() reckons with.
    QLabel* heading =
        makeLabel(QStringLiteral("مثال: عميل اتأخر 10 أيام"), TextToken::exampleHeading,
                  rgb(AppColor::warningAmber), this, {.wrap = false});
    auto* line = new WrapLabel(example.line, this);
    line->setObjectName(QStringLiteral("lateFeeExampleLine"));
    line->setWordWrap(true);
    styleText(line, TextToken::exampleText, rgb(AppColor::darkNavy));
    QLabel* fee =
        makeLabel(QStringLiteral("الغرامة = ") + formatMoney(example.fee), TextToken::exampleFigure,
                  rgb(AppColor::darkNavy), this, {.name = "lateFeeExampleFee", .wrap = false});
    col->addWidget(heading);
    col->addWidget(line);
    col->addWidget(fee);
}

LateFeeSection::LateFeeSection(AppScope& scope, const AppSettings& settings, QWidget* parent)
    : SettingsSection(QStringLiteral("غرامة التأخير"), Glyph::alarm, nullptr, parent),
      scope_(scope),
      fee_(settings.lateFee) {
    setObjectName(QStringLiteral("lateFeeSection"));
    QVBoxLayout* col = nullptr;
    QWidget* body = column(col);
    col->addWidget(
        makeLabel(QStringLiteral("العميل اللي بيتأخر عن ميعاد قسطه — تحسب عليه زيادة ولا لأ؟"),
                  TextToken::settingsLine, rgb(AppColor::darkNavy)));
    // The value of each option is the mode's enum name, and the same name is given to setChosen()
    // and written to the setting. All three must use enumValueName(), or the stored mode would
    // match no option.
    QList<ChoiceHolder::Option> options;
    for (LateFeeMode mode : {LateFeeMode::off, LateFeeMode::perDay, LateFeeMode::fixed})
        options.append({lateFeeModeLabel(mode), enumValueName(mode)});
    QPointer<LateFeeSection> self(this);
    choice_ = new ChoiceHolder(
        QString(), options,
        [self](const QVariant& v) {
            // fee_ is not changed here. The explanation, the fields and the example follow when
            // setSettings() brings the saved mode.
            if (self) saveChoice(self->scope_, self, SettingKey::lateFeeMode, v.toString());
        },
        body);
    choice_->setChosen(enumValueName(fee_.mode));
    col->addWidget(choice_);
    explanation_ =
        makeLabel(lateFeeModeExplanation(fee_.mode), TextToken::settingsLine, rgb(AppColor::muted));
    explanation_->setObjectName(QStringLiteral("lateFeeExplanation"));
    col->addWidget(explanation_);
    // Starts as an empty column. rebuildDetails() fills it the first time a mode other than off is
    // seen, so a shop without late fees never builds these fields.
    details_ = column(detailsLayout_, 14);
    details_->setObjectName(QStringLiteral("lateFeeDetails"));
    col->addWidget(details_);
    SectionCard::body()->layout()->addWidget(body);
    // Must come after details_ has been placed in the column: making a widget visible while it has
    // no parent would open it as a window of its own.
    rebuildDetails();
}

// Brings the details in line with fee_. Off hides the group and leaves its fields as they are; the
// next mode that is on gives them the current values again.
void LateFeeSection::rebuildDetails() {
    const bool on = fee_.mode != LateFeeMode::off;
    details_->setVisible(on);
    if (!on) return;
    const QString amountLabel = lateFeeAmountLabel(fee_.mode);
    // amount_ stands for the whole group: the amount, the grace days, the cap and the example are
    // made together, once. Afterwards the fields are kept and given new values, and only the
    // example is made anew.
    if (!amount_) {
        detailsLayout_->addWidget(makeDivider(details_));
        amount_ = new MoneySettingField(scope_, amountLabel, QString(), fee_.amount,
                                        QString::fromLatin1(SettingKey::lateFeeAmount), details_);
        grace_ = new GraceDaysField(scope_, QStringLiteral("أيام سماح قبل ما تبدأ"),
                                    QStringLiteral("يوم"), fee_.grace,
                                    QString::fromLatin1(SettingKey::lateFeeGrace), details_);
        cap_ = new MoneySettingField(scope_, QStringLiteral("أقصى غرامة على القسط"),
                                     QStringLiteral("سيبه صفر لو مش عايز سقف"), fee_.cap,
                                     QString::fromLatin1(SettingKey::lateFeeCap), details_);
        detailsLayout_->addWidget(amount_);
        detailsLayout_->addWidget(grace_);
        detailsLayout_->addWidget(cap_);
        example_ = new LateFeeExample(fee_, details_);
        detailsLayout_->addWidget(example_);
        detailsLayout_->addWidget(
            notice(QStringLiteral("الغرامة مش بتتضاف للدين لوحدها. بتظهرلك وقت التحصيل وإنت اللي "
                                  "تقرر تاخدها ولا تسامح "
                                  "فيها."),
                   NoticeKind::info));
    } else {
        amount_->setValue(fee_.amount);
        grace_->setValue(fee_.grace);
        cap_->setValue(fee_.cap);
        auto* example = new LateFeeExample(fee_, details_);
        delete detailsLayout_->replaceWidget(example_, example);  // the old item is ours to free
        // Deleting the layout item does not delete the widget it held, so the old example is
        // released on its own. example_ must then point at the new one, because the next rebuild
        // hands it to replaceWidget() as the widget to look for.
        example_->deleteLater();
        example_ = example;
        example_->show();
    }
    // The amount's label follows the mode.
    for (QLabel* label : amount_->findChildren<QLabel*>()) {
        // The field's caption is recognised by its text, as one of the two labels it can have;
        // other labels inside the field stay untouched. Going from per day to fixed, the caption
        // still reads as the per-day label, is found by that and gets the fixed one. A further
        // mode with an amount would need its label in this test.
        if (label->text() == lateFeeAmountLabel(LateFeeMode::perDay) ||
            label->text() == lateFeeAmountLabel(LateFeeMode::fixed))
            label->setText(amountLabel);
    }
}

// fee_ is set first because everything after it reads the new values from there, rebuildDetails()
// included.
void LateFeeSection::setSettings(const AppSettings& settings) {
    fee_ = settings.lateFee;
    choice_->setChosen(enumValueName(fee_.mode));
    explanation_->setText(lateFeeModeExplanation(fee_.mode));
    rebuildDetails();
}

// ---- receipt paper -------------------------------------------------------------------------

ReceiptPaperSection::ReceiptPaperSection(AppScope& scope, const AppSettings& settings,
                                         QWidget* parent)
    : SettingsSection(QStringLiteral("طباعة الوصلات"), Glyph::print, nullptr, parent) {
    setObjectName(QStringLiteral("receiptPaperSection"));
    QVBoxLayout* col = nullptr;
    QWidget* body = column(col);
    col->addWidget(makeLabel(
        QStringLiteral(
            "وصل السداد بيتطبع على إيه؟ ورقة A5 من أي طابعة عادية، ولا وصل صغير من مكنة الوصلات "
            "الحرارية."),
        TextToken::settingsLine, rgb(AppColor::darkNavy)));
    QList<ChoiceHolder::Option> options;
    for (ReceiptPaper paper : {ReceiptPaper::a5, ReceiptPaper::roll80, ReceiptPaper::roll57})
        options.append({receiptPaperLabel(paper), enumValueName(paper)});
    // The choice can be tapped as long as it is on screen, but the callback still checks the
    // section before using it as the context of the save.
    QPointer<ReceiptPaperSection> self(this);
    AppScope* s = &scope;
    choice_ = new ChoiceHolder(
        QString(), options,
        [self, s](const QVariant& v) {
            if (self) saveChoice(*s, self, SettingKey::receiptPaper, v.toString());
        },
        body);
    col->addWidget(choice_);
    usbNote_ = notice(
        QStringLiteral(
            "على الكمبيوتر: وصّل المكنة بالـ USB وسطّب تعريفها، وهتلاقيها في شاشة الطباعة اللي بتظهر "
            "مع كل وصل."),
        NoticeKind::info);
    usbNote_->setObjectName(QStringLiteral("usbNote"));
    col->addWidget(usbNote_);
    SectionCard::body()->layout()->addWidget(body);
    // Comes last because it builds the choice and decides on the note, which must already have its
    // place in the column before its visibility is set.
    setSettings(settings);
}

// The note about connecting the printer by USB belongs to the two roll sizes and is hidden for A5.
void ReceiptPaperSection::setSettings(const AppSettings& settings) {
    choice_->setChosen(enumValueName(settings.receiptPaper));
    usbNote_->setVisible(settings.receiptPaper != ReceiptPaper::a5);
}

// ---- lock ----------------------------------------------------------------------------------

LockSection::LockSection(AppScope& scope, const AppSettings& settings, QWidget* parent)
    : SettingsSection(QStringLiteral("القفل التلقائي"), Glyph::lock, nullptr, parent),
      scope_(scope),
      settings_(settings) {
    setObjectName(QStringLiteral("lockSection"));
    QVBoxLayout* col = nullptr;
    QWidget* body = column(col);
    col->addWidget(
        makeLabel(QStringLiteral("لو البرنامج اتساب مفتوح من غير شغل، بيرجع لشاشة الدخول لوحده."),
                  TextToken::settingsLine, rgb(AppColor::darkNavy)));
    noPinWarning_ = notice(
        QStringLiteral(
            "حسابك من غير رقم سري، فالقفل ده مش هيحمي حاجة — البرنامج هيفتح تاني بضغطة. فعّل القفل "
            "برقم سري من كارت حسابك فوق الأول."),
        NoticeKind::warning);
    noPinWarning_->setObjectName(QStringLiteral("noPinWarning"));
    col->addWidget(noPinWarning_);
    QPointer<LockSection> self(this);
    choice_ = new ChoiceHolder(
        QString(), choiceOptions(autoLockChoices()),
        [self](const QVariant& v) {
            if (self)
                saveChoice(self->scope_, self, SettingKey::autoLockMinutes,
                           QString::number(v.toLongLong()));
        },
        body);
    col->addWidget(choice_);
    col->addWidget(makeDivider(body));
    // The subtitle is left empty here because it depends on the user's PIN as well as on the
    // setting; refresh() at the end of the constructor fills it in.
    profitLock_ = new SwitchRow(
        Glyph::lock, QStringLiteral("اقفل الأرباح وكشف الأرقام برقمك السري"), QString(),
        settings.profitLock,
        [self](bool on) {
            // The flag is stored as the word "true" or "false", since a setting is saved as text.
            if (self)
                saveChoice(self->scope_, self, SettingKey::profitLock,
                           on ? QStringLiteral("true") : QStringLiteral("false"));
        },
        rgb(AppColor::successGreen), body);
    profitLock_->setObjectName(QStringLiteral("profitLockRow"));
    profitLock_->setIconFollowsState(true);
    col->addWidget(profitLock_);
    SectionCard::body()->layout()->addWidget(body);
    // The warning and the subtitle depend on the current user too. If a PIN is set or another user
    // signs in, no setting need change, so setSettings() alone would leave them out of date.
    connect(&currentUserProvider(scope), &ProviderBase::changed, this, [this] { refresh(); });
    refresh();
}

void LockSection::setSettings(const AppSettings& settings) {
    settings_ = settings;
    refresh();
}

// Puts together two sources: the current user, asked for afresh each time, and the settings kept
// from the last setSettings(). It can run as often as either changes, because an unchanged choice
// is left as it is and setting the switch saves nothing.
void LockSection::refresh() {
    const AppUser* user = currentUserProvider(scope_).user();
    // Without a current user this is false, so the warning appears only for a known user who has
    // no PIN.
    const bool noPin = user && !hasPin(*user);
    noPinWarning_->setVisible(noPin);
    choice_->setChosen(qint64(settings_.autoLockMinutes));
    profitLock_->set(settings_.profitLock, profitLockSubtitle(noPin, settings_.profitLock));
}

// ---- customer lookup -----------------------------------------------------------------------

LookupUploadSection::LookupUploadSection(AppScope& scope, const AppSettings& settings,
                                         QWidget* parent)
    : SettingsSection(QStringLiteral("استعلام العملاء"), Glyph::confirmationNumber, nullptr,
                      parent),
      scope_(scope) {
    setObjectName(QStringLiteral("lookupUploadSection"));
    QVBoxLayout* col = nullptr;
    QWidget* body = column(col);
    col->addWidget(buildSwitch(body));
    // Takes the column itself because it adds two widgets, the line and the bar; the other
    // builders return the one widget to add.
    buildProgress(col, body);
    col->addWidget(buildBlockedBox(body));
    col->addWidget(buildKeyBox(body));
    // Keeps a fixed place for the notice about rejected uploads, which comes and goes with the
    // settings. Added straight to the column, it would land below the closing notice.
    auto* rejectedHolder = new QWidget(body);
    rejectedHolder_ = new QVBoxLayout(rejectedHolder);
    rejectedHolder_->setContentsMargins(0, 0, 0, 0);
    col->addWidget(rejectedHolder);
    // This text tells the shop what is uploaded and what is not. Whoever changes the uploaded
    // fields has to change it as well.
    col->addWidget(notice(
        QStringLiteral(
            "اللي بيترفع: اسم عميلك، اسم الجهاز، ومبالغ وتواريخ أقساطه — كله متشفّر بمفتاح مشتق من "
            "كود العقد اللي مع عميلك، وإحنا مش قادرين نفكّه. اللي مبيرفعش أبدًا: الرقم القومي، صورة "
            "البطاقة، تليفون عميلك، سعر الجملة، ومكسبك."),
        NoticeKind::info));
    SectionCard::body()->layout()->addWidget(body);
    // Runs after all the parts exist, as it uses the switch, the progress line, the key box, the
    // blocked box and the rejected holder.
    setSettings(settings);
}

QWidget* LookupUploadSection::buildSwitch(QWidget* body) {
    QPointer<LookupUploadSection> self(this);
    // Starts as off with no subtitle; the stored state arrives through setSettings() at the end of
    // the constructor.
    switch_ = new SwitchRow(
        Glyph::cloudDownload, QStringLiteral("عميلك يشوف أقساطه بكود عقده"), QString(), false,
        [self](bool on) {
            if (!self) return;
            // The switch of this computer's publishing: no hand-over question; the write raises
            // the data revision itself.
            WriteAction action;
            action.scope = &self->scope_;
            action.view = self;
            action.rights = {settingsSectionRight()};
            action.askHandOver = false;
            action.raisesDataRevision = false;
            // The write captures the scope and not the section, so it can still finish if the
            // section is closed while it runs.
            runWriteAction(std::move(action), [scope = &self->scope_, on] {
                return setLookupSyncEnabled(*scope, on);
            });
        },
        rgb(AppColor::successGreen), body);
    switch_->setObjectName(QStringLiteral("lookupSyncRow"));
    switch_->setIconFollowsState(true);
    return switch_;
}

void LookupUploadSection::buildProgress(QVBoxLayout* col, QWidget* body) {
    // How far a publishing run has come: a first run of a large shop takes a while.
    progress_ = makeLabel(QString(), TextToken::settingsLine, rgb(AppColor::muted));
    progress_->setObjectName(QStringLiteral("lookupProgressLine"));
    col->addWidget(progress_);
    progressBar_ = new QProgressBar(body);
    progressBar_->setObjectName(QStringLiteral("lookupProgressBar"));
    // The line above the bar already gives the progress in words.
    progressBar_->setTextVisible(false);
    progressBar_->setFixedHeight(Space::sNudge);
    col->addWidget(progressBar_);
    // The publisher reports its progress through this signal, so the line and the bar move without
    // a settings reload. The first state is shown by setSettings(), which calls showProgress()
    // too.
    connect(&lookupPublisherProvider(scope_), &ProviderBase::changed, this,
            [this] { showProgress(); });
}

QWidget* LookupUploadSection::buildBlockedBox(QWidget* body) {
    blockedBox_ = new QFrame(body);
    blockedBox_->setObjectName(QStringLiteral("lookupBlockedBox"));
    setBoxLook(blockedBox_, {.fill = rgb(AppColor::paleRed), .radius = Radius::l},
               LookReach::widgetOnly);
    auto* blockedRow = new QHBoxLayout(blockedBox_);
    blockedRow->setContentsMargins(Space::lNudge, Space::m, Space::lNudge, Space::m);
    blockedRow->addWidget(new IconLabel(Glyph::errorOutline, IconSize::xl, rgb(AppColor::errorRed)),
                          0, Qt::AlignTop);
    blocked_ = new WrapLabel(QString(), blockedBox_);
    // QLabel guesses by default whether a text is rich text. Fixed to plain, a reason that
    // contains something like <b> is shown as it is written.
    blocked_->setTextFormat(Qt::PlainText);
    blocked_->setWordWrap(true);
    styleText(blocked_, TextToken::boxText, rgb(AppColor::errorRed));
    blockedRow->addWidget(blocked_, 1);
    return blockedBox_;
}

QWidget* LookupUploadSection::buildKeyBox(QWidget* body) {
    // The shop's upload key, given by the lookup server's keepers: typed or pasted here once,
    // kept as this computer's secret, never shown again.
    keyBox_ = new QWidget(body);
    keyBox_->setObjectName(QStringLiteral("lookupKeyBox"));
    auto* keyCol = new QVBoxLayout(keyBox_);
    keyCol->setContentsMargins(0, 0, 0, 0);
    keyCol->setSpacing(Space::s);
    keyLine_ = new WrapLabel(QString(), keyBox_);
    keyLine_->setObjectName(QStringLiteral("lookupKeyLine"));
    keyLine_->setTextFormat(Qt::PlainText);
    keyLine_->setWordWrap(true);
    styleText(keyLine_, TextToken::settingsLine, rgb(AppColor::muted));
    keyCol->addWidget(keyLine_);
    auto* keyRow = new QHBoxLayout;
    keyRow->setSpacing(Space::m);
    keyField_ = makeTextField({.hint = QStringLiteral("الصق مفتاح الرفع هنا"),
                               .name = "lookupKeyField",
                               .leftToRight = true},
                              keyBox_);
    keyField_->setEchoMode(QLineEdit::Password);
    keyField_->setFont(appFont(TextToken::fieldText));
    keyRow->addWidget(keyField_, 1);
    auto* keySave = new QPushButton(QStringLiteral("احفظ المفتاح"), keyBox_);
    keySave->setObjectName(QStringLiteral("lookupKeySave"));
    keySave->setProperty("variant", QStringLiteral("outlined"));
    keyRow->addWidget(keySave);
    keyCol->addLayout(keyRow);
    // The button and the Enter key both lead to saveKey(), so the key is checked and stored in the
    // same way.
    connect(keySave, &QPushButton::clicked, this, [this] { saveKey(); });
    connect(keyField_, &QLineEdit::returnPressed, this, [this] { saveKey(); });
    return keyBox_;
}

// Shows the line and the bar only while a run is going on and has something pending; otherwise
// both are hidden and keep their old values.
void LookupUploadSection::showProgress() {
    const LookupPublishProgress& p = lookupPublisherProvider(scope_).progress();
    const bool shown = p.running && p.pending > 0;
    progress_->setVisible(shown);
    progressBar_->setVisible(shown);
    if (!shown) return;
    progress_->setText(lookupPublishProgressText(p.sent, p.pending));
    // With 40 pending and 10 sent the bar is a quarter full. Should sent be the larger, say 8
    // against 5, the range grows to 8 and the bar is full; QProgressBar would ignore a value
    // beyond its range. The range is never 0 to 0, which Qt draws as a busy bar, because pending
    // is above zero here.
    progressBar_->setRange(0, static_cast<int>(std::max(p.pending, p.sent)));
    progressBar_->setValue(static_cast<int>(p.sent));
}

namespace {

// Keeps a typed upload key; the refusal's sentence when the text is no key (nothing is kept).
QCoro::Task<std::optional<QString>> keepTypedUploadKey(QString typed) {
    // The text is taken by value so that the coroutine owns it while it waits; a reference could
    // outlive the lambda that passed it. An empty result means that the key was kept, a text is
    // the reason it was not.
    const auto key = acceptedLookupUploadKey(typed);
    if (!key) co_return lookupUploadKeyRefusal();
    auto saving = saveLookupUploadKey(*key);
    co_await std::move(saving);
    co_return std::nullopt;
}

}  // namespace

// Passes the typed text through keepTypedUploadKey() as a write action. The text is read when the
// action is started, so later typing does not alter what is saved. Clearing the box, renewing the
// key line and starting a publishing pass are left to the callback, which first checks that the
// section still exists.
QCoro::Task<void> LookupUploadSection::saveKey() {
    // A secret of this computer, not a record of the shop: no hand-over or damaged-file
    // question, and no data revision.
    WriteAction action;
    action.scope = &scope_;
    action.view = this;
    action.askHandOver = false;
    action.rights = {settingsSectionRight()};
    action.askDamagedFile = false;
    action.raisesDataRevision = false;
    action.successText = QStringLiteral("مفتاح الرفع اتحفظ");
    QPointer<LookupUploadSection> self(this);
    auto writing = runWriteAction(
        std::move(action), [typed = keyField_->text()] { return keepTypedUploadKey(typed); },
        [self](const std::optional<QString>&) {
            if (!self) return;
            self->keyField_->clear();
            // Asks for the protection again after the save, since the line was last written when
            // the key may not have been there.
            self->keyLine_->setText(lookupUploadKeyLine(lookupUploadKeyProtection()));
            // The missing key was the reason nothing went up: it no longer holds (the next pass
            // clears it from the settings too).
            if (self->blockedReason_ == lookupMissingTokenReason()) self->blockedBox_->hide();
            // What waited for the key goes up now.
            lookupPublishTriggerProvider(self->scope_).startPass();
        });
    co_await std::move(writing);
}

// Shows the stored state of the upload. Being on is the condition for the key box, the blocked box
// and the rejected notice alike; with the switch off they are hidden, whatever the settings still
// hold.
void LookupUploadSection::setSettings(const AppSettings& settings) {
    showProgress();
    const bool on = settings.lookupSyncEnabled;
    switch_->set(on, lookupSyncSubtitle(on));
    keyBox_->setVisible(on);
    keyLine_->setText(lookupUploadKeyLine(lookupUploadKeyProtection()));
    // Kept beside the shown text because saveKey() compares the raw reason to tell a missing key
    // from other causes.
    blockedReason_ = settings.lookupSyncBlocked;
    blocked_->setText(lookupSyncBlockedText(settings.lookupSyncBlocked));
    blockedBox_->setVisible(on && !settings.lookupSyncBlocked.isEmpty());
    // The notice gets its text when it is made, so it is replaced and not updated. The pointer is
    // cleared at once because the old widget lives on until the event loop deletes it, and the
    // next call must not touch it.
    if (rejected_) {
        rejected_->hide();
        rejected_->deleteLater();
        rejected_ = nullptr;
    }
    // With the upload on and 3 rejected the notice appears; with none rejected, or with the upload
    // off, it stays away.
    if (on && settings.lookupSyncRejected > 0) {
        rejected_ = notice(lookupSyncRejectedText(settings.lookupSyncRejected), NoticeKind::info);
        rejected_->setObjectName(QStringLiteral("lookupRejectedBox"));
        rejectedHolder_->addWidget(rejected_);
        rejected_->show();
    }
}

// ---- usage mode ----------------------------------------------------------------------------

UsageModeSection::UsageModeSection(AppScope& scope, const AppSettings& settings, QWidget* parent)
    : SettingsSection(QStringLiteral("نوع الاستخدام"), Glyph::settings, nullptr, parent),
      scope_(scope),
      mode_(settings.appMode) {
    setObjectName(QStringLiteral("usageModeSection"));
    QVBoxLayout* col = nullptr;
    QWidget* body = column(col);
    line_ = makeLabel(QString(), TextToken::settingsLine, rgb(AppColor::muted));
    line_->setObjectName(QStringLiteral("usageModeLine"));
    col->addWidget(line_);
    button_ = new QPushButton(body);
    button_->setObjectName(QStringLiteral("usageModeButton"));
    button_->setProperty("variant", QStringLiteral("outlined"));
    col->addWidget(button_);
    SectionCard::body()->layout()->addWidget(body);
    // mode_ is read at the moment of the click, so the button goes to the mode opposite the one
    // last shown: merchant leads to customer, customer to merchant. mode_ itself changes only
    // through setSettings().
    connect(button_, &QPushButton::clicked, this, [this] {
        switchAppModeOrReport(this, scope_,
                              mode_ == AppMode::merchant ? AppMode::customer : AppMode::merchant);
    });
    // The line and the button have no text until this call.
    setSettings(settings);
}

// The line, the button's text and the direction of the next switch all come from mode_, so it is
// set first and they cannot disagree.
void UsageModeSection::setSettings(const AppSettings& settings) {
    mode_ = settings.appMode;
    line_->setText(usageModeLine(mode_));
    button_->setText(usageModeSwitchText(mode_));
}
