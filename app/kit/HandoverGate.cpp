#include "kit/HandoverGate.h"

#include <QCoroFuture>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include "backup/DamagedFile.h"
#include "backup/HandoverRole.h"
#include "home/FileDamageCheck.h"
#include "kit/Dialogs.h"
#include "kit/Icons.h"
#include "kit/ModalRoute.h"
#include "kit/RouteOpeners.h"
#include "kit/SharedViews.h"
#include "kit/SnackBar.h"
#include "kit/Theme.h"
#include "kit/WidgetLooks.h"
#include "shell/AppScope.h"
#include "shell/FriendlyError.h"
#include "shell/Providers.h"

namespace {

// The damaged-file question: true to go on writing in the file, false to restore a backup,
// none when dismissed.
QCoro::Task<std::optional<bool>> askAboutDamagedFile(QWidget* context) {
    auto* body = new DialogBody(damagedFileQuestionTitle());
    body->setObjectName(QStringLiteral("damagedFileDialog"));
    body->content()->addWidget(
        new IconLabel(Glyph::warning, 44, QColor::fromRgb(AppColor::errorRed), body), 0,
        Qt::AlignCenter);
    auto* text = new QLabel(damagedFileQuestionText(), body);
    text->setObjectName(QStringLiteral("damagedFileDialogText"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    styleText(text, TextToken::dialogText, QColor::fromRgb(AppColor::darkNavy));
    body->content()->addWidget(text);
    QPointer<QWidget> guarded(body);
    QPushButton* goOn = body->addTextButton(damagedFileGoOnButton(), [guarded] {
        if (guarded) popWithTrue(guarded);
    });
    goOn->setObjectName(QStringLiteral("damagedFileGoOn"));
    QPushButton* restore = body->addFilledButton(damagedFileRestoreButton(), [guarded] {
        if (guarded) popWithFalse(guarded);
    });
    restore->setObjectName(QStringLiteral("damagedFileRestore"));
    co_return co_await showAppDialog<bool>(context, body);
}

// Raised each time the question closes, so the writes waiting behind it go on.
StateProvider<int>& questionRounds() {
    static auto* rounds = new StateProvider<int>(0);
    return *rounds;
}

bool& questionOpen() {
    static bool open = false;
    return open;
}

}  // namespace

QCoro::Task<bool> passDamagedFileGate(QWidget* context, AppScope* scope, bool fromScratch) {
    QPointer<QWidget> guard(context);
    {
        // A write pressed while the start-up check still reads the file waits for its answer.
        auto checked = liveFileCheckEnded();
        co_await std::move(checked);
    }
    if (liveFileCheckFailure()) {
        // The check could not read the file (a lock held past its wait): it has not answered,
        // so it is asked again, and the write waits for that answer.
        QPointer<AppScope> guardedScope(scope);
        if (guardedScope) {
            FutureProvider<bool>& check = fileDamageProvider(*guardedScope);
            if (liveFileCheckEnded().isFinished()) check.refresh();
            auto again = liveFileCheckEnded();
            co_await std::move(again);
        }
        if (const std::exception_ptr failure = liveFileCheckFailure()) {
            // Still no answer: nothing is written, and the user is told why.
            if (guard) showErrorSnack(guard, friendlyError(failure));
            co_return false;
        }
    }
    if (!damagedFileQuestionPending()) co_return true;
    if (!guard) co_return false;
    if (questionOpen()) {
        // One question for all: this write waits for its answer.
        co_await NextChange{&questionRounds()};
        co_return guard && !damagedFileQuestionPending();
    }
    questionOpen() = true;
    auto asking = askAboutDamagedFile(context);
    const std::optional<bool> answer = co_await std::move(asking);
    questionOpen() = false;
    if (answer && *answer) acceptWritingToDamagedFile();
    questionRounds().update([](int n) { return n + 1; });
    if (answer && !*answer) {
        QPointer<AppScope> guardedScope(scope);
        if (guard && guardedScope) {
            if (fromScratch)
                openRestore(*guardedScope, guard);
            else
                openBackup(*guardedScope, guard);
        }
    }
    co_return guard&& answer&&* answer;
}

QCoro::Task<bool> canWriteHere(QWidget* context, AppScope* scope) {
    {
        auto damaged = passDamagedFileGate(context, scope);
        if (!co_await std::move(damaged)) co_return false;
    }
    const auto cached = cachedHandoverRole();
    if (!cached) {
        // The start-up load has not finished yet: it runs now and this write goes ahead.
        loadHandoverRoleQuietly();
        co_return true;
    }
    if (*cached != HandoffRole::notHolder) co_return true;
    QPointer<QWidget> guard(context);
    if (!guard) co_return false;
    auto asking = confirmDialog(context, QStringLiteral("الشغل مع الجهاز التاني"),
                                QStringLiteral("آخر مرة اتشيكنا، الشغل كان متسلّم لجهاز تاني. اللي "
                                               "هتسجّله هنا هيضيع مع أول «استلام شغل» جاي.") +
                                    QStringLiteral("\n\n") +
                                    QStringLiteral("لو استلمت الشغل على الجهاز ده الأول من شاشة "
                                                   "النسخ الاحتياطي، هتسجّل من غير السؤال ده."),
                                QStringLiteral("إلغاء"), QStringLiteral("سجّل برضه"));
    const bool go = co_await std::move(asking);
    if (!guard) co_return false;
    co_return go;
}
