/*
 * Swaps one child view between the update page and the home. The update provider's change signal
 * and the page's dismissal both lead to rebuild, which picks the view from the notice, the seen
 * versions and dismissed_, and replaces it only when that choice flips.
 */
#include "shell/ui/MerchantShell.h"

#include <QTimer>
#include <QVBoxLayout>

#include "home/ui/UpdateNoticeScreen.h"
#include "shell/AppScope.h"
#include "shell/ui/MerchantHome.h"

MerchantShell::MerchantShell(AppScope& scope, QWidget* parent) : QWidget(parent), scope_(scope) {
    setObjectName(QStringLiteral("merchantShell"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&updateNoticeProvider(scope), &ProviderBase::changed, this, &MerchantShell::rebuild);
    rebuild();
}

void MerchantShell::rebuild() {
    std::optional<UpdateNotice> notice;
    if (!dismissed_) {
        if (const auto* value = updateNoticeProvider(scope_).currentValue()) notice = *value;
        if (notice && seenUpdateVersions(scope_).get().contains(notice->version)) notice.reset();
    }
    const bool wantNotice = notice.has_value();
    if (view_ && wantNotice == showingNotice_) return;  // the home is never rebuilt
    showingNotice_ = wantNotice;
    QWidget* old = view_;
    if (wantNotice) {
        view_ = new UpdateNoticeScreen(scope_, *notice, [this] {
            dismissed_ = true;
            // The swap waits for the next event loop turn, so this callback, which the update page
            // was given, returns before that page is hidden and scheduled for deletion.
            QTimer::singleShot(0, this, &MerchantShell::rebuild);
        });
        view_->setParent(this);
    } else {
        view_ = createMerchantHome(scope_, this);
    }
    layout()->addWidget(view_);
    view_->show();
    if (old) {
        old->hide();
        layout()->removeWidget(old);
        old->deleteLater();
    }
}
