/*
 * Builds the merchant's home once and moves its parts between a one-column and a two-column body
 * as the window's width crosses a limit. The constructor makes the app bar and the sections, which
 * then live as long as the screen; the bodies around them are thrown away and made anew. A resize
 * leads to a new arrangement only when the layout has to change, so ordinary resizing leaves the
 * sections alone. Buttons and shortcuts reach the scope through a guarded pointer, and what a
 * section shows comes from the section itself.
 */
#include "home/ui/HomeScreen.h"

#include <QResizeEvent>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include "home/ui/DamagedFileBanner.h"
#include "home/ui/GuidedTour.h"
#include "home/ui/HomeCards.h"
#include "kit/GradientAppBar.h"
#include "kit/Icons.h"
#include "kit/RouteOpeners.h"
#include "kit/SharedViews.h"
#include "kit/Theme.h"
#include "kit/WidgetLooks.h"
#include "lookup/ui/LookupConsent.h"
#include "sales/DueReminder.h"
#include "security/ui/ProfitLockGate.h"
#include "shell/AppScope.h"
#include "shell/ui/MerchantHome.h"

namespace {

// Wraps content in a frameless area that scrolls only vertically. The area takes ownership of
// content, so whatever still sits inside is deleted with it; arrange() relies on moving the
// sections out first.
QScrollArea* scrollingColumn(QWidget* content, QWidget* parent, const char* name) {
    auto* area = new QScrollArea(parent);
    area->setObjectName(QString::fromLatin1(name));
    // Resizable content fills the viewport when it is shorter, which gives the stretch at the end
    // of each column its room.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTransparentScrollArea(area);
    area->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    // Never squeezed below its natural height: the area scrolls instead.
    content->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    area->setWidget(content);
    return area;
}

// Made without a parent: the layout it is added to gives it one, and it goes with that body.
QWidget* gap(int height) {
    auto* w = new QWidget();
    w->setFixedHeight(height);
    return w;
}

}  // namespace

HomeScreen::HomeScreen(AppScope& scope, QWidget* parent) : QWidget(parent), scope_(&scope) {
    setObjectName(QStringLiteral("homeScreen"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);

    auto* eye = new PrivacyEyeButton(scope, this);
    QToolButton* settings = appBarIconButton(Glyph::settings, QStringLiteral("homeSettingsButton"),
                                             QStringLiteral("الحساب والإعدادات"));
    // findTourTarget() finds a widget by this property, so the text has to match the key the
    // lookup is given.
    settings->setProperty("tourKey", QStringLiteral("tour_settings"));
    QPointer<AppScope> guarded(&scope);
    connect(settings, &QToolButton::clicked, this, [this, guarded] {
        if (guarded) openSettings(*guarded, this);
    });
    auto* tail = new QWidget(this);
    tail->setFixedWidth(Size::accentStrip);
    column_->addWidget(
        buildGradientAppBar(QStringLiteral("بيلومار"), {eye, settings, tail}, true, this));

    banners_ = new QWidget(this);
    banners_->setObjectName(QStringLiteral("homeBanners"));
    auto* bannerColumn = new QVBoxLayout(banners_);
    bannerColumn->setContentsMargins(0, 0, 0, 0);
    bannerColumn->setSpacing(0);
    bannerColumn->addWidget(new DamagedFileBanner(scope, banners_));
    bannerColumn->addWidget(new LookupConsentAsker(scope, banners_));
    bannerColumn->addWidget(new TourLauncher(scope, banners_));
    bannerColumn->addWidget(new LookupBlockedBanner(scope, banners_));
    bannerColumn->addWidget(new NoBackupBanner(scope, banners_));
    bannerColumn->addWidget(new UpdateBanner(scope, banners_));

    income_ = new IncomeCard(scope, this);
    nearFinishing_ = new NearFinishingSection(scope, this);
    quickActions_ = new QuickActions(scope, this);
    dueToday_ = new DueTodayCard(scope, this);

    // Refresh on F5: every figure, list and banner loads again.
    auto* refresh = new QShortcut(QKeySequence::Refresh, this);
    // The scope may go before the screen does, hence the check at the time of the key press.
    connect(refresh, &QShortcut::activated, this, [guarded] {
        if (guarded) bumpDataRevision(*guarded);
    });

    // The sections and column_ must exist by now. The screen's final width isn't known yet, so it
    // starts narrow; a first resize to 1200 switches it to wide, one to 800 changes nothing.
    arrange(false);

    // Once per run, when the first home is built: the reminder of tomorrow's installments.
    static bool reminderAsked = false;
    if (!reminderAsked) {
        reminderAsked = true;
        startDueReminderCheck(scope.database());
    }
}

void HomeScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool wide = event->size().width() >= wideFrom;
    // The limit itself counts as wide: 899 gives one column, 900 gives two. Without the comparison
    // every pixel of a drag would rebuild the sections.
    if (wide != wide_ || !arranged_) arrange(wide);
}

