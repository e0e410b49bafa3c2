/*
 * Lets the user edit the WhatsApp reminder text, switch it off, see it filled in for a sample
 * customer, and save it. The view copies the stored text and switch once, when the settings first
 * arrive; from then on the editor leads, and a change in it runs into text_ and on to the preview.
 * Switching off only hides the editor and the preview. Nothing is written until the screen's save
 * button is pressed, which reads text and switch back from the view and hands them to a write
 * action that also drives the button's busy look.
 */
#include "documents/ui/ReminderTemplateScreen.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include "documents/ReminderTemplate.h"
#include "documents/ReminderText.h"
#include "kit/FlowLayout.h"
#include "kit/GradientAppBar.h"
#include "kit/Icons.h"
#include "kit/SharedControls.h"
#include "kit/SharedViews.h"
#include "kit/SnackBar.h"
#include "kit/TextFields.h"
#include "kit/TextLabel.h"
#include "kit/Theme.h"
#include "kit/WidgetLooks.h"
#include "kit/WriteAction.h"
#include "platform/Platform.h"
#include "security/SettingsProvider.h"
#include "security/ui/SettingsSections.h"
#include "shell/AppScope.h"

namespace {

QString switchSubtitle(bool on) {
    return on ? QStringLiteral("الواتساب هيفتح والرسالة مكتوبة جاهزة، وانت تراجعها وتبعت.")
              : QStringLiteral(
                    "متوقّف. الواتساب هيفتح على المحادثة فاضية وانت تكتب اللي انت "
                    "عايزه.");
}

// Grows the editor with its text, never below four lines.
class GrowingEditor : public TextArea {
  public:
    // With both scroll bars off the editor has to be tall enough to show all its text, so a change
    // of the document's size calls fit(). Scrolling is left to the page around it.
    explicit GrowingEditor(QWidget* parent) : TextArea(TextFieldOptions{}, parent) {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
        connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged,
                this, [this] { fit(); });
    }
    // Whether the user ever put the cursor in it.
    bool wasFocused() const { return focused_; }

  protected:
    void focusInEvent(QFocusEvent* event) override {
        focused_ = true;
        TextArea::focusInEvent(event);
    }
    // A new width wraps the text into a different number of lines, so the height is worked out
    // again once the base class has handled the resize.
    void resizeEvent(QResizeEvent* event) override {
        TextArea::resizeEvent(event);
        fit();
    }
    void showEvent(QShowEvent* event) override {
        TextArea::showEvent(event);
        fit();
    }

  private:
    // The height of its lines as laid out at the present width (a plain text layout counts
    // its size in lines), at least four.
    void fit() {
        const int line = fontMetrics().lineSpacing();
        const int lines = std::max(4, static_cast<int>(document()->size().height()));
        // Turns the line count into pixels. At a line spacing of 20, two lines count as four and
        // give 80, while seven give 140; the frame and the document margin, both taken twice for
        // top and bottom, and Space::s are added on top.
        const int height = lines * line + 2 * frameWidth() +
                           static_cast<int>(2 * document()->documentMargin()) + Space::s;
        // setFixedHeight brings on another resizeEvent, which calls fit() again; skipping an
        // unchanged height ends that round.
        if (height != this->height()) setFixedHeight(height);
    }
    // Set at the first focus and never cleared. An editor the user hasn't entered reports its
    // cursor at 0, just as one with the cursor placed at the start does, so the position alone
    // can't tell the two apart.
    bool focused_ = false;
};

}  // namespace

// ---- ReminderPreview ----

ReminderPreview::ReminderPreview(const QString& templateText, const QString& shopName,
                                 QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("reminderPreview"));
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("reminderPreviewBox"));
    setBoxLook(box,
               {.fill = QColor::fromRgb(AppColor::paleGrey),
                .edge = QColor::fromRgb(AppColor::border),
                .radius = Radius::control,
                .padding = Space::lNudge},
               LookReach::widgetOnly);
    auto* inner = new QVBoxLayout(box);
    inner->setContentsMargins(Space::lNudge, Space::lNudge, Space::lNudge, Space::lNudge);
    text_ = makeLabel(QString(), TextToken::collectItem, AppColor::darkNavy, box,
                      {.name = "reminderPreviewText"});
    inner->addWidget(text_);
    SectionCard::Options options;
    options.title = QStringLiteral("شكلها عند العميل");
    options.icon = Glyph::visibility;
    auto* card = new SectionCard(options, box, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);
    // Has to come after text_ is created, since it writes into that label.
    setTemplate(templateText, shopName);
}

