#include "engine/ui/AuditLogScreen.h"

#include <QCoroFuture>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "backup/FriendlyError.h"
#include "backup/ui/HandoverGate.h"
#include "data/AppDatabase.h"
#include "engine/UndoAudit.h"
#include "kit/Actions.h"
#include "kit/Dialogs.h"
#include "kit/GradientAppBar.h"
#include "kit/Icons.h"
#include "kit/ProviderView.h"
#include "kit/SharedViews.h"
#include "kit/SnackBar.h"
#include "kit/Theme.h"
#include "security/CurrentUser.h"
#include "security/Permissions.h"
#include "shell/AppScope.h"
#include "shell/DataChanged.h"

AuditEntryLook auditEntryLook(const QString& a) {
    using namespace AppColor;
    if (a.startsWith(QLatin1String("undo_")))
        return {Glyph::undo, auditLoss, auditLossCircle, true};
    if (a == QLatin1String("payment")) return {Glyph::payments, auditGain, auditGainCircle};
    if (a == QLatin1String("delete_contract"))
        return {Glyph::deleteForever, auditLoss, auditLossCircle};
    if (a == QLatin1String("restore_contract") || a == QLatin1String("restore_customer"))
        return {Glyph::restore, auditGain, auditGainCircle};
    if (a == QLatin1String("delete_customer"))
        return {Glyph::personRemove, auditLoss, auditLossCircle};
    if (a == QLatin1String("settle")) return {Glyph::handshake, auditEdit, auditEditCircle};
    if (a == QLatin1String("repossess"))
        return {Glyph::assignmentReturn, auditLoss, auditLossCircle};
    if (a == QLatin1String("reschedule")) return {Glyph::eventRepeat, auditDates, auditDatesCircle};
    if (a == QLatin1String("write_off")) return {Glyph::moneyOff, auditLoss, auditLossCircle};
    if (a == QLatin1String("sale_date") || a == QLatin1String("due_day"))
        return {Glyph::event, auditDates, auditDatesCircle};
    if (a == QLatin1String("edit_item")) return {Glyph::edit, auditEdit, auditEditCircle};
    if (a == QLatin1String("edit_terms")) return {Glyph::tune, auditEdit, auditEditCircle};
    if (a == QLatin1String("contract")) return {Glyph::description, auditEdit, auditEditCircle};
    return {Glyph::history, auditOther, auditOtherCircle};
}

QCoro::Task<bool> undoWriteGate(QWidget* context) {
    co_return co_await canWriteHere(context);
}

// The list of the screen: a provider-backed view of the log that reads the screen's busy entry.
class OperationsLogList : public ProviderView {
  public:
    OperationsLogList(AppScope& scope, OperationsLogScreen& screen, QWidget* parent)
        : ProviderView(parent), scope_(&scope), screen_(screen) {
        watch(&operationsLogProvider(scope));
        watch(&currentUserProvider(scope));
        rebuild();
    }

  protected:
    ViewState state() override {
        const auto& entries = operationsLogProvider(*scope_).state();
        const ViewState now = stateKeepingData(entries);
        if (now.slot == ViewState::Slot::data && entries.value()->empty())
            return ViewState::empty();
        return now;
    }

    void buildLoading(QVBoxLayout* column) override {
        QWidget* busy = makeSpinner(this);
        busy->setObjectName(QStringLiteral("operationsLogLoading"));
        column->addWidget(busy, 1, Qt::AlignCenter);
    }

    void buildError(QVBoxLayout* column, const std::exception_ptr& failure) override {
        QWidget* box = buildFriendlyErrorBox(failure, this);
        box->setObjectName(QStringLiteral("operationsLogError"));
        column->addWidget(box);
        column->addStretch(1);
    }

    void buildEmpty(QVBoxLayout* column) override {
        auto* empty =
            new EmptyState(Glyph::inbox, QStringLiteral("السجل فاضي لسه"),
                           QStringLiteral("كل عملية من دلوقتي هتتسجل هنا: مين عملها وإمتى."));
        empty->setObjectName(QStringLiteral("operationsLogEmpty"));
        column->addWidget(empty, 1);
    }

