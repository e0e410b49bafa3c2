/*
 * Draws the parts of the backup screen that depend on provider data and asks the question before a
 * restore. Each view watches its providers, and its buildData() makes widgets from their current
 * values. The saved backups are painted rows, not widgets: tilePartsOf() gives the geometry that
 * the painting, the click handling, the tooltip and the button rectangles share. An enabled flag
 * held in common ties SavedBackupsView to its row painter, and clicks leave through the share and
 * restore callbacks its owner passes in. confirmRestore() stands apart: it is a coroutine that
 * shows a dialog and gives back yes or no.
 */
#include "backup/ui/BackupCards.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTextOption>
#include <QToolTip>
#include <QVBoxLayout>

#include "backup/BackupProviders.h"
#include "backup/BackupScreenTexts.h"
#include "backup/ui/BackupWrites.h"
#include "kit/Dialogs.h"
#include "kit/Icons.h"
#include "kit/LongList.h"
#include "kit/ModalRoute.h"
#include "kit/SharedViews.h"
#include "kit/TextLabel.h"
#include "kit/Theme.h"
#include "kit/WidgetLooks.h"
#include "platform/Platform.h"
#include "security/SettingsProvider.h"
#include "security/ui/SettingsSections.h"
#include "shell/AppScope.h"
#include "shell/FriendlyError.h"

namespace {

// A card of the screen: its title and icon over a column of the given spacing.
SectionCard* titledCard(const QString& title, char16_t icon, QVBoxLayout*& column,
                        QWidget* parent) {
    auto* body = new QWidget;
    // The column is handed back through the reference parameter, so the caller fills the card
    // after it has been built around the still empty body.
    column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Space::m);
    return new SectionCard(SectionCard::Options{.title = title, .icon = icon}, body, parent);
}

// ---- the saved backups' rows ----

constexpr int tileHeight = 76;
// Safety copies get a taller row. The text area is the row height less two margins, so the extra
// 24 pixels all go to the text lines.
constexpr int safetyTileHeight = 100;

// The row's parts, measured from its reading start as if it read left to right.
struct TileParts {
    QRect badge;
    QRect texts;
    QRect share;
    QRect restore;
};

// Anchors the badge to the start edge and the restore button to the end edge, puts the share
// button before restore, and gives the texts what is left between. Horizontal values count from 0
// and ignore row.left(), while vertical ones include row.top(), so the parts must go through
// LongListCell::place() before they are painted or hit tested.
TileParts tilePartsOf(const QRect& row) {
    const int w = row.width();
    // The badge and both buttons are centred on this line: a row 76 high whose top is at 152 has
    // its middle at 190.
    const int middle = row.top() + row.height() / 2;
    TileParts parts;
    parts.badge =
        QRect(Space::l, middle - IconSize::rowBadge / 2, IconSize::rowBadge, IconSize::rowBadge);
    const int restoreWidth = 2 * ControlHeight::large;
    parts.restore = QRect(w - Space::l - restoreWidth, middle - ControlHeight::chip / 2,
                          restoreWidth, ControlHeight::chip);
    parts.share = QRect(parts.restore.left() - Space::s - ControlHeight::chip,
                        middle - ControlHeight::chip / 2, ControlHeight::chip, ControlHeight::chip);
    // QRect::right() is the last pixel inside the rectangle, one less than left plus width, so the
    // 1 is needed to start the gap just after the badge.
    const int textStart = parts.badge.right() + 1 + Space::m;
    // The width is whatever the row leaves over, so a narrow list shortens the texts, which
    // paintTile() elides, and not the buttons.
    parts.texts = QRect(textStart, row.top() + Space::m, parts.share.left() - Space::s - textStart,
                        row.height() - 2 * Space::m);
    return parts;
}

// The row's words in reading order. The share button is painted as a glyph without words, so its
// entry here repeats the tooltip of eventFilter(), and the last entry repeats the label that
// paintTile() draws. Change them together.
QStringList tileTexts(const BackupFile& b) {
    return {savedBackupTitle(b), savedBackupSubtitle(b), QStringLiteral("ابعتها لجهاز تاني"),
            QStringLiteral("رجّعها")};
}

