/*
 * Shows and edits one customer's note while keeping typed text apart from stored text. Three
 * strings carry this: rowNote_ is the last row seen, saved_ the note taken as stored, and draft_
 * the text in the field. Fresh rows enter through takeRowNote, which passes real changes to
 * takeStoredNote; typing changes draft_ and a save moves saved_. The card has an editable and a
 * read-only form, and a change of the user's right between them needs a rebuild.
 */
#include "customers/ui/CustomerNoteBlock.h"

#include <QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "customers/CustomerProviders.h"
#include "customers/CustomerWrites.h"
#include "home/DataChanged.h"
#include "kit/Icons.h"
#include "kit/SharedViews.h"
#include "kit/SnackBar.h"
#include "kit/TextFields.h"
#include "kit/TextLabel.h"
#include "kit/Theme.h"
#include "kit/WidgetLooks.h"
#include "kit/WriteAction.h"
#include "security/CurrentUser.h"
#include "shell/AppScope.h"

// The three note strings start equal, with a missing note read as empty text, so the block opens
// with nothing to save. It watches the user as well as the file, because the right to edit decides
// which form is built.
CustomerNoteBlock::CustomerNoteBlock(AppScope& scope, const Customer& customer, QWidget* parent)
    : ProviderView(parent),
      scope_(scope),
      customerId_(customer.id),
      file_(customerFileProvider(scope, customer.id)),
      saved_(customer.notes.value_or(QString())),
      draft_(saved_),
      rowNote_(saved_) {
    setObjectName(QStringLiteral("customerNoteBlock"));
    watch(file_.get());
    watch(&currentUserProvider(scope));
    rebuild();
}

bool CustomerNoteBlock::editable() const {
    return hasPermission(scope_, Permission::manageCustomers);
}

// Only the draft is trimmed, matching what a save stores: with "abc" saved, typing "abc " does not
// count as a change.
bool CustomerNoteBlock::isCustomerNoteChanged() const {
    return draft_.trimmed() != saved_;
}

void CustomerNoteBlock::takeStoredNote(const QString& note) {
    if (note == saved_) return;
    // Must be worked out before saved_ moves on. With "A" saved and in the field, an incoming "B"
    // replaces both; if the draft is "A x", it stays and only saved_ becomes "B".
    const bool untouched = draft_.trimmed() == saved_;
    saved_ = note;
    if (untouched) {
        draft_ = note;
        if (field_) field_->setPlainText(note);
    }
}

void CustomerNoteBlock::takeRowNote(const QString& note) {
    // Compares with the last row, not with saved_. After saving "B" over "A", the file may still
    // hold the old row "A"; it equals rowNote_ and is ignored, so it cannot put "A" back into
    // saved_.
    if (note == rowNote_) return;
    rowNote_ = note;
    takeStoredNote(note);
}

void CustomerNoteBlock::takeFileData() {
    const AsyncValue<CustomerFileData>& file = file_->state();
    if (file.hasData()) takeRowNote(file.value()->customer.notes.value_or(QString()));
}

void CustomerNoteBlock::setCustomer(const Customer& customer) {
    takeRowNote(customer.notes.value_or(QString()));
    if (!updateData()) rebuild();
}

