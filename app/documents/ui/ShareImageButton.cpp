/*
 * Draws a widget off-screen into a PNG and passes it to the platform's share sheet when a button
 * is clicked. The click starts share(), which wraps the work in an output action; inside it the
 * builder makes a new view, renderViewToPng turns it into bytes, and those go out under a cleaned
 * file name. The button's preparing_ flag doubles as the action's busy flag, and setPreparing
 * keeps the button's text and enabled state in step with it.
 */
#include "documents/ui/ShareImageButton.h"

#include <QBuffer>
#include <QImage>
#include <QLayout>
#include <QPointer>
#include <memory>

#include "documents/DocumentFiles.h"
#include "kit/Icons.h"
#include "kit/OutputAction.h"
#include "kit/SnackBar.h"
#include "kit/Theme.h"
#include "platform/Platform.h"

namespace {

constexpr int pictureWidth = 1080;

}  // namespace

std::optional<QByteArray> renderViewToPng(QWidget* view) {
    // Ownership is taken before anything can return or throw, so the view is deleted on each way
    // out.
    std::unique_ptr<QWidget> owned(view);
    if (!view) return std::nullopt;
    try {
        view->setLayoutDirection(Qt::RightToLeft);
        // This has to be set before show(): the widget then goes through its normal showing and
        // layout without a window appearing.
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->setFixedWidth(pictureWidth);
        view->show();
        if (view->layout()) view->layout()->activate();
        // A view with wrapped text needs a height that depends on its width, so it is asked for
        // its height at 1080; other views give their size hint.
        const int height = view->hasHeightForWidth() ? view->heightForWidth(pictureWidth)
                                                     : view->sizeHint().height();
        // A plain widget without a layout has an invalid size hint of height -1 and ends here.
        if (height < 1) return std::nullopt;
        view->resize(pictureWidth, height);
        QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(1);
        // A new QImage holds uninitialised pixels, so whatever the view does not paint would
        // otherwise be noise.
        image.fill(Qt::transparent);
        view->render(&image);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG")) return std::nullopt;
        return png;
    } catch (...) {
        return std::nullopt;
    }
}

ShareImageButton::ShareImageButton(QString label, QString folderName, QString fileName,
                                   ViewBuilder builder, QWidget* parent)
    : QPushButton(parent),
      label_(std::move(label)),
      folderName_(std::move(folderName)),
      fileName_(std::move(fileName)),
      builder_(std::move(builder)) {
    setObjectName(QStringLiteral("shareImageButton"));
    setMinimumHeight(ControlHeight::button);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setIcon(glyphIcon(Glyph::image, IconSize::l, QColor::fromRgb(AppColor::white)));
    // Puts the first text on the button; label_ is already set by the initialiser list.
    setPreparing(false);
    connect(this, &QPushButton::clicked, this, [this] { share(); });
}

void ShareImageButton::setPreparing(bool preparing) {
    preparing_ = preparing;
    setText(preparing ? QStringLiteral("بيجهّز الصورة...") : label_);
    setEnabled(!preparing);
}

QCoro::Task<> ShareImageButton::share() {
    OutputAction action;
    action.view = this;
    action.busy = &preparing_;
    action.showBusy = [this](bool preparing) { setPreparing(preparing); };
    action.errorPrefix = QStringLiteral("حصلت مشكلة في المشاركة: ");
    auto sharing =
        runOutputAction(std::move(action), [this]() -> QCoro::Task<std::optional<QString>> {
            // Read while the button is there: the action calls this right after looking it up.
            const std::optional<QByteArray> png = renderViewToPng(builder_ ? builder_() : nullptr);
            // Without a picture the action ends with this message and the share sheet is not
            // called.
            if (!png) co_return QStringLiteral("مقدرناش نعمل الصورة — جرّب تاني");
            Platform::shareSheet().share(folderName_,
                                         safeFileName(fileName_) + QStringLiteral(".png"), *png);
            co_return std::nullopt;
        });
    co_await std::move(sharing);
}
