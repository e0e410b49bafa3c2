/*
 * Shows the manager the list of users and starts the operations on employees: add, edit, reset the
 * PIN, switch on or off, and delete. The list view watches both the employees and the signed-in
 * user, and after a rebuild it tells the screen whether the floating add button belongs there.
 * Card buttons call back into the screen, whose coroutines ask what they need and then run a write
 * action. The cards are not patched by hand after a write; they change when the watched providers
 * announce something new.
 */
#include "security/ui/EmployeesScreen.h"

#include "shell/FriendlyError.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "kit/Dialogs.h"
#include "kit/FlowLayout.h"
#include "kit/GradientAppBar.h"
#include "kit/Icons.h"
#include "kit/Navigator.h"
#include "kit/ProviderView.h"
#include "kit/SharedControls.h"
#include "kit/SharedViews.h"
#include "kit/SnackBar.h"
#include "kit/TextLabel.h"
#include "kit/Theme.h"
#include "kit/WidgetLooks.h"
#include "kit/WriteAction.h"
#include "security/CurrentUser.h"
#include "security/Permissions.h"
#include "security/PinHash.h"
#include "security/Users.h"
#include "security/ui/AccountCard.h"
#include "security/ui/EmployeeEditor.h"
#include "shell/AppScope.h"
#include "shell/DateText.h"
#include "shell/MoneyText.h"

namespace {

QLabel* badge(char16_t glyph, const QColor& fg, const QColor& bg, QWidget* parent) {
    return glyphBadge(glyph, IconSize::personBadge, IconSize::xxl, fg, bg,
                      IconSize::personBadge / 2, parent);
}

QWidget* pill(Permission p, QWidget* parent) {
    const bool sensitive = isSensitivePermission(p);
    QLabel* l = makeLabel(permissionLabel(p), TextToken::permissionPill,
                          QColor::fromRgb(sensitive ? AppColor::warningAmber : AppColor::darkNavy),
                          parent, {.name = "permissionPill", .wrap = false});
    setBoxLook(l, {.fill = rgb(sensitive ? AppColor::paleAmber : AppColor::softBlueGrey),
                   .radius = Radius::mNudge,
                   .padX = Space::mNudge,
                   .padY = Space::xs});
    return l;
}

// Nobody signed in counts as not a manager, so signing out closes the list and removes the add
// button just as a change of role does.
bool isSignedInManager(AppScope& scope) {
    const AppUser* me = currentUserProvider(scope).user();
    return me && me->role == UserRole::manager;
}

}  // namespace

// The body of the employees page: the closed message for anybody but a manager; for a manager
// the list of employeesProvider in a scrolling column (the spinner, the error box with the
// error's own text, or the cards).
class EmployeesListView : public ProviderView {
  public:
    // rebuild() is called here rather than left to the base constructor, because the overrides
    // below can be reached only once this class is being constructed and its references are set.
    EmployeesListView(EmployeesScreen& screen, AppScope& scope) : screen_(screen), scope_(scope) {
        watch(&employeesProvider(scope));
        watch(&currentUserProvider(scope));
        rebuild();
    }

  protected:
    ViewState state() override {
        // Asked first: the first ask starts the load, which announces a change and so rebuilds
        // the view again.
        const AsyncValue<std::vector<AppUser>>& rows = employeesProvider(scope_).state();
        // The role is decided before the rows are looked at, so anybody but a manager gets the
        // closed message even when the list is already loaded or has failed.
        if (!isSignedInManager(scope_)) return ViewState::empty();
        return stateKeepingData(rows);
    }

    // Anybody but a manager: the closed message.
    void buildEmpty(QVBoxLayout* column) override {
        auto* blocked =
            new EmptyState(Glyph::lock, QStringLiteral("مش من صلاحياتك"),
                           QStringLiteral("الموظفين والصلاحيات بيتظبطوا من حساب صاحب المحل."));
        blocked->setObjectName(QStringLiteral("employeesBlocked"));
        column->addWidget(blocked);
    }

