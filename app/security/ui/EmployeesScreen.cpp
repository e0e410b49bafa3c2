#include "security/ui/EmployeesScreen.h"

#include "backup/FriendlyError.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "kit/Dialogs.h"
#include "kit/FlowLayout.h"
#include "kit/GradientAppBar.h"
#include "kit/Icons.h"
#include "kit/Navigator.h"
#include "kit/SharedControls.h"
#include "kit/SharedViews.h"
#include "kit/SnackBar.h"
#include "kit/Theme.h"
#include "security/CurrentUser.h"
#include "security/Permissions.h"
#include "security/PinHash.h"
#include "security/Users.h"
#include "security/ui/AccountCard.h"
#include "security/ui/EmployeeEditor.h"
#include "shell/AppScope.h"
#include "shell/DateText.h"

namespace {

QColor rgb(QRgb c) {
    return QColor::fromRgb(c);
}

QLabel* badge(char16_t glyph, QRgb fg, QRgb bg, QWidget* parent) {
    auto* b = new QLabel(parent);
    b->setFixedSize(48, 48);
    b->setAlignment(Qt::AlignCenter);
    b->setPixmap(glyphPixmap(glyph, 26, rgb(fg)));
    b->setStyleSheet(QStringLiteral("background: %1; border-radius: 24px;").arg(rgb(bg).name()));
    return b;
}

QLabel* text(const QString& t, double size, int weight, QRgb color, QWidget* parent) {
    auto* l = new QLabel(t, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    styleText(l, size, weight, rgb(color));
    return l;
}

QWidget* pill(Permission p, QWidget* parent) {
    const bool sensitive = isSensitivePermission(p);
    auto* l = new QLabel(permissionLabel(p), parent);
    l->setObjectName(QStringLiteral("permissionPill"));
    styleText(l, 14, 700, rgb(sensitive ? AppColor::warningAmber : AppColor::darkNavy));
    l->setStyleSheet(
        l->styleSheet() +
        QStringLiteral("background: %1; border-radius: 10px; "
                       "padding: 4px 10px;")
            .arg(rgb(sensitive ? AppColor::paleAmber : AppColor::softBlueGrey).name()));
    return l;
}

}  // namespace

QString managerPinFirstTitle() {
    return QStringLiteral("حط رقم سري لحسابك الأول");
}

EmployeesScreen::EmployeesScreen(AppScope& scope, QWidget* parent)
    : QWidget(parent), scope_(scope) {
    setObjectName(QStringLiteral("employeesScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(buildGradientAppBar(QStringLiteral("الموظفين والصلاحيات")));
    auto* holder = new QWidget(this);
    bodyLayout_ = new QVBoxLayout(holder);
    bodyLayout_->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(holder, 1);
    connect(&employeesProvider(scope), &ProviderBase::changed, this, [this] { refresh(); });
    connect(&currentUserProvider(scope), &ProviderBase::changed, this, [this] { refresh(); });
    refresh();
}

void EmployeesScreen::refresh() {
    // Asked first: the first ask starts the load, which announces a change and so runs this
    // again before anything here is built.
    const AsyncValue<std::vector<AppUser>>& state = employeesProvider(scope_).state();
    if (content_) {
        content_->hide();
        content_->deleteLater();
        content_ = nullptr;
    }
    if (fab_) {
        fab_->hide();
        fab_->deleteLater();
        fab_ = nullptr;
    }
    const AppUser* me = currentUserProvider(scope_).user();
    if (!me || me->role != UserRole::manager) {
        content_ =
            new EmptyState(Glyph::lock, QStringLiteral("مش من صلاحياتك"),
                           QStringLiteral("الموظفين والصلاحيات بيتظبطوا من حساب صاحب المحل."));
        content_->setObjectName(QStringLiteral("employeesBlocked"));
        bodyLayout_->addWidget(content_);
        content_->show();
        return;
    }
    // The floating button over the list, at the reading end's bottom corner.
    auto* fab =
        new QPushButton(glyphIcon(0xe7fe, 22, Qt::white), QStringLiteral("موظف جديد"), this);
    fab->setObjectName(QStringLiteral("newEmployeeButton"));
    fab->setMinimumHeight(56);
    fab->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: "
                                      "18px; padding: 0 22px; font-weight: 800; }")
                           .arg(rgb(AppColor::darkNavy).name()));
    connect(fab, &QPushButton::clicked, this, [this] { addEmployee(); });
    fab_ = fab;

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("employeesList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget;
    auto* col = new QVBoxLayout(list);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(12);
    if (state.hasError()) {
        auto* box = errorInfoBox(errorTextForm(state.error()));
        box->setObjectName(QStringLiteral("employeesError"));
        col->addWidget(box);
    } else if (!state.hasValue()) {
        auto* bar = new QProgressBar;
        bar->setObjectName(QStringLiteral("employeesLoading"));
        bar->setRange(0, 0);
        bar->setMaximumWidth(160);
        col->addWidget(bar, 0, Qt::AlignCenter);
    } else {
        const std::vector<AppUser>& rows = *state.valueOrNull();
        for (const AppUser& row : rows) {
            if (row.role != UserRole::manager) continue;
            auto* body = new QWidget;
            auto* h = new QHBoxLayout(body);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(12);
            h->addWidget(badge(Glyph::adminPanel, AppColor::white, AppColor::darkNavy, body));
            auto* texts = new QVBoxLayout;
            texts->addWidget(text(row.name, 19, 800, AppColor::darkNavy, body));
            texts->addWidget(
                text(QStringLiteral("مدير — عنده كل الصلاحيات"), 15, 400, AppColor::muted, body));
            h->addLayout(texts, 1);
            auto* card = new SectionCard(SectionCard::Options{}, body);
            card->setObjectName(QStringLiteral("managerCard"));
            col->addWidget(card);
        }
        int index = 0;
        for (const AppUser& row : rows) {
            if (row.role != UserRole::employee) continue;
            const PermissionSet set(row.permissions);
            auto* body = new QWidget;
            auto* v = new QVBoxLayout(body);
            v->setContentsMargins(0, 0, 0, 0);
            v->setSpacing(10);
            auto* h = new QHBoxLayout;
            h->setSpacing(12);
            h->addWidget(
                row.active ? badge(Glyph::person, AppColor::darkNavy, AppColor::softBlueGrey, body)
                           : badge(Glyph::person, AppColor::softMuted, 0xffedf0f5, body));
            auto* texts = new QVBoxLayout;
            texts->setSpacing(2);
            auto* name = text(row.name, 19, 800, AppColor::darkNavy, body);
            name->setObjectName(QStringLiteral("employeeName"));
            texts->addWidget(name);
            QLabel* status =
                row.active ? text(QString::number(permissionCount(set)) + QStringLiteral(" صلاحية"),
                                  15, 400, AppColor::softMuted, body)
                           : text(QStringLiteral("موقوف — مش هيقدر يدخل"), 15, 700,
                                  AppColor::errorRed, body);
            status->setObjectName(QStringLiteral("employeeStatus"));
            texts->addWidget(status);
            if (row.lastLoginAt) {
                auto* last = text(QStringLiteral("آخر دخول ") + relativeDayText(*row.lastLoginAt),
                                  14, 400, AppColor::hint, body);
                last->setObjectName(QStringLiteral("employeeLastLogin"));
                texts->addWidget(last);
            }
            h->addLayout(texts, 1);
            v->addLayout(h);
            if (permissionCount(set) == 0) {
                auto* warn = new InfoBox(QStringLiteral("مفيش أي صلاحية — مش هيقدر يعمل حاجة."),
                                         Glyph::warning, rgb(AppColor::warningAmber),
                                         rgb(AppColor::paleAmber), body);
                warn->setObjectName(QStringLiteral("noPermissionWarning"));
                v->addWidget(warn);
            } else {
                auto* pills = new QWidget(body);
                auto* flow = new FlowLayout(pills, 6, 6);
                for (Permission p : heldPermissions(set)) flow->addWidget(pill(p, pills));
                v->addWidget(pills);
            }
            auto* actions = new QHBoxLayout;
            actions->setSpacing(8);
            auto addAction = [&](const char* name, const QString& label, QRgb color,
                                 std::function<void()> onTap) {
                auto* b = new QPushButton(label, body);
                b->setObjectName(QString::fromLatin1(name));
                b->setFlat(true);
                b->setStyleSheet(
                    QStringLiteral(
                        "QPushButton { background: transparent; border: none; color: %1; "
                        "font-weight: 700; }")
                        .arg(rgb(color).name()));
                connect(b, &QPushButton::clicked, this, std::move(onTap));
                actions->addWidget(b);
            };
            AppScope* scope = &scope_;
            addAction("editPermissionsButton", QStringLiteral("الصلاحيات"), AppColor::darkNavy,
                      [this, scope, row] {
                          if (Navigator* nav = Navigator::of(this))
                              nav->push(new EmployeeEditor(*scope, row));
                      });
            addAction("resetPinButton", QStringLiteral("صفّر الرقم"), AppColor::darkNavy,
                      [this, row] { resetPin(row); });
            addAction("toggleActiveButton",
                      row.active ? QStringLiteral("أوقفه") : QStringLiteral("رجّعه"),
                      AppColor::darkNavy, [this, row] { toggleActive(row); });
            addAction("deleteEmployeeButton", QStringLiteral("امسحه"), AppColor::errorRed,
                      [this, row] { confirmDeleteEmployee(row); });
            v->addLayout(actions);
            auto* card = new SectionCard(SectionCard::Options{}, body);
            card->setObjectName(QStringLiteral("employeeCard"));
            card->setProperty("employeeId", qint64(row.id));
            col->addWidget(new FadeInItem(index++, card));
        }
        if (index == 0) {
            auto* empty = new EmptyState(
                Glyph::person, QStringLiteral("مفيش موظفين لسه"),
                QStringLiteral("لما تضيف موظف، هتحدد بالظبط هو يقدر يعمل إيه ويشوف إيه — والأرباح "
                               "مقفولة عليه افتراضيًا."));
            empty->setObjectName(QStringLiteral("noEmployees"));
            col->addWidget(empty);
        }
    }
    col->addSpacing(96);  // room under the floating button
    col->addStretch(1);
    scroll->setWidget(new PageBody(list, 760));
    content_ = scroll;
    bodyLayout_->addWidget(scroll);
    scroll->show();
    fab->adjustSize();
    fab->raise();
    fab->show();
    auto place = [this] {
        if (!fab_) return;
        fab_->adjustSize();
        const int x = layoutDirection() == Qt::RightToLeft ? 20 : width() - fab_->width() - 20;
        fab_->move(x, height() - fab_->height() - 20);
        fab_->raise();
    };
    place();
    QMetaObject::invokeMethod(this, place, Qt::QueuedConnection);
}

QCoro::Task<void> EmployeesScreen::addEmployee() {
    QPointer<EmployeesScreen> self(this);
    QPointer<AppScope> scope(&scope_);
    const AppUser* me = currentUserProvider(scope_).user();
    if (!me || me->role != UserRole::manager) co_return;
    if (!hasPin(*me)) {
        // Adding an employee needs the manager's own PIN first.
        const bool yes =
            co_await confirmDialog(this, managerPinFirstTitle(), UserTexts::managerNeedsPin(),
                                   QStringLiteral("لأ"), QStringLiteral("حط رقم سري"));
        if (!yes || !self || !scope) co_return;
        const bool set = co_await enableLockConfirmed(*scope, self);
        if (!set || !self || !scope) co_return;
    }
    Navigator* nav = Navigator::of(self);
    if (!nav) co_return;
    // Nothing follows the editor: the list reloads after its save by the data revision.
    nav->push(new EmployeeEditor(*scope, std::nullopt));
}

QCoro::Task<void> EmployeesScreen::resetPin(AppUser row) {
    QPointer<EmployeesScreen> self(this);
    QPointer<AppScope> scope(&scope_);
    const std::optional<QString> pin = co_await askEmployeePin(this);
    if (!pin || !scope) co_return;
    try {
        co_await resetEmployeePin(*scope, currentUserProvider(*scope).value(), row, *pin);
        if (self)
            showSuccessSnack(
                self, QStringLiteral("رقم ") + row.name + QStringLiteral(" اتغيّر — قوله عليه."));
    } catch (...) {
        const QString t = errorTextForm(std::current_exception());
        if (self) showErrorSnack(self, t);
    }
}

QCoro::Task<void> EmployeesScreen::toggleActive(AppUser row) {
    QPointer<EmployeesScreen> self(this);
    try {
        co_await toggleEmployeeActive(scope_, currentUserProvider(scope_).value(), row);
    } catch (...) {
        const QString t = errorTextForm(std::current_exception());
        if (self) showErrorSnack(self, t);
    }
}

QCoro::Task<void> EmployeesScreen::confirmDeleteEmployee(AppUser row) {
    QPointer<EmployeesScreen> self(this);
    QPointer<AppScope> scope(&scope_);
    auto* body = new DialogBody(QStringLiteral("تمسح ") + row.name + QStringLiteral("؟"));
    body->setObjectName(QStringLiteral("deleteEmployeeDialog"));
    body->content()->insertWidget(
        0, new IconLabel(Glyph::deleteForever, 56, rgb(AppColor::errorRed)), 0, Qt::AlignHCenter);
    body->addMessage(
        QStringLiteral("مش هيقدر يدخل البرنامج تاني. الدفعات اللي سجّلها بتفضل زي ما هي."));
    body->addTextButton(QStringLiteral("لأ"), [body] { popWithFalse(body); });
    QPushButton* yes =
        body->addFilledButton(QStringLiteral("امسحه"), [body] { popWithTrue(body); });
    yes->setObjectName(QStringLiteral("confirmDeleteButton"));
    yes->setStyleSheet(
        QStringLiteral("background: %1; color: white;").arg(rgb(AppColor::errorRed).name()));
    const std::optional<bool> answer = co_await showAppDialog<bool>(this, body);
    if (!answer.value_or(false) || !scope) co_return;
    try {
        co_await deleteEmployee(*scope, currentUserProvider(*scope).value(), row.id);
    } catch (...) {
        const QString t = errorTextForm(std::current_exception());
        if (self) showErrorSnack(self, t);
    }
}