void ReminderPreview::setTemplate(const QString& templateText, const QString& shopName) {
    // The sample is filled against the clock's present time at each call. Emptiness is tested on
    // the filled text, not on the template.
    const QString filled = reminderPreviewText(templateText, shopName, Platform::clock().now());
    text_->setText(filled.isEmpty() ? QStringLiteral("مفيش كلام هيتبعت.") : filled);
}

QString ReminderPreview::shownText() const {
    return text_->text();
}

// ---- ReminderTemplateView ----

ReminderTemplateView::ReminderTemplateView(AppScope& scope, QWidget* parent)
    : ProviderView(parent), scope_(scope) {
    setObjectName(QStringLiteral("reminderTemplateView"));
    watch(&settingsProvider(scope));
    rebuild();
}

// Besides choosing between empty and data, this takes the one-time copy of the settings. The
// initialised_ flag keeps later calls from overwriting what the user has typed or switched since.
ViewState ReminderTemplateView::state() {
    auto& settings = settingsProvider(scope_);
    if (!initialised_) {
        // Leaves initialised_ false, so the next call tries again, and saving does nothing until
        // then.
        const AppSettings* loaded = settings.currentValue();
        if (!loaded) return ViewState::empty();  // nothing shows until the settings are read
        off_ = loaded->whatsappReminderOff;
        // A stored text of nothing but spaces counts as none and gives way to the built-in one;
        // any other text is taken as stored, with its outer spaces.
        text_ = loaded->whatsappReminder.trimmed().isEmpty() ? defaultReminderTemplate()
                                                             : loaded->whatsappReminder;
        initialised_ = true;
    }
    // Stands outside the first-time branch so that a changed shop name still reaches the preview.
    // When no settings are at hand the last known name stays.
    if (const AppSettings* loaded = settings.currentValue()) shopName_ = loaded->businessName;
    return ViewState::data();
}

void ReminderTemplateView::buildData(QVBoxLayout* column) {
    column->setSpacing(Space::l);
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(Space::m);
    // The row speaks of "on" while the view and the settings keep "off", so the value is inverted
    // both ways: flicking the row to on = false calls setOff(true).
    switch_ = new SwitchRow(
        Glyph::message, QStringLiteral("ابعت الرسالة مكتوبة"), switchSubtitle(!off_), !off_,
        [this](bool on) { setOff(!on); }, QColor::fromRgb(AppColor::successGreen), body);
    switch_->setObjectName(QStringLiteral("reminderSwitch"));
    v->addWidget(switch_);
    v->addWidget(buildEditorPart(body));

    SectionCard::Options options;
    options.title = QStringLiteral("تذكير القسط");
    options.icon = Glyph::message;
    auto* card = new SectionCard(options, body);
    card->setObjectName(QStringLiteral("reminderSection"));
    column->addWidget(card);

    preview_ = new ReminderPreview(text_, shopName_);
    column->addWidget(preview_);

    auto* note = notice(QStringLiteral("الواتساب بيفتح والرسالة مكتوبة — انت اللي بتدوس "
                                       "إرسال. التطبيق عمره ما بيبعت رسالة لوحده."),
                        NoticeKind::info);
    note->setObjectName(QStringLiteral("reminderNote"));
    column->addWidget(note);
    column->addStretch(1);
    // Runs only once the switch, the editor part and the preview all exist, because refreshParts()
    // checks switch_ alone before using the other two. It also hides the editor and preview from
    // the start when the reminder was stored as off.
    refreshParts();
}