    void buildLoading(QVBoxLayout* column) override {
        inList(column, [this](QVBoxLayout* list) {
            QWidget* spinner = makeSpinner(this);
            spinner->setObjectName(QStringLiteral("employeesLoading"));
            list->addWidget(spinner, 0, Qt::AlignCenter);
        });
    }

    void buildError(QVBoxLayout* column, const std::exception_ptr& failure) override {
        // Capturing failure by reference is fine because inList() runs the callback before it
        // returns and does not keep it.
        inList(column, [&failure](QVBoxLayout* list) {
            auto* box = errorInfoBox(friendlyError(failure));
            box->setObjectName(QStringLiteral("employeesError"));
            list->addWidget(box);
        });
    }

    void buildData(QVBoxLayout* column) override {
        inList(column, [this](QVBoxLayout* list) {
            // The dereference relies on this slot being built only when state() reported data; in
            // another state valueOrNull() may have nothing to point to.
            const std::vector<AppUser>& rows = *employeesProvider(scope_).state().valueOrNull();
            for (const AppUser& row : rows)
                if (row.role == UserRole::manager) list->addWidget(managerCard(row));
            // Counts employees only, and serves both as the fade-in position and as the test for
            // an empty list. With one manager and two employees the cards get 0 and 1 and index
            // ends at 2; with a manager alone it stays 0, so the empty message appears under the
            // manager's card.
            int index = 0;
            for (const AppUser& row : rows)
                if (row.role == UserRole::employee)
                    list->addWidget(new FadeInItem(index++, employeeCard(row)));
            if (index == 0) {
                auto* empty = new EmptyState(
                    Glyph::person, QStringLiteral("مفيش موظفين لسه"),
                    QStringLiteral("لما تضيف موظف، هتحدد بالظبط هو يقدر يعمل إيه ويشوف إيه — "
                                   "والأرباح مقفولة عليه افتراضيًا."));
                empty->setObjectName(QStringLiteral("noEmployees"));
                list->addWidget(empty);
            }
        });
    }

    // Tied to the rebuild so that the button follows the same role check as the list and cannot
    // outlast a sign-out.
    void afterRebuild() override { screen_.showNewEmployeeButton(isSignedInManager(scope_)); }

  private:
    // The scrolling list a slot is built in, with room under the floating button.
    template <class Fill>
    void inList(QVBoxLayout* column, Fill fill) {
        // The slot content goes in first and the stretch last, so a short list stays at the top
        // instead of spreading over the height.
        const ScrollingColumn list = buildScrollingColumn(Space::m, Size::columnMaxWidth, this);
        list.scroll->setObjectName(QStringLiteral("employeesList"));
        fill(list.column);
        keepRoomUnderFloatingButton(list, Space::underFloatingButton);
        list.column->addStretch(1);
        column->addWidget(list.scroll);
    }

    QWidget* managerCard(const AppUser& row) {
        auto* body = new QWidget;
        auto* h = new QHBoxLayout(body);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(Space::m);
        h->addWidget(badge(Glyph::adminPanel, QColor::fromRgb(AppColor::white),
                           QColor::fromRgb(AppColor::darkNavy), body));
        auto* texts = new QVBoxLayout;
        texts->addWidget(makeLabel(row.name, TextToken::personName, AppColor::darkNavy, body));
        texts->addWidget(makeLabel(QStringLiteral("مدير — عنده كل الصلاحيات"),
                                   TextToken::rowSubtitle, AppColor::muted, body));
        h->addLayout(texts, 1);
        auto* card = new SectionCard(SectionCard::Options{}, body);
        card->setObjectName(QStringLiteral("managerCard"));
        return card;
    }