// Paints one whole row, buttons included. It keeps no state: the look of the buttons follows from
// the enabled argument, and that of the badge from whether the backup is a safety copy.
void paintTile(QPainter& p, const BackupFile& b, const LongListCell& cell, bool enabled) {
    const TileParts parts = tilePartsOf(cell.rect);
    p.setRenderHint(QPainter::Antialiasing);
    // The divider stands between neighbours, so the last row has none: of 3 rows, indexes 0 and 1
    // draw it and index 2 does not.
    if (cell.index + 1 < cell.count) {
        p.setPen(rgb(AppColor::border));
        p.drawLine(cell.rect.left() + Space::l, cell.rect.bottom(), cell.rect.right() - Space::l,
                   cell.rect.bottom());
    }
    const bool safety = isSafetyCopy(b);
    // The parts are measured from the reading start, and place() turns them into the cell's real
    // position, so one set of measurements serves both reading directions.
    const QRect badge = cell.place(parts.badge);
    QPainterPath rounded;
    rounded.addRoundedRect(badge, Radius::l, Radius::l);
    p.fillPath(rounded, rgb(safety ? AppColor::paleAmber : AppColor::softBlueGrey));
    const int glyph = IconSize::l;
    // QRect::center() rounds down when the side is even, and the added 1 makes up for it. In a 40
    // wide badge starting at 0 the centre is 19, so a 24 wide glyph starts at 19 - 12 + 1 = 8 and
    // leaves 8 on both sides.
    p.drawPixmap(
        QRect(badge.center().x() - glyph / 2 + 1, badge.center().y() - glyph / 2 + 1, glyph, glyph),
        glyphPixmap(safety ? Glyph::restore : Glyph::backup, glyph,
                    rgb(safety ? AppColor::warningAmber : AppColor::darkNavy)));

    const QRect texts = cell.place(parts.texts);
    int y = texts.top();
    // Draws one line at y and moves y down by the font's height plus a small gap, so the calls
    // below must come in the order the lines are to appear. Text wider than the column ends in an
    // ellipsis.
    auto line = [&](const QString& text, const TextStyle& font, QRgb colour) {
        p.setFont(appFont(font));
        p.setPen(rgb(colour));
        const QFontMetrics m(p.font());
        const QRect r(texts.left(), y, texts.width(), m.height());
        // The row's own direction, so that a line that opens with figures (the time) still
        // reads from the row's start.
        QTextOption option(Qt::AlignLeading | Qt::AlignVCenter);
        option.setTextDirection(cell.direction);
        p.drawText(QRectF(r), m.elidedText(text, Qt::ElideRight, r.width()), option);
        y += m.height() + Space::xxs;
    };
    line(savedBackupTitle(b), TextToken::rowTitle, AppColor::darkNavy);
    // Each newline in the subtitle starts another painted line. Their number is not capped here,
    // so a subtitle that gains a line needs a row height that holds it.
    for (const QString& part : savedBackupSubtitle(b).split(QLatin1Char('\n')))
        line(part, TextToken::caption, AppColor::muted);

    // Disabling changes only the two buttons; the title and the subtitle keep their colours.
    const QRgb ink = enabled ? AppColor::nearBlackNavy : AppColor::hint;
    const QRect share = cell.place(parts.share);
    const int shareGlyph = IconSize::l;
    p.drawPixmap(QRect(share.center().x() - shareGlyph / 2 + 1,
                       share.center().y() - shareGlyph / 2 + 1, shareGlyph, shareGlyph),
                 glyphPixmap(Glyph::share, shareGlyph, rgb(ink)));
    const QRect restore = cell.place(parts.restore);
    QPainterPath pill;
    // A stroke lies half on each side of its path, so the half pixel inset keeps a one pixel
    // outline within the button's rectangle.
    pill.addRoundedRect(QRectF(restore).adjusted(0.5, 0.5, -0.5, -0.5), Radius::xxl, Radius::xxl);
    p.setPen(QPen(rgb(enabled ? AppColor::border : AppColor::disabledFill), Size::hairline));
    p.setBrush(Qt::NoBrush);
    p.drawPath(pill);
    p.setFont(appFont(TextToken::itemTitle));
    p.setPen(rgb(ink));
    p.drawText(restore, Qt::AlignCenter, QStringLiteral("رجّعها"));
}