// Moves the same five sections into a new body, in a fixed order: rescue them from the old body,
// drop it, build the new one, then bring the sections up again.
void HomeScreen::arrange(bool wide) {
    wide_ = wide;
    arranged_ = true;
    // Take the sections out of the old arrangement before it goes.
    for (QWidget* section : {banners_, income_, nearFinishing_, quickActions_, dueToday_})
        section->setParent(this);
    if (body_) {
        column_->removeWidget(body_);
        // Deleted later because this can run inside a resize event. Any section still under the
        // old body would be deleted with it. On the first call there is no old body.
        body_->deleteLater();
    }

    auto* body = new QWidget(this);
    body->setObjectName(wide ? QStringLiteral("homeWideBody") : QStringLiteral("homeNarrowBody"));
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    if (wide)
        arrangeWide(bodyLayout);
    else
        arrangeNarrow(body, bodyLayout);
    body_ = body;
    // The stretch gives the body all the height below the app bar.
    column_->addWidget(body_, 1);
    for (QWidget* section : {banners_, income_, nearFinishing_, quickActions_, dueToday_}) {
        // Changing a widget's parent hides it, so each part must be brought back. The cards
        // rebuild and settle for themselves what they show; banners_ is a plain widget, fails the
        // cast and is simply shown.
        if (auto* s = dynamic_cast<HomeSection*>(section))
            s->rebuild();
        else
            section->show();
    }
}

// Two areas that scroll apart from each other: the side column keeps a fixed width and the
// due-today card takes the rest.
void HomeScreen::arrangeWide(QVBoxLayout* bodyLayout) {
    auto* row = new QWidget();
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(Space::l, Space::l, Space::l, Space::l);
    rowLayout->setSpacing(Space::m);
    auto* side = new QWidget();
    auto* sideColumn = new QVBoxLayout(side);
    sideColumn->setContentsMargins(0, 0, 0, 0);
    sideColumn->setSpacing(0);
    for (QWidget* section : {banners_, income_, nearFinishing_, quickActions_})
        sideColumn->addWidget(section);
    sideColumn->addStretch(1);
    QScrollArea* sideArea = scrollingColumn(side, row, "homeSideColumn");
    sideArea->setFixedWidth(Size::homeSideColumn);
    rowLayout->addWidget(sideArea);
    auto* dueHolder = new QWidget();
    auto* dueColumn = new QVBoxLayout(dueHolder);
    dueColumn->setContentsMargins(0, 0, 0, 0);
    dueColumn->addWidget(dueToday_);
    dueColumn->addStretch(1);
    rowLayout->addWidget(scrollingColumn(dueHolder, row, "homeDueColumn"), 1);
    // At most 1280 wide, centred.
    row->setMaximumWidth(Size::homeMaxWidth);
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* centre = new QHBoxLayout();
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addStretch(1);
    // The weight of 1000 against 1 and 1 gives the row nearly all the width until its maximum
    // stops it. In 1600 the row stays at 1280 and the margins share the other 320, about 160 each.
    centre->addWidget(row, 1000);
    centre->addStretch(1);
    bodyLayout->addLayout(centre, 1);
}

// Everything scrolls together here, with the due-today card last and the list's width limited by
// PageBody.
void HomeScreen::arrangeNarrow(QWidget* body, QVBoxLayout* bodyLayout) {
    auto* list = new QWidget();
    auto* listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(Space::l, Space::l, Space::l, Space::l);
    listColumn->setSpacing(0);
    for (QWidget* section : {banners_, income_, nearFinishing_, quickActions_})
        listColumn->addWidget(section);
    listColumn->addWidget(gap(20));
    listColumn->addWidget(dueToday_);
    listColumn->addWidget(gap(20));
    listColumn->addStretch(1);
    bodyLayout->addWidget(
        scrollingColumn(new PageBody(list, Size::columnMaxWidth), body, "homeScroll"));
}

// Callers get a plain QWidget and need not know HomeScreen; with a null parent, deleting it is up
// to them.
QWidget* createMerchantHome(AppScope& scope, QWidget* parent) {
    return new HomeScreen(scope, parent);
}