    QWidget* employeeCard(const AppUser& row) {
        const PermissionSet set(row.permissions);
        auto* body = new QWidget;
        auto* v = new QVBoxLayout(body);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(Space::mNudge);
        v->addLayout(employeeHeader(row, set, body));
        // An employee without permissions gets a warning in place of an empty row of pills, since
        // such an account can sign in but do nothing.
        if (permissionCount(set) == 0) {
            InfoBox* warn = notice(QStringLiteral("مفيش أي صلاحية — مش هيقدر يعمل حاجة."),
                                   NoticeKind::warning, body);
            warn->setObjectName(QStringLiteral("noPermissionWarning"));
            v->addWidget(warn);
        } else {
            auto* pills = new QWidget(body);
            auto* flow = new FlowLayout(pills, Space::sNudge, Space::sNudge);
            for (Permission p : heldPermissions(set)) flow->addWidget(pill(p, pills));
            v->addWidget(pills);
        }
        v->addLayout(employeeActions(row, body));
        auto* card = new SectionCard(SectionCard::Options{}, body);
        card->setObjectName(QStringLiteral("employeeCard"));
        // The employee cards share one object name, so the id is what tells them apart.
        card->setProperty("employeeId", qint64(row.id));
        return card;
    }

    // The avatar, the name, the state line and the last sign-in.
    QHBoxLayout* employeeHeader(const AppUser& row, const PermissionSet& set, QWidget* body) {
        auto* h = new QHBoxLayout;
        h->setSpacing(Space::m);
        // A suspended employee keeps his card and buttons but gets a grey avatar, and the status
        // line below says he is suspended instead of giving the permission count.
        h->addWidget(row.active ? badge(Glyph::person, QColor::fromRgb(AppColor::darkNavy),
                                        QColor::fromRgb(AppColor::softBlueGrey), body)
                                : badge(Glyph::person, QColor::fromRgb(AppColor::softMuted),
                                        QColor::fromRgb(AppColor::paleGrey), body));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(Space::xxs);
        auto* name = makeLabel(row.name, TextToken::personName, AppColor::darkNavy, body);
        name->setObjectName(QStringLiteral("employeeName"));
        texts->addWidget(name);
        QLabel* status =
            row.active ? makeLabel(countText(permissionCount(set)) + QStringLiteral(" صلاحية"),
                                   TextToken::rowSubtitle, AppColor::softMuted, body)
                       : makeLabel(QStringLiteral("موقوف — مش هيقدر يدخل"), TextToken::rowWarning,
                                   AppColor::errorRed, body);
        status->setObjectName(QStringLiteral("employeeStatus"));
        texts->addWidget(status);
        // The line is left out when no sign-in is recorded, as for an employee who has never
        // entered.
        if (row.lastLoginAt) {
            auto* last = makeLabel(QStringLiteral("آخر دخول ") + relativeDayText(*row.lastLoginAt),
                                   TextToken::rowNote, AppColor::hint, body);
            last->setObjectName(QStringLiteral("employeeLastLogin"));
            texts->addWidget(last);
        }
        h->addLayout(texts, 1);
        return h;
    }

    QHBoxLayout* employeeActions(const AppUser& row, QWidget* body) {
        auto* actions = new QHBoxLayout;
        actions->setSpacing(Space::s);
        auto addAction = [&](const char* name, const QString& label, QRgb color,
                             std::function<void()> onTap) {
            QPushButton* b = flatTextButton(label, QColor::fromRgb(color), true, body);
            b->setObjectName(QString::fromLatin1(name));
            // The view is the connection's context, so a tap can no longer reach the callback once
            // the view is gone.
            connect(b, &QPushButton::clicked, this, std::move(onTap));
            actions->addWidget(b);
        };
        // The callbacks hold the screen and the scope, not the view, because the operations belong
        // to the screen. Each one also copies row: the reference points into the provider's list,
        // which a reload can replace while the card is still there.
        EmployeesScreen* screen = &screen_;
        AppScope* scope = &scope_;
        addAction("editPermissionsButton", QStringLiteral("الصلاحيات"), AppColor::darkNavy,
                  [screen, scope, row] {
                      if (Navigator* nav = Navigator::of(screen))
                          nav->push(new EmployeeEditor(*scope, row));
                  });
        // The returned task is dropped, yet a QCoro coroutine starts at once and runs on by
        // itself. It takes the row by value, so its copy survives even if the list is rebuilt and
        // this button deleted while the PIN sheet is open.
        addAction("resetPinButton", QStringLiteral("صفّر الرقم"), AppColor::darkNavy,
                  [screen, row] { screen->resetPin(row); });
        addAction("toggleActiveButton",
                  row.active ? QStringLiteral("أوقفه") : QStringLiteral("رجّعه"), AppColor::darkNavy,
                  [screen, row] { screen->toggleActive(row); });
        addAction("deleteEmployeeButton", QStringLiteral("امسحه"), AppColor::errorRed,
                  [screen, row] { screen->confirmDeleteEmployee(row); });
        return actions;
    }