// Bundles what the list needs to show a backup. The flag is shared rather than copied, so the
// paint function sees its value at the moment of painting, and setActionsEnabled() needs only a
// repaint, with no new look or rows.
LongListLook<BackupFile> tileLook(std::shared_ptr<bool> enabled) {
    LongListLook<BackupFile> look;
    look.texts = tileTexts;
    look.paint = [enabled](QPainter& p, const BackupFile& b, const LongListCell& cell) {
        paintTile(p, b, cell, *enabled);
    };
    // The key comes from the file alone, so a backup keeps it when the list is read again and its
    // position changes.
    look.key = [](const BackupFile& b) { return std::int64_t(qHash(b.file)); };
    look.height = [](const BackupFile& b) {
        return isSafetyCopy(b) ? safetyTileHeight : tileHeight;
    };
    return look;
}

}  // namespace

// ---- the banner ----

BackupStatusBanner::BackupStatusBanner(AppScope& scope, QWidget* parent)
    : ProviderView(parent), scope_(scope) {
    setObjectName(QStringLiteral("backupStatusBanner"));
    watch(&backupsListProvider(scope));
    // The first build must wait until scope_ is set, as state() and buildData() both read it.
    rebuild();
}

ViewState BackupStatusBanner::state() {
    return stateKeepingData(backupsListProvider(scope_).state());
}

void BackupStatusBanner::buildData(QVBoxLayout* column) {
    // Meant for the data state only: the list pointer is dereferenced without a test. The age is
    // measured against the clock at the moment of building.
    const BackupBanner banner = backupStatusBanner(
        *backupsListProvider(scope_).state().valueOrNull(), Platform::clock().now());
    InfoBox* box = nullptr;
    // A new tone needs its own case here, since box stays null without one and is used right after
    // the switch.
    switch (banner.tone) {
        case BackupBannerTone::noBackup:
            box = notice(banner.text, NoticeKind::error, this);
            break;
        case BackupBannerTone::stale:
            box = notice(banner.text, NoticeKind::warning, this);
            break;
        case BackupBannerTone::fresh:
            box = notice(banner.text, NoticeKind::success, this);
            break;
    }
    box->setObjectName(QStringLiteral("backupBannerText"));
    box->setProperty("tone", int(banner.tone));
    column->addWidget(box);
}

// ---- the automatic backup ----

AutoBackupCard::AutoBackupCard(AppScope& scope, QWidget* parent)
    : ProviderView(parent), scope_(scope) {
    setObjectName(QStringLiteral("autoBackupCard"));
    watch(&settingsProvider(scope));
    // The photo size is watched too, although state() looks at the settings alone: a size that is
    // missing leaves out one box and not the whole card.
    watch(&photosSizeProvider(scope));
    rebuild();
}

ViewState AutoBackupCard::state() {
    return stateKeepingData(settingsProvider(scope_).state());
}

void AutoBackupCard::buildData(QVBoxLayout* column) {
    const AutoBackupInterval current = settingsProvider(scope_).state().valueOrNull()->autoBackup;
    QVBoxLayout* col = nullptr;
    SectionCard* card = titledCard(QStringLiteral("النسخ التلقائي"), Glyph::eventRepeat, col, this);
    col->addWidget(
        makeLabel(QStringLiteral("البرنامج بياخد نسخة لوحده أول ما تفتحه، من غير ما تعمل "
                                 "حاجة."),
                  TextToken::settingsLine, rgb(AppColor::darkNavy)));
    QList<ChoiceHolder::Option> options;
    // Each option pairs the visible label with the name of the enum value; the name is what the
    // handler below compares and saves.
    for (AutoBackupInterval interval :
         {AutoBackupInterval::off, AutoBackupInterval::daily, AutoBackupInterval::weekly})
        options.append({autoBackupIntervalLabel(interval), enumValueName(interval)});
    // The handler tests this pointer first and only then follows the plain scope pointer, which
    // has no guard of its own.
    QPointer<AutoBackupCard> self(this);
    AppScope* scope = &scope_;
    auto* choice = new ChoiceHolder(
        QString(), options,
        [self, scope](const QVariant& v) {
            // The stored value is read again at the time of the choice, because current dates from
            // the last build. With daily stored, choosing daily returns here without a write, and
            // choosing weekly goes on to saveBackupChoice().
            if (!self ||
                v.toString() ==
                    enumValueName(settingsProvider(*scope).state().valueOrNull()->autoBackup))
                return;
            saveBackupChoice(*scope, self, QString::fromLatin1(SettingKey::autoBackup),
                             v.toString());
        },
        card);
    choice->setObjectName(QStringLiteral("autoBackupChoice"));
    choice->setChosen(enumValueName(current));
    col->addWidget(choice);
    if (current == AutoBackupInterval::off) {
        InfoBox* off = notice(QStringLiteral("النسخ التلقائي مقفول — لازم تفتكر تاخد نسخة بإيدك."),
                              NoticeKind::warning, card);
        off->setObjectName(QStringLiteral("autoBackupOffWarning"));
        col->addWidget(off);
    }
    // Two cases leave the box out: no size at hand, which gives a null pointer, and a size of 0.
    if (const std::int64_t* photos = photosSizeProvider(scope_).currentValue();
        photos && *photos >= 1) {
        InfoBox* size = notice(QStringLiteral("النسخة بتشمل صور البطاقات كمان (") +
                                   backupSizeText(*photos) + QStringLiteral(")."),
                               NoticeKind::info, card, Glyph::image);
        size->setObjectName(QStringLiteral("photosSizeBox"));
        col->addWidget(size);
    }
    column->addWidget(card);
}

