#pragma once

#include <QCoroTask>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "customers/CustomerPhotos.h"
#include "data/Rows.h"
#include "kit/ProviderView.h"

class AppScope;
class InfoBox;
class QGraphicsView;
class QHBoxLayout;
class QGraphicsPixmapItem;
class QVBoxLayout;

// The identity-card section of the customer file and its parts: the two card sides' slots, the
// extra photos and the full-page viewer. Without manageCustomers everything only shows: no
// picking, replacing or deleting.

// "تمسح الصورة؟": true only when the user chooses "امسحها".
QCoro::Task<bool> confirmDeletePhoto(QWidget* context);

// A picture file drawn to cover the widget with rounded corners; the broken-image glyph when
// the file does not decode.
class PhotoPicture : public QWidget {
  public:
    PhotoPicture(const QString& file, double radius, QWidget* parent = nullptr);
    bool isBroken() const { return image_.isNull(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage image_;
    double radius_;
};

// A full page on black: the picture fitted inside, zoomed with the wheel or the pinch and moved
// by dragging; "غيّرها" runs replace, "امسحها" asks and runs the delete action, then closes.
// Without actions the buttons are not shown.
class PhotoViewerPage : public QWidget {
  public:
    using DeleteAction = std::function<QCoro::Task<>()>;
    PhotoViewerPage(const QString& file, const QString& title, std::function<void()> replace,
                    DeleteAction deleteAction, QWidget* parent = nullptr);
    double zoom() const { return zoom_; }
    void zoomBy(double factor);
    QCoro::Task<> deletePhotoAndClose();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* buildBar(const QString& title);
    QWidget* buildView(const QString& file);
    QHBoxLayout* buildButtons(std::function<void()> replace);
    void fit();
    QGraphicsView* view_;
    QGraphicsPixmapItem* item_ = nullptr;
    DeleteAction delete_;
    double zoom_ = 1.0;  // 1: fitted into the page
};

// The slot of one card side: the picture (or "صوّر"), its delete button and the kind's label.
class PhotoSlot : public QWidget {
  public:
    PhotoSlot(AppScope& scope, const Customer& customer, PhotoKind kind,
              std::function<void()> changed = {}, QWidget* parent = nullptr);
    bool isBusy() const { return busy_; }
    const OptText& storedPath() const { return stored_; }
    // A tap on the box: picks a picture, or opens the viewer when there is one.
    void tapBox();
    QCoro::Task<> takePhoto();
    QCoro::Task<> deletePhoto();

  private:
    void refresh();
    bool mayWrite() const;

    QPointer<AppScope> scope_;
    std::int64_t customerId_;
    PhotoKind kind_;
    OptText stored_;
    std::function<void()> changed_;
    bool busy_ = false;
    QWidget* box_;
    QVBoxLayout* boxLayout_;
};

// "صور تانية": a tile per extra photo, newest first, and the add tile.
class ExtraPhotosBlock : public ProviderView {
  public:
    ExtraPhotosBlock(AppScope& scope, std::int64_t customerId, QWidget* parent = nullptr);
    bool isBusy() const { return busy_; }
    QCoro::Task<> addPhoto();
    QCoro::Task<> deletePhoto(ExtraPhoto photo);

  protected:
    ViewState state() override { return ViewState::data(); }
    void buildData(QVBoxLayout* column) override;

  private:
    QWidget* buildTile(const ExtraPhoto& photo, bool mayEdit);
    QWidget* buildAddTile();
    void openViewer(const QString& file, const ExtraPhoto& photo, bool mayEdit);

    QPointer<AppScope> scope_;
    std::int64_t customerId_;
    std::shared_ptr<FutureProvider<std::vector<ExtraPhoto>>> photos_;
    bool busy_ = false;
};

// The section card "بطاقة العميل" of the customer file: the notice of missing card sides, the
// national-id field, the two slots and the extra photos.
class IdCardPhotosStatus : public QWidget {
  public:
    IdCardPhotosStatus(AppScope& scope, const Customer& customer, QWidget* parent = nullptr);

  private:
    void refreshNotice();
    QVBoxLayout* noticeHolder_;
    PhotoSlot* front_;
    PhotoSlot* back_;
};
