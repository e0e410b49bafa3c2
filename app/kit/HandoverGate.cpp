#include "kit/HandoverGate.h"

#include <QPointer>
#include <QWidget>

#include "backup/HandoverRole.h"
#include "kit/Dialogs.h"

QCoro::Task<bool> passDamagedFileGate(QWidget*, AppScope*) {
    co_return true;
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