// ---- where the backups lie ----

BackupLocationCard::BackupLocationCard(AppScope& scope, std::function<void()> copyPath,
                                       QWidget* parent)
    : ProviderView(parent), scope_(scope), copyPath_(std::move(copyPath)) {
    setObjectName(QStringLiteral("backupLocationCard"));
    watch(&backupFolderPathProvider(scope));
    rebuild();
}

// The path's error, loading and value are told apart here instead of in separate build methods, so
// the title, the explanation and the closing hint are shown in all three cases.
void BackupLocationCard::buildData(QVBoxLayout* column) {
    QVBoxLayout* col = nullptr;
    SectionCard* card =
        titledCard(QStringLiteral("النسخ محفوظة فين؟"), Glyph::folderOpen, col, this);
    col->addWidget(makeLabel(QStringLiteral("تقدر توصل للملفات دي من مدير الملفات على الموبايل، "
                                            "وتنقلها لجهاز تاني بكابل أو بلوتوث."),
                             TextToken::settingsLine, rgb(AppColor::darkNavy)));
    const AsyncValue<QString>& path = backupFolderPathProvider(scope_).state();
    // The error is tested before the value, so a failed read shows its message even if an earlier
    // path is still held.
    if (path.hasError()) {
        InfoBox* error = errorInfoBox(backupErrorText(path.error()), card);
        error->setObjectName(QStringLiteral("backupFolderError"));
        col->addWidget(error);
    } else if (!path.hasValue()) {
        QWidget* spinner = makeSpinner(card);
        spinner->setObjectName(QStringLiteral("backupFolderLoading"));
        col->addWidget(spinner, 0, Qt::AlignCenter);
    } else {
        auto* box = new QWidget(card);
        box->setObjectName(QStringLiteral("backupFolderBox"));
        setBoxLook(box, BoxLook{.fill = rgb(AppColor::page), .radius = Radius::l},
                   LookReach::widgetOnly);
        auto* boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(Space::m, Space::m, Space::m, Space::m);
        QLabel* shown =
            makeLabel(*path.valueOrNull(), TextToken::caption, rgb(AppColor::darkNavy), box,
                      {"backupFolderPath", true, Qt::AlignLeft | Qt::AlignVCenter});
        // A path reads left to right even on an Arabic screen. Qt mirrors AlignLeft in a
        // right-to-left widget, so without this line the path would move to the other side.
        shown->setLayoutDirection(Qt::LeftToRight);
        shown->setWordWrap(true);
        // Room for two lines: a line spacing of 16 gives 32 plus the small extra. A longer path is
        // cut off on screen, but the screen's copy action takes the text from the provider and not
        // from this label, so it gets the full path.
        shown->setMaximumHeight(2 * shown->fontMetrics().lineSpacing() + Space::xs);
        boxColumn->addWidget(shown);
        col->addWidget(box);
        auto* copy = new QPushButton(QStringLiteral("انسخ المسار"), card);
        copy->setObjectName(QStringLiteral("copyBackupFolderPath"));
        copy->setProperty("variant", QStringLiteral("outlined"));
        copy->setIcon(glyphIcon(Glyph::contentCopy, IconSize::m, rgb(AppColor::nearBlackNavy)));
        // The copying is left to the owner's callback; with an empty one the button does nothing.
        connect(copy, &QPushButton::clicked, this, [this] {
            if (copyPath_) copyPath_();
        });
        col->addWidget(copy, 0, Qt::AlignLeading);
    }
    col->addWidget(notice(
        QStringLiteral("أسهل طريقة تنقل بياناتك لموبايل جديد: زرار «خد نسخة وابعتها على واتساب» "
                       "اللي فوق. ولو عايز تبعت نسخة قديمة بعينها، اضغط علامة المشاركة اللي جنبها "
                       "تحت."),
        NoticeKind::info, card));
    column->addWidget(card);
}

