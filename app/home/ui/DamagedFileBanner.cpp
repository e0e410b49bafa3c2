/*
 * Shows a red warning on the home when the file check has found damage, and opens the backup
 * screen on a tap. The check's result is read from its provider and turned into a view state,
 * which decides whether buildData fills the banner. The same state is asked again on a tap.
 */
#include "home/ui/DamagedFileBanner.h"

#include <QMouseEvent>
#include <QVBoxLayout>

#include "backup/DamagedFile.h"
#include "home/FileDamageCheck.h"
#include "kit/Icons.h"
#include "kit/RouteOpeners.h"
#include "kit/SharedViews.h"
#include "kit/TextLabel.h"
#include "kit/Theme.h"
#include "shell/AppScope.h"

DamagedFileBanner::DamagedFileBanner(AppScope& scope, QWidget* parent)
    : ProviderView(parent), scope_(&scope) {
    setObjectName(QStringLiteral("damagedFileBanner"));
    watch(&fileDamageProvider(scope));
    rebuild();
}

QString DamagedFileBanner::text() {
    return QStringLiteral(
        "ملف البيانات فيه تلف، وممكن شوية بيانات تكون ضاعت أو اتلخبطت. اضغط هنا ورجّع آخر نسخة "
        "احتياطية.");
}

ViewState DamagedFileBanner::state() {
    // The scope is held weakly, so a banner that outlives it turns empty instead of reading a
    // provider that is gone.
    if (!scope_) return ViewState::empty();
    const AsyncValue<bool>& damaged = fileDamageProvider(*scope_).state();
    if (damaged.hasError()) return ViewState::error(damaged.error());
    if (!damaged.hasData()) return ViewState::loading();
    // Here the check has finished: true means damage and fills the banner, false leaves it empty.
    return *damaged.value() ? ViewState::data() : ViewState::empty();
}

void DamagedFileBanner::buildData(QVBoxLayout* column) {
    auto* box = notice(text(), NoticeKind::error, this, Glyph::warning);
    box->setObjectName(QStringLiteral("damagedFileText"));
    column->addWidget(box);
    // Where the copy of the file as found was kept (a path: shown as it is).
    if (const QString copy = keptCopySentence(); !copy.isEmpty()) {
        column->addSpacing(Space::xs);
        column->addWidget(makeLabel(copy, TextToken::caption, QColor::fromRgb(AppColor::errorRed),
                                    this, {.name = "damagedFileCopy"}));
    }
    column->addSpacing(Space::m);
    setCursor(Qt::PointingHandCursor);
}

void DamagedFileBanner::mouseReleaseEvent(QMouseEvent* event) {
    ProviderView::mouseReleaseEvent(event);
    // The widget can get a mouse release while it shows no warning, so the tap counts only in the
    // data state.
    if (scope_ && state().slot == ViewState::Slot::data) openBackup(*scope_, this);
}
