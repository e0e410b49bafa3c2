/*
 * Builds the customer edit page, fills it from the customer it was given and writes the changes
 * back. The section builders create the line edits and store them in the form's member pointers,
 * which the filling and the save then read, so the sections must exist first. The save button lies
 * outside the layout and is placed by hand at each resize and each change of its look. One press
 * runs the name check, then a write action that shares the form's busy flag and, at its end, pops
 * the page.
 */
#include "customers/ui/CustomerEditForm.h"

#include <QAction>
#include <QCoroFuture>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "customers/CustomerEdit.h"
#include "home/DataChanged.h"
#include "kit/DigitsOnly.h"
#include "kit/GradientAppBar.h"
#include "kit/Icons.h"
#include "kit/Navigator.h"
#include "kit/SharedControls.h"
#include "kit/SharedViews.h"
#include "kit/SnackBar.h"
#include "kit/TextFields.h"
#include "kit/TextLabel.h"
#include "kit/Theme.h"
#include "kit/WidgetLooks.h"
#include "kit/WriteAction.h"
#include "security/CurrentUser.h"
#include "shell/AppScope.h"

void showFormMessage(QWidget* context, const QString& text, bool error) {
    if (!context) return;
    if (error)
        showErrorSnack(context, text);
    else
        showSuccessSnack(context, text);
}

// Filled by position in buildSections, so the order of the members matters. The digits flag sets
// both the typing direction and the digit filter.
struct CustomerEditForm::FieldSpec {
    const char* name;
    QString label;
    QString hint;
    char16_t glyph;
    bool digits;
};

namespace {

// Adding the field to the box's layout also makes the box its parent, so the field lives and dies
// with its section.
QWidget* labelled(const QString& label, QLineEdit* field, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(Space::sNudge);
    v->addWidget(makeLabel(label, TextToken::fieldLabel, QColor::fromRgb(AppColor::darkNavy), box,
                           {.wrap = false}));
    v->addWidget(field);
    return box;
}

}  // namespace