QWidget* ReminderTemplateView::buildEditorPart(QWidget* parent) {
    editorPart_ = new QWidget(parent);
    editorPart_->setObjectName(QStringLiteral("reminderEditorPart"));
    auto* e = new QVBoxLayout(editorPart_);
    e->setContentsMargins(0, 0, 0, 0);
    e->setSpacing(Space::m);
    editor_ = new GrowingEditor(editorPart_);
    editor_->setObjectName(QStringLiteral("reminderEditor"));
    editor_->setPlaceholderText(QStringLiteral("اكتب رسالتك..."));
    setFieldFont(editor_, TextToken::fieldText);
    // Filled before textChanged is connected, so this first text doesn't run through the handler
    // below.
    editor_->setPlainText(text_);
    // Fires for changes made by code too: restoring the built-in text or inserting a placeholder
    // updates text_ and the preview through here, with no extra call.
    connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
        text_ = editor_->toPlainText();
        if (preview_) preview_->setTemplate(text_, shopName_);
    });
    e->addWidget(editor_);
    e->addWidget(
        makeLabel(QStringLiteral(
                      "دوس على أي علامة تحت وهتتحط مكان المؤشر — وهي بتتبدل بقيمتها لحظة الإرسال:"),
                  TextToken::caption, AppColor::muted, editorPart_, {.name = "reminderChipsHelp"}));
    e->addWidget(buildPlaceholderChips(editorPart_));
    auto* restore =
        new QPushButton(glyphIcon(Glyph::restore, IconSize::l, QColor::fromRgb(AppColor::darkNavy)),
                        QStringLiteral("رجّع الرسالة الأصلية"), editorPart_);
    restore->setObjectName(QStringLiteral("reminderRestoreButton"));
    restore->setProperty("variant", QStringLiteral("text"));
    connect(restore, &QPushButton::clicked, this, [this] { restoreDefaultTemplate(); });
    e->addWidget(restore, 0, Qt::AlignLeading);

    return editorPart_;
}

QWidget* ReminderTemplateView::buildPlaceholderChips(QWidget* parent) {
    auto* chips = new QWidget(parent);
    auto* flow = new FlowLayout(chips, Space::s, Space::s);
    for (const ReminderPlaceholder& p : reminderPlaceholders()) {
        auto* chip = new QPushButton(p.text, chips);
        chip->setObjectName(QStringLiteral("reminderPlaceholderChip"));
        chip->setToolTip(p.tooltip);
        chip->setFocusPolicy(Qt::NoFocus);  // the editor keeps its cursor and selection
        setButtonLook(chip, ButtonVariant::optionPill(false));
        // The button outlives the loop's reference p, so the click handler carries its own copy of
        // the text.
        const QString text = p.text;
        connect(chip, &QPushButton::clicked, this,
                [this, text] { insertPlaceholderAtCursor(text); });
        flow->addWidget(chip);
    }
    return chips;
}

bool ReminderTemplateView::updateData() {
    // Later changes of the settings leave the editor as the user has it; only the shop's name
    // of the preview follows.
    if (preview_) preview_->setTemplate(text_, shopName_);
    return true;
}

void ReminderTemplateView::refreshParts() {
    // setOff() is public and may be called before buildData() has made the widgets; off_ is kept
    // then and shown when they are built.
    if (!switch_) return;
    switch_->set(!off_, switchSubtitle(!off_));
    editorPart_->setVisible(!off_);
    preview_->setVisible(!off_);
}

// The text stays in the hidden editor, so switching back on shows it again as it was.
void ReminderTemplateView::setOff(bool off) {
    off_ = off;
    refreshParts();
}

void ReminderTemplateView::insertPlaceholderAtCursor(const QString& placeholder) {
    if (!editor_) return;
    // GrowingEditor is known only in this file, so the header holds a QPlainTextEdit pointer. The
    // cast relies on buildEditorPart() being the one place that sets editor_.
    auto* growing = static_cast<GrowingEditor*>(editor_);
    QTextCursor cursor = editor_->textCursor();
    const bool valid = growing->wasFocused();
    // The pair -1, -1 stands for "no cursor yet". With the text "abcd" and "b" selected (1 to 2),
    // the placeholder "{n}" gives "a{n}cd" and a cursor at 4.
    const PlaceholderInsertion done =
        insertPlaceholder(editor_->toPlainText(), valid ? cursor.selectionStart() : -1,
                          valid ? cursor.selectionEnd() : -1, placeholder);
    // Replacing the whole text resets the cursor, so it is fetched afresh and moved only
    // afterwards. It also clears the editor's undo history.
    editor_->setPlainText(done.text);
    cursor = editor_->textCursor();
    cursor.setPosition(done.cursor);
    editor_->setTextCursor(cursor);
    // The chip takes no focus, but the press on it gives it to the nearest ancestor that takes
    // a click (the page's scroll area): the keys typed next go on after the placeholder.
    editor_->setFocus(Qt::OtherFocusReason);
}