    void buildData(QVBoxLayout* column) override {
        const std::vector<AuditLogData>& entries = *operationsLogProvider(*scope_).state().value();
        const QSet<std::int64_t> undone = undoneEntryIds(entries);
        const bool mayUndo = hasPermission(*scope_, Permission::editContracts);
        bool first = true;
        for (const AuditLogData& e : entries) {
            if (!first) {
                auto* line = new QFrame();
                line->setFixedHeight(1);
                line->setStyleSheet(QStringLiteral("background: %1;")
                                        .arg(QColor::fromRgb(AppColor::border).name()));
                column->addWidget(line);
            }
            first = false;
            column->addWidget(buildRow(e, undone, mayUndo));
        }
        column->addStretch(1);
    }

  private:
    QWidget* buildRow(const AuditLogData& entry, const QSet<std::int64_t>& undone, bool mayUndo);

    QPointer<AppScope> scope_;
    OperationsLogScreen& screen_;
};

OperationsLogScreen::OperationsLogScreen(AppScope& scope, QWidget* parent)
    : QWidget(parent), scope_(&scope) {
    setObjectName(QStringLiteral("operationsLogScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildGradientAppBar(QStringLiteral("سجل العمليات"), {}, false, this));
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("operationsLogScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    list_ = new OperationsLogList(scope, *this, scroll);
    auto* page = new PageBody(list_, 760, scroll);
    // Never squeezed below its natural height: the list scrolls instead.
    page->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    scroll->setWidget(page);
    column->addWidget(scroll, 1);
}

void OperationsLogScreen::setBusy(std::optional<std::int64_t> entryId) {
    busy_ = entryId;
    list_->rebuild();
}

QWidget* OperationsLogList::buildRow(const AuditLogData& e, const QSet<std::int64_t>& undone,
                                     bool mayUndo) {
    auto* row = new QWidget();
    row->setObjectName(QStringLiteral("auditRow"));
    row->setProperty("entryId", static_cast<qlonglong>(e.id));
    row->setProperty("action", e.action);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->setSpacing(12);
    const AuditEntryLook look = auditEntryLook(e.action);
    auto* icon = new QLabel(row);
    icon->setObjectName(QStringLiteral("auditIcon"));
    icon->setFixedSize(40, 40);
    icon->setAlignment(Qt::AlignCenter);
    QPixmap glyph = glyphPixmap(look.glyph, 22, QColor::fromRgb(look.color));
    if (look.mirrored) glyph = glyph.transformed(QTransform().scale(-1, 1));
    icon->setPixmap(glyph);
    icon->setStyleSheet(QStringLiteral("background: %1; border-radius: 20px;")
                            .arg(QColor::fromRgb(look.circle).name()));
    layout->addWidget(icon, 0, Qt::AlignTop);

    const bool isUndone = undone.contains(e.id);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* title = new QLabel(e.details.isEmpty() ? e.action : e.details, row);
    title->setObjectName(QStringLiteral("auditTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    QFont titleFont = appFont(TextToken::itemTitle);
    titleFont.setStrikeOut(isUndone);
    title->setFont(titleFont);
    title->setStyleSheet(
        QStringLiteral("color: %1;").arg(QColor::fromRgb(AppColor::darkNavy).name()));
    texts->addWidget(title);
    auto* subtitle = new QLabel(auditEntrySubtitle(e), row);
    subtitle->setObjectName(QStringLiteral("auditSubtitle"));
    subtitle->setTextFormat(Qt::PlainText);
    subtitle->setWordWrap(true);
    styleText(subtitle, TextToken::caption, QColor::fromRgb(AppColor::muted));
    texts->addWidget(subtitle);
    layout->addLayout(texts, 1);

    if (isUndone) {
        auto* done = new QLabel(QStringLiteral("اتراجعت عنها"), row);
        done->setObjectName(QStringLiteral("auditUndone"));
        styleText(done, TextToken::captionStrong, QColor::fromRgb(AppColor::hint));
        layout->addWidget(done);
    } else if (mayUndo && canUndoEntry(e, undone)) {
        if (screen_.busyEntryId() == e.id) {
            auto* busy = new QLabel(QStringLiteral("…"), row);
            busy->setObjectName(QStringLiteral("auditBusy"));
            layout->addWidget(busy);
        } else {
            auto* button = new QPushButton(QStringLiteral("تراجع"), row);
            button->setObjectName(QStringLiteral("auditUndoButton"));
            button->setProperty("variant", QStringLiteral("text"));
            QPixmap undoIcon = glyphPixmap(Glyph::undo, 18, QColor::fromRgb(AppColor::errorRed));
            button->setIcon(QIcon(undoIcon.transformed(QTransform().scale(-1, 1))));
            button->setStyleSheet(
                QStringLiteral("QPushButton { color: %1; border: none; %2 }")
                    .arg(cssColor(AppColor::errorRed), cssFont(TextToken::strongTextButton)));
            button->setEnabled(!screen_.busyEntryId().has_value());
            connect(button, &QPushButton::clicked, this,
                    [this, e] { screen_.confirmAndUndoEntry(e); });
            layout->addWidget(button);
        }
    }
    return row;
}

namespace {

QCoro::Task<bool> askUndoConfirmation(QWidget* context, const AuditLogData& entry) {
    auto* body = new DialogBody(QStringLiteral("تتراجع عن العملية دي؟"));
    body->setObjectName(QStringLiteral("undoConfirmDialog"));
    auto* icon = new IconLabel(Glyph::undo, 44, QColor::fromRgb(AppColor::errorRed), body);
    icon->setPixmap(glyphPixmap(Glyph::undo, 44, QColor::fromRgb(AppColor::errorRed))
                        .transformed(QTransform().scale(-1, 1)));
    body->content()->addWidget(icon, 0, Qt::AlignCenter);
    auto* text = new QLabel(entry.details + QStringLiteral("\n\n") + undoEffectText(entry.action) +
                                QStringLiteral("\n\nالعملية دي بتتسجل في سجل العمليات باسمك."),
                            body);
    text->setObjectName(QStringLiteral("undoConfirmText"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    styleText(text, TextToken::dialogText, QColor::fromRgb(AppColor::darkNavy));
    body->content()->addWidget(text);
    QPointer<QWidget> guardedBody(body);
    body->addTextButton(QStringLiteral("لأ"), [guardedBody] {
        if (guardedBody) popWithFalse(guardedBody);
    });
    QPushButton* yes = body->addFilledButton(QStringLiteral("أيوة اتراجع"), [guardedBody] {
        if (guardedBody) popWithTrue(guardedBody);
    });
    yes->setObjectName(QStringLiteral("undoConfirmYes"));
    yes->setStyleSheet(QStringLiteral("background: %1; color: %2;")
                           .arg(cssColor(AppColor::errorRed), cssColor(AppColor::white)));
    const std::optional<bool> answer = co_await showAppDialog<bool>(context, body);
    co_return answer.value_or(false);
}

}  // namespace

QCoro::Task<> OperationsLogScreen::confirmAndUndoEntry(AuditLogData entry) {
    QPointer<OperationsLogScreen> self(this);
    if (busy_) co_return;
    const bool yes = co_await askUndoConfirmation(this, entry);
    if (!yes || !self || !scope_) co_return;
    const bool mayWrite = co_await undoWriteGate(this);
    if (!mayWrite || !self || !scope_) co_return;
    setBusy(entry.id);
    const AppUser* user = currentUserProvider(*scope_).user();
    const QString userName = user ? user->name : QString();
    std::function<void()> dataChanged = makeDataChangedCallback(*scope_);
    std::optional<QString> refusal;
    try {
        auto future = undoAuditEntry(scope_->database(), entry.id, userName);
        refusal = co_await future;
    } catch (...) {
        const QString text = friendlyError(std::current_exception());
        if (self) {
            self->setBusy(std::nullopt);
            showErrorSnack(self, text);
        }
        co_return;
    }
    if (!refusal) {
        dataChanged();
        if (!self) co_return;
        setBusy(std::nullopt);
        showSuccessSnack(this, QStringLiteral("اتراجعنا عن العملية — كل حاجة رجعت زي ما كانت"));
        co_return;
    }
    if (!self) co_return;
    setBusy(std::nullopt);
    showErrorSnack(this, *refusal);
}

QWidget* createOperationsLogScreen(AppScope& scope, QWidget* parent) {
    return new OperationsLogScreen(scope, parent);
}
