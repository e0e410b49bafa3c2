/*
 * Shows a customer's identity-card and extra photos, opens them in a zoomable viewer, and adds or
 * deletes them. IdCardPhotosStatus puts two PhotoSlots and an ExtraPhotosBlock into one card. A
 * tap leads to the picker or to a PhotoViewerPage, which is handed replace and delete callbacks
 * that run back in the slot or block that opened it. Each write goes through runWriteAction with a
 * WriteAction from photoWrite. A slot carries its own stored path forward after a write, while the
 * extra photos are read from their provider at each rebuild.
 */
#include "customers/ui/CustomerPhotoViews.h"

#include <QCoroFuture>
#include <QFrame>
#include <QGraphicsPixmapItem>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "customers/ui/NationalIdQuickField.h"
#include "data/AppDatabase.h"
#include "home/DataChanged.h"
#include "kit/Dialogs.h"
#include "kit/FlowLayout.h"
#include "kit/GradientAppBar.h"
#include "kit/Icons.h"
#include "kit/ModalRoute.h"
#include "kit/Navigator.h"
#include "kit/SharedControls.h"
#include "kit/SharedViews.h"
#include "kit/SnackBar.h"
#include "kit/TextLabel.h"
#include "kit/Theme.h"
#include "kit/WidgetLooks.h"
#include "kit/WriteAction.h"
#include "platform/Platform.h"
#include "security/CurrentUser.h"
#include "security/Permissions.h"
#include "shell/AppScope.h"
#include "shell/FriendlyError.h"

namespace {

const QString savePhotoFailed = QStringLiteral("مقدرناش نحفظ الصورة: ");
const QString deletePhotoFailed = QStringLiteral("مقدرناش نمسح الصورة: ");

// The one permission of every photo write: whether the section offers a write at all.
bool mayManageCustomers(AppScope* scope) {
    // A null scope counts as having no right, so callers can pass their pointer without checking
    // it first.
    return scope && hasPermission(*scope, Permission::manageCustomers);
}

// A photo write: the right asked again at the moment it writes (after the picker), the hand-over
// gate, the failure after its prefix in red.
WriteAction photoWrite(AppScope* scope, QWidget* view, const QString& failurePrefix) {
    WriteAction action;
    action.scope = scope;
    action.view = view;
    action.rights = {
        {Permission::manageCustomers, QStringLiteral("إدارة العملاء مش من صلاحياتك.")}};
    action.errorPrefix = failurePrefix;
    return action;
}

// Asks the image picker for a picture; its path goes to picked. False when cancelled.
QCoro::Task<bool> pickPhoto(std::shared_ptr<std::optional<QString>> picked, QString title) {
    // The shared optional carries the path from this step to the later write, which is a separate
    // coroutine. It and the title are taken by value, so they live in this coroutine's frame for
    // as long as the picker is open.
    auto picking = Platform::imagePicker().pickImage(title);
    *picked = co_await std::move(picking);
    co_return picked->has_value();
}

// The picked picture copied in as the customer's photo of the kind and its column pointed at it.
QCoro::Task<QString> storeIdPhoto(AppDatabase& database, std::int64_t customerId, PhotoKind kind,
                                  QString picked) {
    // The file is copied before the column is written. If the copy throws, the await rethrows here
    // and the column keeps its old path.
    auto storing = storePickedPhoto(customerId, kind, picked);
    const QString path = co_await std::move(storing);
    auto writing = setCustomerPhotoPath(database, customerId, kind, path);
    co_await writing;
    co_return path;
}

// The picked picture copied in as a new extra photo and its row added.
QCoro::Task<QString> storeExtraPhoto(AppDatabase& database, std::int64_t customerId,
                                     QString picked) {
    // Same order as for a card photo: the row is inserted only once the copy has given its path,
    // so a copy that throws adds no row.
    auto storing = storePickedExtraPhoto(customerId, picked);
    const QString path = co_await std::move(storing);
    auto inserting = insertExtraPhoto(database, customerId, path);
    co_await inserting;
    co_return path;
}

// The row first: a write that fails keeps the picture it still points to.
QCoro::Task<void> clearIdPhoto(AppDatabase& database, std::int64_t customerId, PhotoKind kind,
                               OptText stored) {
    auto clearing = setCustomerPhotoPath(database, customerId, kind, std::nullopt);
    co_await clearing;
    deleteFileIfExists(stored);
}

// Takes the whole photo by value, because its path is still needed after the row has been deleted
// and a reload may have dropped the caller's list. As in clearIdPhoto, the file goes last.
QCoro::Task<void> removeExtraPhoto(AppDatabase& database, ExtraPhoto photo) {
    auto deleting = deleteExtraPhoto(database, photo.id);
    co_await deleting;
    deleteFileIfExists(photo.path);
}

// The rounded box the slot and the tiles draw themselves in.
class PhotoBox : public QWidget {
  public:
    PhotoBox(double radius, QWidget* parent) : QWidget(parent), radius_(radius) {}
    void setLook(QColor fill, QColor border, int borderWidth) {
        fill_ = fill;
        border_ = border;
        borderWidth_ = borderWidth;
        update();
    }
    std::function<void()> onTap;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A pen is centred on its path, so the rectangle is drawn in by half the border. With a
        // border of 2 the inset is 1 on each side; without it, the outer half of the stroke would
        // be cut off at the widget's edge.
        const qreal half = borderWidth_ / 2.0;
        p.setPen(borderWidth_ > 0 ? QPen(border_, borderWidth_) : Qt::NoPen);
        p.setBrush(fill_);
        p.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), radius_, radius_);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Acts on the release and only inside the box, so a press can be called off by dragging
        // away before letting go. A box without onTap ignores the tap.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            onTap)
            onTap();
    }

  private:
    double radius_;
    QColor fill_ = QColor::fromRgb(AppColor::white);
    QColor border_ = Qt::transparent;
    int borderWidth_ = 0;
};

}  // namespace