// ---- the saved backups ----

SavedBackupsView::SavedBackupsView(AppScope& scope, Action share, Action restore, QWidget* parent)
    : ProviderView(parent),
      scope_(scope),
      share_(std::move(share)),
      restore_(std::move(restore)),
      enabled_(std::make_shared<bool>(true)) {
    setObjectName(QStringLiteral("savedBackups"));
    watch(&backupsListProvider(scope));
    rebuild();
}

ViewState SavedBackupsView::state() {
    const auto& list = backupsListProvider(scope_).state();
    const ViewState v = stateKeepingData(list);
    // The slot is tested before the list is dereferenced, because the value is relied on only in
    // the data slot. An empty list then goes to buildEmpty() instead of a card without rows.
    if (v.slot == ViewState::Slot::data && list.valueOrNull()->empty()) return ViewState::empty();
    return v;
}

void SavedBackupsView::buildEmpty(QVBoxLayout* column) {
    auto* empty =
        new EmptyState(Glyph::backup, QStringLiteral("مفيش نسخ محفوظة"),
                       QStringLiteral("اضغط الزرار اللي فوق عشان تاخد أول نسخة."), nullptr, this);
    empty->setObjectName(QStringLiteral("savedBackupsEmpty"));
    column->addWidget(empty);
}

// The banner watches the same list and stays blank when it fails, so this box is where the user
// learns of a failed read.
void SavedBackupsView::buildError(QVBoxLayout* column, const std::exception_ptr& failure) {
    InfoBox* box = errorInfoBox(backupErrorText(failure), this);
    box->setObjectName(QStringLiteral("savedBackupsError"));
    column->addWidget(box);
}

void SavedBackupsView::buildData(QVBoxLayout* column) {
    const std::vector<BackupFile>& all = *backupsListProvider(scope_).state().valueOrNull();
    // The rows are a constant copy of the provider's list, so a later reading of the folder cannot
    // shift them under the index of a click; the next build brings the new list.
    auto rows = std::make_shared<const std::vector<BackupFile>>(all);
    column->addWidget(makeLabel(savedBackupsHeader(rows->size()), TextToken::formSection,
                                rgb(AppColor::darkNavy), this, {"savedBackupsHeader"}));
    column->addSpacing(Space::s);
    auto* model = new LongListRows<BackupFile>(tileLook(enabled_));
    auto* list = new LongListView(model, QStringLiteral("savedBackupsList"));
    model->setRows(rows);
    // The limit is counted in ordinary rows: 8 times 76 is 608 pixels. Safety copies use it up
    // sooner, as six of them already take 600.
    list->fitRowsUpTo(8 * tileHeight);
    QPointer<SavedBackupsView> self(this);
    // Turns a click on a painted row into an action. An activation without a position, or one that
    // comes while the actions are off, is dropped, and a click beside both buttons does nothing.
    // The hit areas come from the same tilePartsOf() and place() as the painting, so the two
    // agree.
    list->setOnActivate([self, model, list](const LongListCell& cell, std::optional<QPoint> at) {
        if (!self || !at || !*self->enabled_) return;
        // A copy, so that the backup stays valid through the callback even if that leads to the
        // list being built anew.
        const BackupFile b = model->rowAt(cell.index);
        const TileParts parts = tilePartsOf(cell.rect);
        if (cell.place(parts.share).contains(*at)) {
            if (self->share_) self->share_(b);
        } else if (cell.place(parts.restore).contains(*at)) {
            if (self->restore_) self->restore_(b);
        }
        (void)list;
    });
    // The buttons are painted and have no widget that could carry a tooltip, so the viewport's
    // help events are caught in eventFilter().
    list->viewport()->installEventFilter(this);
    column->addWidget(new AppCard(list, this));
}