void CustomerNoteBlock::buildData(QVBoxLayout* column) {
    builtEditable_ = editable();
    // Runs before the new widgets are made, so they are filled from the freshest note.
    takeFileData();
    auto* body = new QWidget(this);
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(Space::mNudge);
    if (builtEditable_) {
        v->addWidget(makeLabel(QStringLiteral("أي حاجة عايز تفتكرها عن العميل ده — بتظهر هنا بس."),
                               TextToken::detail, QColor::fromRgb(AppColor::muted), body,
                               {.name = "noteHelp"}));
        field_ =
            makeTextArea({.hint = QStringLiteral("اكتب ملاحظتك هنا"), .name = "noteField"}, body);
        // The field is filled from draft_, not saved_, so unsaved typing survives a rebuild. This
        // happens before textChanged is connected, so the filling does not reach the handler.
        field_->setPlainText(draft_);
        setFieldFont(field_, TextToken::fieldText);
        const int line = QFontMetrics(appFont(TextToken::fieldText)).lineSpacing();
        field_->setMinimumHeight(line * 4 + Space::l);
        field_->setMaximumHeight(line * 12 + Space::l);
        connect(field_, &QPlainTextEdit::textChanged, this, [this] {
            if (!field_) return;
            draft_ = field_->toPlainText();
            refreshButtons();
        });
        v->addWidget(field_);

        buttons_ = new QWidget(body);
        auto* row = new QHBoxLayout(buttons_.data());
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(Space::mNudge);
        save_ = new QPushButton(buttons_);
        save_->setObjectName(QStringLiteral("saveNoteButton"));
        save_->setMinimumHeight(ControlHeight::compact);
        connect(save_, &QPushButton::clicked, this, [this] { saveCustomerNote(); });
        cancel_ = new QPushButton(QStringLiteral("إلغاء"), buttons_);
        cancel_->setObjectName(QStringLiteral("cancelNoteButton"));
        cancel_->setMinimumHeight(ControlHeight::compact);
        setButtonLook(cancel_, ButtonVariant::quietOutlined());
        connect(cancel_, &QPushButton::clicked, this, [this] { revertCustomerNote(); });
        row->addWidget(save_);
        row->addWidget(cancel_);
        row->addStretch(1);
        v->addWidget(buttons_);
        // Must be cleared here: refreshButtons takes the read-only path whenever readOnly_ is set.
        readOnly_ = nullptr;
        refreshButtons();
    } else {
        field_ = nullptr;
        readOnly_ = makeLabel(saved_, TextToken::settingsLine, QColor::fromRgb(AppColor::darkNavy),
                              body, {.name = "noteText"});
        v->addWidget(readOnly_);
    }
    column->addWidget(new SectionCard({QStringLiteral("ملاحظة"), Glyph::stickyNote}, body));
}

bool CustomerNoteBlock::updateData() {
    // A changed right needs the other set of widgets, so false asks for a rebuild, as setCustomer
    // does. Otherwise the existing field is kept, and with it the cursor and the typed text.
    if (builtEditable_ != editable()) return false;
    takeFileData();
    if (readOnly_) readOnly_->setText(saved_);
    refreshButtons();
    return true;
}

void CustomerNoteBlock::afterRebuild() {
    setVisible(builtEditable_ || !saved_.isEmpty());
}

void CustomerNoteBlock::refreshButtons() {
    if (readOnly_) {
        setVisible(!saved_.isEmpty());
        return;
    }
    if (!buttons_) return;
    buttons_->setVisible(isCustomerNoteChanged());
    const QColor fg = QColor::fromRgb(saving_ ? AppColor::disabledText : AppColor::white);
    save_->setText(saving_ ? QStringLiteral("بيحفظ...") : QStringLiteral("احفظ الملاحظة"));
    save_->setIcon(glyphIcon(saving_ ? Glyph::schedule : Glyph::check, IconSize::m, fg));
    setEnabledKeepingFocus(save_, !saving_);
    setButtonLook(save_, ButtonVariant::save(saving_));
    setEnabledKeepingFocus(cancel_, !saving_);
}

void CustomerNoteBlock::revertCustomerNote() {
    if (saving_) return;
    draft_ = saved_;
    if (field_) field_->setPlainText(saved_);
    refreshButtons();
}

QCoro::Task<void> CustomerNoteBlock::saveCustomerNote() {
    if (!isCustomerNoteChanged()) co_return;
    // The text is fixed here because the field stays editable during the write. Only this copy
    // becomes saved_, so anything typed meanwhile still counts as a change.
    const QString note = draft_.trimmed();
    WriteAction action;
    action.scope = &scope_;
    action.view = this;
    // The right is asked again at the save: it may have gone since the card was drawn.
    action.rights = {{Permission::manageCustomers, QStringLiteral("مش من صلاحياتك")}};
    action.busy = &saving_;
    action.showBusy = [this](bool) { refreshButtons(); };
    action.errorPrefix = QStringLiteral("مقدرناش نحفظ: ");
    action.successText =
        note.isEmpty() ? QStringLiteral("الملاحظة اتمسحت") : QStringLiteral("الملاحظة اتحفظت");
    auto writing = runWriteAction(
        std::move(action),
        [this, note] {
            // An emptied note is stored as no value, which the constructor reads back as empty
            // text.
            return setCustomerNote(scope_.database(), customerId_,
                                   note.isEmpty() ? OptText() : OptText(note));
        },
        [this, note] {
            saved_ = note;
            refreshButtons();
        });
    co_await std::move(writing);
}