// ---------------------------------------------------------------------------------------------

QCoro::Task<bool> confirmDeletePhoto(QWidget* context) {
    // The corner buttons and the viewer's delete button all ask through this before they call a
    // deletePhoto, which does not ask again itself.
    return confirmWithWarningIcon(
        context, {"confirmDeletePhoto", Glyph::deleteForever, QStringLiteral("تمسح الصورة؟"),
                  QStringLiteral("الصورة هتتشال من على الجهاز ومش هتقدر ترجّعها إلا من نسخة "
                                 "احتياطية."),
                  QStringLiteral("لأ"), QStringLiteral("امسحها")});
}

// ---------------------------------------------------------------------------------------------

PhotoPicture::PhotoPicture(const QString& file, double radius, QWidget* parent)
    : QWidget(parent), image_(file), radius_(radius) {
    // The picture is read once, here; a file that cannot be read leaves a null image, which gets
    // its own object name and is painted as the broken-picture mark.
    setObjectName(image_.isNull() ? QStringLiteral("photoBroken") : QStringLiteral("photoPicture"));
    // Lets clicks fall through to the PhotoBox underneath, whose onTap opens the viewer; otherwise
    // the picture covering the box would receive them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PhotoPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (image_.isNull()) {
        const int side = 36;
        p.drawPixmap(QPoint((width() - side) / 2, (height() - side) / 2),
                     glyphPixmap(Glyph::brokenImage, side, QColor::fromRgb(AppColor::hint)));
        return;
    }
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), radius_, radius_);
    p.setClipPath(clip);
    // Cover: scaled to fill the box, the overflow cut evenly on both sides.
    const QSizeF scaled = QSizeF(image_.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
    // Worked example: a 300x200 picture in a 150x150 box is scaled to 225x150, so x is (150 - 225)
    // / 2 = -37.5. The clip path then cuts 37.5 from the left and from the right.
    const QRectF target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2,
                        scaled.width(), scaled.height());
    p.drawImage(target, image_);
}

// ---------------------------------------------------------------------------------------------