// Changes only the editor's copy; the stored text stays until the user saves.
void ReminderTemplateView::restoreDefaultTemplate() {
    if (editor_) editor_->setPlainText(defaultReminderTemplate());
}

// ---- ReminderTemplateScreen ----

ReminderTemplateScreen::ReminderTemplateScreen(AppScope& scope, QWidget* parent)
    : QWidget(parent), scope_(scope) {
    setObjectName(QStringLiteral("reminderTemplateScreen"));
    setProperty("screenName", QStringLiteral("reminder_template"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(buildGradientAppBar(QStringLiteral("رسالة الواتساب"), {}, false, this));
    ScrollingColumn body = buildScrollingColumn(Space::none, Size::columnMaxWidth, this);
    body.scroll->setObjectName(QStringLiteral("reminderTemplateScroll"));
    keepRoomUnderFloatingButton(body, Space::underFloatingButton);
    view_ = new ReminderTemplateView(scope, body.scroll);
    body.column->addWidget(view_);
    outer->addWidget(body.scroll, 1);

    // The button is a child of the screen but in no layout, since it floats over the scrolling
    // page; placeSaveButton() positions it by hand.
    save_ = new QPushButton(this);
    save_->setObjectName(QStringLiteral("saveReminderButton"));
    markFloatingButton(save_);
    save_->setMinimumHeight(ControlHeight::large);
    connect(save_, &QPushButton::clicked, this, [this] { saveReminderTemplate(); });
    // Gives the button its first label, icon and look, so it has to follow the creation of save_.
    showSaving(false);
}

void ReminderTemplateScreen::showSaving(bool saving) {
    const QColor ink = QColor::fromRgb(saving ? AppColor::disabledText : AppColor::white);
    save_->setText(saving ? QStringLiteral("بيتحفظ...") : QStringLiteral("احفظ"));
    save_->setIcon(glyphIcon(saving ? Glyph::schedule : Glyph::save, IconSize::l, ink));
    setButtonLook(save_, ButtonVariant::floatingSave(saving));
    setEnabledKeepingFocus(save_, !saving);
    // The two labels differ in width, so the button is sized and placed anew after each change.
    placeSaveButton();
}

void ReminderTemplateScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeSaveButton();
}

void ReminderTemplateScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    placeSaveButton();
}

void ReminderTemplateScreen::placeSaveButton() {
    save_->adjustSize();
    // Keeps the button at the trailing side: the left edge in a right-to-left layout, otherwise
    // the right. With a width of 400, a button of 120 and a margin of 20, the latter gives x =
    // 260.
    const int x =
        layoutDirection() == Qt::RightToLeft ? Space::xl : width() - save_->width() - Space::xl;
    save_->move(x, height() - save_->height() - Space::xl);
    // Keeps the button above the scroll area, its sibling, which covers the same place.
    save_->raise();
}

QCoro::Task<> ReminderTemplateScreen::saveReminderTemplate() {
    // Before the settings are read there is no editor, and going on would write an empty text over
    // the stored one.
    if (!view_->isInitialised()) co_return;
    // Text and switch are copied before the first wait, so typing during the save doesn't alter
    // what is written. The text goes along even when the reminder is off.
    const QString text = view_->editor() ? view_->editor()->toPlainText() : QString();
    const bool off = view_->isOff();
    WriteAction action;
    action.scope = &scope_;
    action.view = this;
    action.rights = {{Permission::manageSettings, settingsRightRefusal()}};
    action.askHandOver = false;
    action.busy = &saving_;
    action.showBusy = [this](bool on) { showSaving(on); };
    action.successText = QStringLiteral("القالب اتحفظ");
    AppScope* scope = &scope_;
    // The write captures the copies and the scope pointer, not the screen, so it reads no widget
    // or member.
    auto writing = runWriteAction(std::move(action), [scope, text, off] {
        return saveReminderSettings(scope->database(), text, off);
    });
    co_await std::move(writing);
}