    EmployeesScreen& screen_;
    AppScope& scope_;
};

EmployeesScreen::EmployeesScreen(AppScope& scope, QWidget* parent)
    : QWidget(parent), scope_(scope) {
    setObjectName(QStringLiteral("employeesScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(buildGradientAppBar(QStringLiteral("الموظفين والصلاحيات")));
    // The view gets the screen itself because its rebuilds call showNewEmployeeButton() and its
    // cards start the screen's operations.
    list_ = new EmployeesListView(*this, scope);
    outer->addWidget(list_, 1);
}

// Can be called repeatedly with the same value: an existing button is reused and a missing one is
// not removed twice.
void EmployeesScreen::showNewEmployeeButton(bool shown) {
    if (!shown) {
        if (fab_) {
            fab_->hide();
            // Detached at once so the screen no longer has it as a child, while deleteLater()
            // leaves the deletion to the event loop, in case the call comes from the button's own
            // click. Clearing fab_ lets a later call create a new button.
            fab_->setParent(nullptr);
            fab_->deleteLater();
            fab_ = nullptr;
        }
        return;
    }
    if (!fab_) {
        auto* fab = new QPushButton(
            glyphIcon(Glyph::personAdd, IconSize::l, QColor::fromRgb(AppColor::white)),
            QStringLiteral("موظف جديد"), this);
        fab->setObjectName(QStringLiteral("newEmployeeButton"));
        markFloatingButton(fab);
        fab->setMinimumHeight(ControlHeight::large);
        setButtonLook(fab, ButtonVariant::floatingAdd());
        connect(fab, &QPushButton::clicked, this, [this] { addEmployee(); });
        fab_ = fab;
    }
    fab_->adjustSize();
    fab_->raise();
    fab_->show();
    placeNewEmployeeButton();
    // Placed a second time from the event loop, because the screen may not have its final size yet
    // when the first rebuild asks for the button. If the button is removed in between,
    // placeNewEmployeeButton() finds fab_ null and returns.
    QMetaObject::invokeMethod(
        this, [this] { placeNewEmployeeButton(); }, Qt::QueuedConnection);
}

void EmployeesScreen::placeNewEmployeeButton() {
    if (!fab_) return;
    fab_->adjustSize();
    // move() takes plain coordinates that Qt does not mirror, so the side is chosen by hand. On a
    // 400 by 800 screen with a 150 by 48 button, left-to-right gives x = 400 - 150 - 20 = 230,
    // right-to-left gives x = 20, and y is 800 - 48 - 20 = 732 in both.
    const int x = layoutDirection() == Qt::RightToLeft ? 20 : width() - fab_->width() - 20;
    fab_->move(x, height() - fab_->height() - 20);
    fab_->raise();
}

namespace {

// "تمسح <name>؟" with the red "امسحه".
QCoro::Task<bool> confirmEmployeeDeletion(QWidget* context, QString name) {
    auto* body = new DialogBody(QStringLiteral("تمسح ") + name + QStringLiteral("؟"));
    body->setObjectName(QStringLiteral("deleteEmployeeDialog"));
    body->setHeaderIcon(new IconLabel(Glyph::deleteForever, IconSize::dangerMark,
                                      QColor::fromRgb(AppColor::errorRed)));
    body->addMessage(
        QStringLiteral("مش هيقدر يدخل البرنامج تاني. الدفعات اللي سجّلها بتفضل زي ما هي."));
    body->addTextButton(QStringLiteral("لأ"), [body] { popWithFalse(body); });
    QPushButton* yes =
        body->addFilledButton(QStringLiteral("امسحه"), [body] { popWithTrue(body); });
    yes->setObjectName(QStringLiteral("confirmDeleteButton"));
    setButtonLook(yes, ButtonVariant::danger());
    auto asking = showAppDialog<bool>(context, body);
    const std::optional<bool> answer = co_await std::move(asking);
    // A dialog closed without an answer returns no value and counts as "لأ", so only the red
    // button deletes.
    co_return answer.value_or(false);
}

}  // namespace

QCoro::Task<void> EmployeesScreen::addEmployee() {
    // Both pointers are checked after each wait below, since the page or the whole scope can go
    // away while a prompt is open.
    QPointer<EmployeesScreen> self(this);
    QPointer<AppScope> scope(&scope_);
    // me points into the provider's state, so it is used only before the first co_await; the user
    // may have changed after it.
    const AppUser* me = currentUserProvider(scope_).user();
    if (!me || me->role != UserRole::manager) co_return;
    if (!hasPin(*me)) {
        // Adding an employee needs the manager's own PIN first.
        const bool yes =
            co_await confirmDialog(this, managerPinFirstTitle(), UserTexts::managerNeedsPin(),
                                   QStringLiteral("لأ"), QStringLiteral("حط رقم سري"));
        if (!yes || !self || !scope) co_return;
        const bool set = co_await enableLockConfirmed(*scope, self);
        // Giving up on the lock also ends the adding, so the editor does not open for a manager
        // who still has no PIN.
        if (!set || !self || !scope) co_return;
    }
    Navigator* nav = Navigator::of(self);
    if (!nav) co_return;
    // Nothing follows the editor: the list reloads after its save by the data revision.
    nav->push(new EmployeeEditor(*scope, std::nullopt));
}

QCoro::Task<void> EmployeesScreen::resetPin(AppUser row) {
    QPointer<EmployeesScreen> self(this);
    const std::optional<QString> pin = co_await askEmployeePin(this);
    // this and scope_ are touched again only after self has proved the page alive; a dismissed
    // sheet ends here without a write.
    if (!pin || !self) co_return;
    WriteAction action = userWrite(scope_, this);
    action.successText = QStringLiteral("رقم ") + row.name + QStringLiteral(" اتغيّر — قوله عليه.");
    // The new PIN is copied into the operation. The signed-in user is read when the operation
    // runs, so the role is judged for whoever is signed in then, not for whoever opened the sheet.
    auto writing = runWriteAction(std::move(action), [this, row, newPin = *pin] {
        return resetEmployeePin(scope_, currentUserProvider(scope_).value(), row, newPin);
    });
    co_await std::move(writing);
}

QCoro::Task<void> EmployeesScreen::toggleActive(AppUser row) {
    // Runs without a question first, unlike the deletion, because the same button switches the
    // employee back on.
    auto writing = runWriteAction(userWrite(scope_, this), [this, row] {
        return toggleEmployeeActive(scope_, currentUserProvider(scope_).value(), row);
    });
    co_await std::move(writing);
}

QCoro::Task<void> EmployeesScreen::confirmDeleteEmployee(AppUser row) {
    WriteAction action = userWrite(scope_, this);
    // The question is part of the action, so a refusal stops it before the delete operation. The
    // name is copied because the dialog outlives this statement.
    action.confirm = [this, name = row.name] { return confirmEmployeeDeletion(this, name); };
    auto writing = runWriteAction(std::move(action), [this, id = row.id] {
        return deleteEmployee(scope_, currentUserProvider(scope_).value(), id);
    });
    co_await std::move(writing);
}