PhotoViewerPage::PhotoViewerPage(const QString& file, const QString& title,
                                 std::function<void()> replace, DeleteAction deleteAction,
                                 QWidget* parent)
    : QWidget(parent), delete_(std::move(deleteAction)) {
    setObjectName(QStringLiteral("photoViewerPage"));
    // A plain child widget does not paint its palette background by itself; without this the black
    // set below would not show.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor::fromRgb(AppColor::black));
    setPalette(palette);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, Space::l);
    column->setSpacing(0);
    column->addWidget(buildBar(title));
    column->addWidget(buildView(file), 1);
    // With neither action there is no button row at all, which is how a user without the right to
    // write sees the page. The test has to come before replace is moved into buildButtons.
    if (replace || delete_) column->addLayout(buildButtons(std::move(replace)));
}

// The black bar: the back button and the title.
QWidget* PhotoViewerPage::buildBar(const QString& title) {
    auto* bar = new QWidget(this);
    bar->setFixedHeight(GradientAppBar::toolbarHeight);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(Space::s, 0, Space::l, 0);
    auto* back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("photoViewerBack"));
    back->setIcon(glyphIcon(Heading::back, IconSize::xxl, QColor::fromRgb(AppColor::white)));
    back->setIconSize(QSize(IconSize::xxl, IconSize::xxl));
    setIconButtonLook(back, QColor::fromRgb(AppColor::white));
    back->setToolTip(QStringLiteral("رجوع"));
    connect(back, &QToolButton::clicked, this, [this] {
        if (Navigator* nav = Navigator::of(this)) nav->pop();
    });
    barRow->addWidget(back);
    barRow->addWidget(
        makeLabel(title, TextToken::heading, AppColor::white, bar, {.name = "photoViewerTitle"}),
        1);
    return bar;
}

// The picture on black, dragged and pinched to zoom.
QWidget* PhotoViewerPage::buildView(const QString& file) {
    view_ = new QGraphicsView(this);
    view_->setObjectName(QStringLiteral("photoViewerView"));
    view_->setFrameShape(QFrame::NoFrame);
    view_->setBackgroundBrush(QColor::fromRgb(AppColor::black));
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Hand dragging still pans with both scroll bars hidden, since the bars keep their ranges.
    view_->setDragMode(QGraphicsView::ScrollHandDrag);
    // Zooming keeps the point under the cursor in place instead of the middle of the view.
    view_->setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    view_->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // setScene does not take ownership, so the view is made the scene's parent and the scene is
    // deleted with it.
    view_->setScene(new QGraphicsScene(view_));
    const QPixmap picture(file);
    // A picture that cannot be loaded gets no item; fit() and zoomBy() check for this and then do
    // nothing.
    if (!picture.isNull()) item_ = view_->scene()->addPixmap(picture);
    // Wheel and gesture events arrive at the viewport, not at the view itself, so that is where
    // eventFilter has to listen.
    view_->viewport()->installEventFilter(this);
    view_->viewport()->grabGesture(Qt::PinchGesture);
    return view_;
}

// "غيّرها" and "امسحها", each shown when the page was given its action.
QHBoxLayout* PhotoViewerPage::buildButtons(std::function<void()> replace) {
    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(Space::l, Space::m, Space::l, 0);
    buttons->setSpacing(Space::m);
    auto* change = new QPushButton(QStringLiteral("غيّرها"), this);
    change->setObjectName(QStringLiteral("photoViewerReplace"));
    setButtonLook(change, ButtonVariant::photoViewerAction(false));
    // Visibility is read before the next statement moves replace into the click handler; a
    // moved-from std::function can no longer be relied on to tell whether it held an action.
    change->setVisible(static_cast<bool>(replace));
    connect(change, &QPushButton::clicked, this, [replace = std::move(replace)] { replace(); });
    auto* remove = new QPushButton(QStringLiteral("امسحها"), this);
    remove->setObjectName(QStringLiteral("photoViewerDelete"));
    setButtonLook(remove, ButtonVariant::photoViewerAction(true));
    remove->setVisible(static_cast<bool>(delete_));
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on after its
    // handle is gone. That is why the coroutine guards its own page with a QPointer.
    connect(remove, &QPushButton::clicked, this, [this] { deletePhotoAndClose(); });
    buttons->addWidget(change, 1);
    buttons->addWidget(remove, 1);
    return buttons;
}