// The order of the calls matters: fillFields writes through pointers that buildSections sets, and
// they have no value before it.
CustomerEditForm::CustomerEditForm(AppScope& scope, Customer customer, QWidget* parent)
    : QWidget(parent), scope_(scope), customer_(std::move(customer)) {
    setObjectName(QStringLiteral("customerEditForm"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(buildGradientAppBar(QStringLiteral("تعديل بيانات العميل")));
    const ScrollingColumn page = buildScrollingColumn(Space::lNudge, Size::columnMaxWidth, this);
    outer->addWidget(page.scroll, 1);
    buildSections(page.column);
    keepRoomUnderFloatingButton(page, Space::underFloatingButton);
    page.column->addStretch(1);
    fillFields();
    buildSaveButton();
}

// Creates each field and writes its address through the slot into the form's member, so the
// members are usable once this returns. The body starts without a parent and is handed to the card
// that shows it.
void CustomerEditForm::buildSection(QVBoxLayout* column, const QString& title, char16_t glyph,
                                    std::initializer_list<FieldSlot> fields) {
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(Space::m);
    for (const auto& [spec, slot] : fields) {
        // The text stays empty here because fillFields sets it later.
        QLineEdit* e = field(spec.name, QString(), spec.digits);
        e->setPlaceholderText(spec.hint);
        e->addAction(glyphIcon(spec.glyph, IconSize::m, QColor::fromRgb(AppColor::muted)),
                     QLineEdit::LeadingPosition);
        *slot = e;
        v->addWidget(labelled(spec.label, e, body));
    }
    column->addWidget(new SectionCard({title, glyph}, body));
}

void CustomerEditForm::buildSections(QVBoxLayout* column) {
    const QString phoneHint = QStringLiteral("01xxxxxxxxx");
    // Each entry pairs the inner braces, a FieldSpec, with the address of the member that receives
    // the field.
    buildSection(
        column, QStringLiteral("البيانات الأساسية"), Glyph::person,
        {{{"editName", QStringLiteral("الاسم"), {}, Glyph::person, false}, &name_},
         {{"editPhone1", QStringLiteral("رقم التليفون"), phoneHint, Glyph::call, true}, &phone1_},
         {{"editPhone2", QStringLiteral("رقم تاني (لو متاح)"), phoneHint, Glyph::call, true},
          &phone2_},
         {{"editNationalId", QStringLiteral("الرقم القومي"), QStringLiteral("14 رقم"), Glyph::badge,
           true},
          &nationalId_}});
    buildSection(
        column, QStringLiteral("بيانات إضافية"), Glyph::info,
        {{{"editAddress", QStringLiteral("العنوان"), {}, Glyph::locationOn, false}, &address_},
         {{"editJob", QStringLiteral("الوظيفة"), {}, Glyph::work, false}, &job_},
         {{"editNotes", QStringLiteral("ملاحظات"), {}, Glyph::notes, false}, &notes_}});
    buildSection(
        column, QStringLiteral("الضامن"), Glyph::shield,
        {{{"editGuarantorName", QStringLiteral("اسم الضامن"), {}, Glyph::person, false},
          &guarantorName_},
         {{"editGuarantorPhone", QStringLiteral("تليفون الضامن"), phoneHint, Glyph::call, true},
          &guarantorPhone_}});
}

// Filled once, after the digit filters are in place.
void CustomerEditForm::fillFields() {
    const CustomerEditFields f = editFieldsOf(customer_);
    name_->setText(f.name);
    phone1_->setText(f.phone1);
    phone2_->setText(f.phone2);
    nationalId_->setText(f.nationalId);
    address_->setText(f.address);
    job_->setText(f.job);
    notes_->setText(f.notes);
    guarantorName_->setText(f.guarantorName);
    guarantorPhone_->setText(f.guarantorPhone);
    const bool manage = hasPermission(scope_, Permission::manageCustomers);
    // Read-only stops typing, not setText or text(), so both fields are still filled above and
    // still read by the save.
    nationalId_->setReadOnly(!manage);
    notes_->setReadOnly(!manage);
}

void CustomerEditForm::buildSaveButton() {
    // A child of the form but in no layout, so it floats over the scrolling page and needs
    // placeSaveButton.
    saveButton_ = new QPushButton(this);
    saveButton_->setObjectName(QStringLiteral("saveCustomerButton"));
    markFloatingButton(saveButton_);
    saveButton_->setMinimumHeight(ControlHeight::large);
    // The returned task is dropped on purpose: a QCoro task starts at the call and runs on without
    // its handle.
    connect(saveButton_, &QPushButton::clicked, this, [this] { save(); });
    // Gives the button its first text, icon, look and place, so it must follow the button's
    // creation.
    setSaving(false);
}

QLineEdit* CustomerEditForm::field(const char* name, const QString& text, bool digits) {
    // Phone and id digits are typed left to right, and still stand at the reading start.
    QLineEdit* e = makeTextField({.text = text, .name = name, .leftToRight = digits});
    e->setMinimumHeight(ControlHeight::field);
    setFieldFont(e, TextToken::fieldText);
    if (digits) keepAsciiDigitsOnly(e);
    return e;
}

// Sets the flag and redraws the button to match. The two texts differ in width, so the button is
// placed again at the end.
void CustomerEditForm::setSaving(bool saving) {
    saving_ = saving;
    const QColor fg = QColor::fromRgb(saving ? AppColor::disabledText : AppColor::white);
    saveButton_->setText(saving ? QStringLiteral("بيحفظ...") : QStringLiteral("احفظ"));
    saveButton_->setIcon(glyphIcon(saving ? Glyph::schedule : Glyph::save, IconSize::l, fg));
    setButtonLook(saveButton_, ButtonVariant::floatingSave(saving));
    placeSaveButton();
}

void CustomerEditForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeSaveButton();
}

// Keeps the button 20 pixels from the bottom and from the left edge in right-to-left, the right
// edge otherwise. In a left-to-right form 400 wide, a button 120 wide goes to x = 400 - 120 - 20 =
// 260.
void CustomerEditForm::placeSaveButton() {
    // Comes first, since both coordinates below use the button's new size.
    saveButton_->adjustSize();
    const int x = layoutDirection() == Qt::RightToLeft ? 20 : width() - saveButton_->width() - 20;
    saveButton_->move(x, height() - saveButton_->height() - 20);
    saveButton_->raise();
}

QCoro::Task<void> CustomerEditForm::save() {
    // A name of spaces alone is refused too. This returns before the write action exists, so the
    // button never turns busy.
    if (name_->text().trimmed().isEmpty()) {
        showFormMessage(this, QStringLiteral("لازم تكتب اسم العميل"), true);
        co_return;
    }
    WriteAction action;
    action.scope = &scope_;
    action.view = this;
    // The action gets pointers to the form's own members, so isSaving() reads the same flag.
    action.busy = &saving_;
    action.committed = &saved_;
    action.showBusy = [this](bool on) { setSaving(on); };
    // The form is opened only with the right; it is asked again at the press, since the
    // manager may have taken it away while the form was open.
    action.rights = {
        {Permission::manageCustomers, QStringLiteral("إدارة العملاء مش من صلاحياتك.")}};
    action.errorPrefix = QStringLiteral("مقدرناش نحفظ: ");
    action.successText = QStringLiteral("البيانات اتحفظت");
    auto writing = runWriteAction(
        std::move(action),
        [this] {
            // Filled by position, in the order of CustomerEditFields: swapping two entries would
            // compile and save one text under the other's name. The texts are read when the action
            // calls this, not when it is set up.
            const CustomerEditFields fields{
                name_->text(),       phone1_->text(),        phone2_->text(),
                nationalId_->text(), address_->text(),       job_->text(),
                notes_->text(),      guarantorName_->text(), guarantorPhone_->text()};
            return saveCustomerEdit(scope_.database(), customer_, fields);
        },
        [this] {
            // Without a navigator above the form the page simply stays open.
            if (Navigator* nav = Navigator::of(this)) nav->pop();
        });
    co_await std::move(writing);
}