bool SavedBackupsView::eventFilter(QObject* watched, QEvent* event) {
    // Only a tool tip looks the list up: the viewport's other events come while the list is
    // being built or deleted too, when its widgets are half made or half gone.
    if (event->type() != QEvent::ToolTip) return ProviderView::eventFilter(watched, event);
    LongListView* l = list();
    if (l && watched == l->viewport()) {
        const QPoint at = static_cast<QHelpEvent*>(event)->pos();
        const QModelIndex index = l->indexAt(at);
        // The tip belongs to the share button alone. Elsewhere in a row, or below the last one
        // where the index is not valid, a tip still open is taken down.
        if (index.isValid() && shareButtonRect(index.row()).contains(at)) {
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(),
                               QStringLiteral("ابعتها لجهاز تاني"), l->viewport());
        } else {
            QToolTip::hideText();
        }
        // The event is consumed whether or not a tip was shown, so the viewport does not handle it
        // again.
        return true;
    }
    return ProviderView::eventFilter(watched, event);
}

// Looks the list up by its object name instead of keeping a pointer, since buildData() creates a
// new one each time. Callers must test the result for null.
LongListView* SavedBackupsView::list() const {
    return findChild<LongListView*>(QStringLiteral("savedBackupsList"));
}

void SavedBackupsView::setActionsEnabled(bool enabled) {
    if (*enabled_ == enabled) return;
    *enabled_ = enabled;
    // The flag outlives any one list. With none on show there is nothing to repaint, and the next
    // list is built around the same flag.
    if (LongListView* l = list()) l->viewport()->update();
}

// Follows the same steps as paintTile(). Without a list the result is an empty rectangle, which
// contains no point.
QRect SavedBackupsView::shareButtonRect(int row) const {
    LongListView* l = list();
    if (!l) return {};
    const LongListCell cell = l->cellOf(row);
    return cell.place(tilePartsOf(cell.rect).share);
}

QRect SavedBackupsView::restoreButtonRect(int row) const {
    LongListView* l = list();
    if (!l) return {};
    const LongListCell cell = l->cellOf(row);
    return cell.place(tilePartsOf(cell.rect).restore);
}

// ---- the restore confirmation ----

QCoro::Task<bool> confirmRestore(QWidget* context, BackupFile backup, BackupPreview preview) {
    // The context may be destroyed while the dialog waits, so it is held by a guarded pointer. The
    // backup and the preview are parameters by value for the same reason: a reference could dangle
    // once the coroutine is suspended.
    QPointer<QWidget> guard(context);
    if (!guard) co_return false;
    auto* body = new DialogBody(QStringLiteral("ترجّع النسخة دي؟"));
    body->setObjectName(QStringLiteral("restoreConfirmDialog"));
    body->setHeaderIcon(
        new IconLabel(Glyph::warning, IconSize::dangerMark, rgb(AppColor::errorRed)));
    body->content()->addWidget(makeLabel(restoreConfirmText(backup), TextToken::dialogText,
                                         rgb(AppColor::darkNavy), body,
                                         {"restoreConfirmText", true, Qt::AlignCenter}));
    InfoBox* contents = notice(restoreContentsText(preview), NoticeKind::info, body);
    contents->setObjectName(QStringLiteral("restoreContents"));
    body->content()->addWidget(contents);
    body->content()->addWidget(notice(
        QStringLiteral("مش هتخسر حاجة: هناخد نسخة أمان من بياناتك الحالية الأول، وتقدر ترجّعها في "
                       "أي وقت."),
        NoticeKind::success, body));
    body->content()->addWidget(notice(QStringLiteral("البرنامج هيقفل بعد الاستعادة — افتحه تاني."),
                                      NoticeKind::warning, body));
    // The buttons reach the dialog through a guarded pointer, so a click handled after the dialog
    // is gone does nothing.
    QPointer<DialogBody> self(body);
    body->addTextButton(QStringLiteral("لأ، سيبها"),
                        [self] {
                            if (self) popWithFalse(self);
                        })
        ->setObjectName(QStringLiteral("restoreConfirmNo"));
    QPushButton* yes = body->addFilledButton(QStringLiteral("أيوة، رجّعها"), [self] {
        if (self) popWithTrue(self);
    });
    yes->setObjectName(QStringLiteral("restoreConfirmYes"));
    setButtonLook(yes, ButtonVariant::danger());
    auto asking = showAppDialog<bool>(guard, body);
    const std::optional<bool> answer = co_await std::move(asking);
    // Yes needs both a true answer and a living context. A dismissed dialog has no answer and
    // counts as false, and a true answer is turned into false when the context went away during
    // the wait.
    co_return answer.value_or(false) && guard;
}