// Rebuilds the transform from nothing: first the whole picture fitted to the view, then the user's
// zoom on top. zoom_ is thus relative to the fitted size, and a zoom of 2 is still twice the
// fitted size after the window has been resized.
void PhotoViewerPage::fit() {
    if (!item_) return;
    view_->resetTransform();
    view_->fitInView(item_, Qt::KeepAspectRatio);
    if (zoom_ != 1.0) view_->scale(zoom_, zoom_);
}

void PhotoViewerPage::zoomBy(double factor) {
    // The zoom stays between the fitted size and eight times that. From 7, a step of 1.25 would
    // give 8.75 and is held at 8, so the view is scaled by 8 / 7 and not by 1.25; scaling by the
    // raw factor would let the view and zoom_ drift apart.
    const double next = std::clamp(zoom_ * factor, 1.0, 8.0);
    if (next == zoom_ || !item_) return;
    view_->scale(next / zoom_, next / zoom_);
    zoom_ = next;
}

void PhotoViewerPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fit();
}

// Turns wheel and trackpad events on the viewport into zoom steps. Returning true keeps a handled
// event from the view, which would otherwise scroll on the same wheel turn.
bool PhotoViewerPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_->viewport()) {
        if (event->type() == QEvent::Wheel) {
            const auto* wheel = static_cast<QWheelEvent*>(event);
            // The two steps undo each other: 1.25 * 0.8 = 1, so one notch in and one notch out
            // come back to the same zoom.
            zoomBy(wheel->angleDelta().y() > 0 ? 1.25 : 0.8);
            return true;
        }
        if (event->type() == QEvent::NativeGesture) {
            const auto* gesture = static_cast<QNativeGestureEvent*>(event);
            if (gesture->gestureType() == Qt::ZoomNativeGesture) {
                // The gesture reports the change in scale, so a value of 0.05 becomes a factor of
                // 1.05 and a negative value zooms out.
                zoomBy(1.0 + gesture->value());
                return true;
            }
        }
        // Fits once more when the viewport is shown, in addition to the fit on each resize of the
        // page.
        if (event->type() == QEvent::Show) fit();
    }
    return QWidget::eventFilter(watched, event);
}

// Asks, runs the delete action, then closes the page. The page may be destroyed during either
// await, so self is checked after each one before a member is touched.
QCoro::Task<> PhotoViewerPage::deletePhotoAndClose() {
    QPointer<PhotoViewerPage> self(this);
    const bool yes = co_await confirmDeletePhoto(this);
    if (!yes || !self || !delete_) co_return;
    // A local copy, because the callbacks given to this page are lambda coroutines whose captures
    // live in the function object. If the page went away during the await, delete_ and those
    // captures would go with it.
    DeleteAction action = delete_;
    co_await action();
    if (!self) co_return;
    if (Navigator* nav = Navigator::of(self)) {
        // Pops only while this page is on top; after the wait another page may be there, and a
        // blind pop would close that one.
        if (nav->topPage() == self) nav->pop();
    }
}

// ---------------------------------------------------------------------------------------------

PhotoSlot::PhotoSlot(AppScope& scope, const Customer& customer, PhotoKind kind,
                     std::function<void()> changed, QWidget* parent)
    : QWidget(parent),
      scope_(&scope),
      customerId_(customer.id),
      kind_(kind),
      stored_(storedPhotoPath(customer, kind)),
      changed_(std::move(changed)) {
    setObjectName(kind == PhotoKind::idBack    ? QStringLiteral("photoSlotBack")
                  : kind == PhotoKind::idFront ? QStringLiteral("photoSlotFront")
                                               : QStringLiteral("photoSlotCustomer"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Space::s);
    auto* box = new PhotoBox(14, this);
    box->setObjectName(QStringLiteral("photoSlotBox"));
    box->setFixedHeight(Size::photoBox);
    box->setCursor(Qt::PointingHandCursor);
    box->onTap = [this] { tapBox(); };
    box_ = box;
    boxLayout_ = new QVBoxLayout(box_);
    boxLayout_->setContentsMargins(Space::xxs, Space::xxs, Space::xxs, Space::xxs);
    column->addWidget(box_);
    auto* label = makeLabel(photoKindLabel(kind), TextToken::photoCaption, AppColor::muted, this,
                            {.name = "photoSlotLabel"});
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
    refresh();
}

bool PhotoSlot::mayWrite() const {
    return mayManageCustomers(scope_);
}

// Rebuilds the content of the box from busy_, stored_ and the user's right: a spinner during a
// write, a placeholder when no file resolves, otherwise the picture with a delete button for those
// who may write. Call it after changing any of these.
void PhotoSlot::refresh() {
    clearLayout(boxLayout_);
    // The corner button is a child of the box but not in its layout, so clearing the layout does
    // not cover it. Children are hidden at once because deleteLater waits for the event loop, and
    // old content would show until then.
    for (QWidget* child : box_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->hide();
        child->deleteLater();
    }
    const std::optional<QString> file = resolvePhotoPath(stored_);
    auto* box = static_cast<PhotoBox*>(box_);
    const QColor dark = QColor::fromRgb(AppColor::darkNavy);
    box->setLook(file ? QColor::fromRgb(AppColor::white) : QColor::fromRgb(AppColor::softBlueGrey),
                 file ? dark : withOpacity(dark, 0.35), 2);
    if (busy_) {
        boxLayout_->addWidget(makeSpinner(box_), 1, Qt::AlignCenter);
    } else if (!file) {
        boxLayout_->addWidget(new PhotoSlotPlaceholder(QStringLiteral("صوّر"), box_), 1);
    } else {
        boxLayout_->addWidget(new PhotoPicture(*file, 12, box_), 1);
        if (mayWrite()) {
            QPointer<PhotoSlot> self(this);
            auto* remove = new PhotoCornerButton(
                [self] {
                    if (!self) return;
                    // The lambda captures nothing and gets the slot as a parameter, because
                    // parameters are copied into the coroutine's frame. A capture would live in
                    // the temporary closure, which is gone by the time the dialog is answered.
                    [](QPointer<PhotoSlot> slot) -> QCoro::Task<> {
                        const bool yes = co_await confirmDeletePhoto(slot);
                        if (yes && slot) co_await slot->deletePhoto();
                    }(self);
                },
                box_);
            remove->setToolTip(QStringLiteral("امسح الصورة"));
            remove->move(8, 8);
            remove->raise();
            // Needed because refresh() also runs while the box is on screen, and Qt does not show
            // a child that is added to an already visible parent outside a layout.
            remove->show();
        }
    }
}

// A tap during a write is ignored. Without a resolved file it starts the picker for those who may
// write and does nothing for others; with one it opens the viewer, whose callbacks stay empty for
// a user who may only look.
void PhotoSlot::tapBox() {
    if (busy_) return;
    const std::optional<QString> file = resolvePhotoPath(stored_);
    if (!file) {
        if (mayWrite()) takePhoto();
        return;
    }
    Navigator* nav = Navigator::of(this);
    if (!nav) return;
    // The callbacks are kept by another page, so they hold the slot through a QPointer and do
    // nothing once it is gone.
    QPointer<PhotoSlot> self(this);
    std::function<void()> replace;
    PhotoViewerPage::DeleteAction remove;
    if (mayWrite()) {
        replace = [self] {
            if (!self) return;
            // The viewer is closed first, so the picker opens over the customer's page and the new
            // picture appears in the slot and not behind the old one.
            if (Navigator* n = Navigator::of(self)) n->pop();
            self->takePhoto();
        };
        remove = [self]() -> QCoro::Task<> {
            if (self) co_await self->deletePhoto();
        };
    }
    nav->push(new PhotoViewerPage(*file, photoKindLabel(kind_), replace, remove));
}

// Checks the right before the picker opens, so a user without it is not asked to choose a picture.
// The picking is the action's confirm step, and its result reaches the write through the shared
// optional.
QCoro::Task<> PhotoSlot::takePhoto() {
    if (!mayWrite() || !scope_) co_return;
    auto picked = std::make_shared<std::optional<QString>>();
    WriteAction action = photoWrite(scope_, this, savePhotoFailed);
    action.confirm = [picked, title = photoKindLabel(kind_)] { return pickPhoto(picked, title); };
    action.busy = &busy_;
    // Redraws the slot when the busy state changes, since refresh() chooses between spinner and
    // picture by busy_.
    action.showBusy = [this](bool) { refresh(); };
    auto writing = runWriteAction(
        std::move(action),
        [this, picked] { return storeIdPhoto(scope_->database(), customerId_, kind_, **picked); },
        [this](const QString& path) {
            // stored_ changes before changed_ is called, because the callback from
            // IdCardPhotosStatus reads the stored paths of both slots to renew its notice.
            stored_ = path;
            refresh();
            if (changed_) changed_();
        });
    co_await std::move(writing);
}

QCoro::Task<> PhotoSlot::deletePhoto() {
    if (!mayWrite() || !scope_) co_return;
    WriteAction action = photoWrite(scope_, this, deletePhotoFailed);
    action.busy = &busy_;
    auto writing = runWriteAction(
        std::move(action),
        [this] { return clearIdPhoto(scope_->database(), customerId_, kind_, stored_); },
        [this] {
            stored_ = std::nullopt;
            refresh();
            if (changed_) changed_();
        });
    co_await std::move(writing);
}

// ---------------------------------------------------------------------------------------------

ExtraPhotosBlock::ExtraPhotosBlock(AppScope& scope, std::int64_t customerId, QWidget* parent)
    : ProviderView(parent),
      scope_(&scope),
      customerId_(customerId),
      photos_(extraPhotosProvider(scope, customerId)) {
    setObjectName(QStringLiteral("extraPhotosBlock"));
    watch(photos_.get());
    rebuild();
}

void ExtraPhotosBlock::buildData(QVBoxLayout* column) {
    const auto& state = photos_->state();
    // Before the first load there is no value; the block then shows its heading and, for those who
    // may edit, the add tile, as for a customer without extra photos.
    const std::vector<ExtraPhoto> photos =
        state.value() ? *state.value() : std::vector<ExtraPhoto>{};
    const bool mayEdit = mayManageCustomers(scope_);
    column->setSpacing(Space::sNudge);

    auto* header = new QHBoxLayout();
    header->setSpacing(Space::s);
    header->addWidget(
        new IconLabel(Glyph::photoLibrary, IconSize::l, QColor::fromRgb(AppColor::darkNavy)));
    header->addWidget(
        makeLabel(photos.empty() ? QStringLiteral("صور تانية")
                                 : QStringLiteral("صور تانية (%1)").arg(photos.size()),
                  TextToken::rowTitle, AppColor::darkNavy, this, {.name = "extraPhotosTitle"}),
        1);
    column->addLayout(header);
    column->addWidget(
        makeLabel(QStringLiteral("الإيصال، ورقة الضمان، صورة الجهاز بسيرياله، بطاقة الضامن..."),
                  TextToken::caption, AppColor::hint, this, {.name = "extraPhotosHint"}));

    auto* grid = new QWidget(this);
    grid->setObjectName(QStringLiteral("extraPhotosGrid"));
    auto* flow = new FlowLayout(grid, Space::mNudge, Space::mNudge);
    flow->setContentsMargins(0, Space::sNudge, 0, 0);
    // Photos keep the provider's order, and the add tile comes after them.
    for (const ExtraPhoto& photo : photos) flow->addWidget(buildTile(photo, mayEdit));
    if (mayEdit) flow->addWidget(buildAddTile());
    column->addWidget(grid);
}

QWidget* ExtraPhotosBlock::buildTile(const ExtraPhoto& photo, bool mayEdit) {
    auto* tile = new PhotoBox(12, this);
    tile->setObjectName(QStringLiteral("extraPhotoTile"));
    // The tiles share one object name, so the row id is kept as a property to tell them apart.
    tile->setProperty("photoId", static_cast<qlonglong>(photo.id));
    tile->setFixedSize(IconSize::photoTile, IconSize::photoTile);
    tile->setLook(QColor::fromRgb(AppColor::softBlueGrey), Qt::transparent, 0);
    auto* layout = new QVBoxLayout(tile);
    layout->setContentsMargins(0, 0, 0, 0);
    const std::optional<QString> file = resolvePhotoPath(photo.path);
    if (file) {
        layout->addWidget(new PhotoPicture(*file, 12, tile));
        tile->setCursor(Qt::PointingHandCursor);
        QPointer<ExtraPhotosBlock> self(this);
        const QString shown = *file;
        // The path and the photo are captured by value, because the list they come from is local
        // to buildData and gone when the tile is tapped.
        tile->onTap = [self, shown, photo, mayEdit] {
            if (self) self->openViewer(shown, photo, mayEdit);
        };
    } else {
        // A row whose file does not resolve still gets a tile, with no tap action. The delete
        // button below is added all the same, so such a row can be removed.
        auto* broken = new IconLabel(Glyph::brokenImage, IconSize::boxMark,
                                     QColor::fromRgb(AppColor::hint), tile);
        broken->setObjectName(QStringLiteral("photoBroken"));
        layout->addWidget(broken, 1, Qt::AlignCenter);
    }
    if (mayEdit) {
        QPointer<ExtraPhotosBlock> self(this);
        auto* remove = new PhotoCornerButton(
            [self, photo] {
                if (!self) return;
                // The photo is passed along by value because a rebuild during the question may
                // delete this tile and its button; the block itself is checked again after the
                // answer.
                [](QPointer<ExtraPhotosBlock> block, ExtraPhoto p) -> QCoro::Task<> {
                    const bool yes = co_await confirmDeletePhoto(block);
                    if (yes && block) co_await block->deletePhoto(p);
                }(self, photo);
            },
            tile);
        remove->setToolTip(QStringLiteral("امسح الصورة"));
        remove->move(4, 4);
        remove->raise();
    }
    return tile;
}

QWidget* ExtraPhotosBlock::buildAddTile() {
    auto* tile = new PhotoBox(12, this);
    tile->setObjectName(QStringLiteral("extraPhotoAddTile"));
    tile->setFixedSize(IconSize::photoTile, IconSize::photoTile);
    tile->setLook(QColor::fromRgb(AppColor::softBlueGrey), withOpacity(AppColor::darkNavy, 0.35),
                  2);
    auto* layout = new QVBoxLayout(tile);
    layout->setContentsMargins(Space::xxs, Space::xxs, Space::xxs, Space::xxs);
    // While an addition runs, the tile shows a spinner and gets no onTap, so tapping it cannot
    // start another one.
    if (busy_) {
        layout->addWidget(makeSpinner(tile), 1, Qt::AlignCenter);
    } else {
        layout->addWidget(new PhotoSlotPlaceholder(QStringLiteral("ضيف صورة"), tile), 1);
        tile->setCursor(Qt::PointingHandCursor);
        QPointer<ExtraPhotosBlock> self(this);
        tile->onTap = [self] {
            if (self) self->addPhoto();
        };
    }
    return tile;
}

// mayEdit is the right as it was when the tile was built and decides only which buttons the viewer
// offers; addPhoto and deletePhoto ask for the right again.
void ExtraPhotosBlock::openViewer(const QString& file, const ExtraPhoto& photo, bool mayEdit) {
    Navigator* nav = Navigator::of(this);
    if (!nav) return;
    QPointer<ExtraPhotosBlock> self(this);
    std::function<void()> replace;
    PhotoViewerPage::DeleteAction remove;
    if (mayEdit) {
        // "Replace" adds a new extra photo; the one viewed stays.
        replace = [self] {
            if (!self) return;
            if (Navigator* n = Navigator::of(self)) n->pop();
            self->addPhoto();
        };
        remove = [self, photo]() -> QCoro::Task<> {
            if (self) co_await self->deletePhoto(photo);
        };
    }
    nav->push(new PhotoViewerPage(file, QStringLiteral("صورة زيادة"), replace, remove));
}

QCoro::Task<> ExtraPhotosBlock::addPhoto() {
    if (!mayManageCustomers(scope_)) co_return;
    auto picked = std::make_shared<std::optional<QString>>();
    WriteAction action = photoWrite(scope_, this, savePhotoFailed);
    action.confirm = [picked] { return pickPhoto(picked, QStringLiteral("صورة زيادة")); };
    action.busy = &busy_;
    // busy_ is read while the tiles are built, so the whole block is rebuilt to switch the add
    // tile between its spinner and its placeholder.
    action.showBusy = [this](bool) { rebuild(); };
    auto writing = runWriteAction(std::move(action), [this, picked] {
        return storeExtraPhoto(scope_->database(), customerId_, **picked);
    });
    co_await std::move(writing);
}

QCoro::Task<> ExtraPhotosBlock::deletePhoto(ExtraPhoto photo) {
    if (!mayManageCustomers(scope_)) co_return;
    WriteAction action = photoWrite(scope_, this, deletePhotoFailed);
    // No path or list is updated here, unlike in PhotoSlot: the block keeps no copy of the photos
    // and reads them from photos_ whenever it is built.
    auto writing = runWriteAction(
        std::move(action), [this, photo] { return removeExtraPhoto(scope_->database(), photo); });
    co_await std::move(writing);
}

// ---------------------------------------------------------------------------------------------

IdCardPhotosStatus::IdCardPhotosStatus(AppScope& scope, const Customer& customer, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("idCardPhotosStatus"));
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Space::lNudge);
    // An empty layout holds the notice's place at the top, so refreshNotice can replace the notice
    // without touching the widgets below it.
    noticeHolder_ = new QVBoxLayout();
    noticeHolder_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(noticeHolder_);
    column->addWidget(new NationalIdQuickField(scope, customer));

    auto* slotRow = new QHBoxLayout();
    slotRow->setSpacing(Space::m);
    // The callback reads both slots, and back_ does not exist yet at this point. That works
    // because building a slot does not call changed_; only a finished write does.
    front_ = new PhotoSlot(scope, customer, PhotoKind::idFront, [this] { refreshNotice(); });
    back_ = new PhotoSlot(scope, customer, PhotoKind::idBack, [this] { refreshNotice(); });
    slotRow->addWidget(front_, 1);
    slotRow->addWidget(back_, 1);
    column->addLayout(slotRow);

    column->addWidget(makeDivider());
    column->addWidget(new ExtraPhotosBlock(scope, customer.id));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new SectionCard(
        {.title = QStringLiteral("بطاقة العميل"), .icon = Glyph::badge}, content, this));
    // Comes last because it reads the paths of both slots.
    refreshNotice();
}

// Drops the old notice and chooses again by the number of missing sides: 2 gives the warning that
// no card photo was taken, 1 the milder information, and 0 leaves the holder empty.
void IdCardPhotosStatus::refreshNotice() {
    clearLayout(noticeHolder_);
    const int missing = missingIdCardSides(front_->storedPath(), back_->storedPath());
    InfoBox* box = nullptr;
    if (missing == 2) {
        box = notice(QStringLiteral("لسه مصورتش بطاقة العميل. الصور دي إثباتك لو حصل أي خلاف."),
                     NoticeKind::warning);
    } else if (missing == 1) {
        box = notice(QStringLiteral("ناقص 1 صورة."), NoticeKind::info);
    }
    if (box) {
        box->setObjectName(QStringLiteral("idCardNotice"));
        noticeHolder_->addWidget(box);
    }
}
