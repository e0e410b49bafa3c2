// The one widget of the platform services: the file dialog of the image picker.
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QPointer>
#include <QScreen>
#include <QSplitter>
#include <QTreeView>
#include <algorithm>

#include "platform/ImagePicker.h"
#include "platform/ui/ImageFileDialog.h"

namespace {

// Qt's own dialog (where the system has none) opens with its places list squeezed to a sliver
// at the reading start and the name column cut: each gets room the first time it shows.
class RoomyFileDialog : public QObject {
  public:
    explicit RoomyFileDialog(QFileDialog* dialog) : QObject(dialog), dialog_(dialog) {
        dialog->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != dialog_ || event->type() != QEvent::Show || done_) return false;
        done_ = true;
        if (auto* splitter = dialog_->findChild<QSplitter*>(QStringLiteral("splitter"))) {
            const int width = splitter->width();
            const int places = std::clamp(width / 4, 140, 220);
            if (splitter->count() == 2) splitter->setSizes({places, width - places});
        }
        if (auto* tree = dialog_->findChild<QTreeView*>(QStringLiteral("treeView")))
            tree->header()->resizeSection(0, std::max(tree->width() / 2, 200));
        return false;
    }

  private:
    QFileDialog* dialog_;
    bool done_ = false;
};

}  // namespace

QFileDialog* newImageFileDialog(QWidget* parent, const QString& title) {
    auto* dialog = new QFileDialog(parent, title, imagePickerStartFolder(),
                                   QStringLiteral("الصور (*.jpg *.jpeg *.png *.bmp *.gif *.webp "
                                                  "*.heic *.JPG *.JPEG *.PNG)"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    if (!parent) dialog->setLayoutDirection(QApplication::layoutDirection());
    // Qt's own dialog opens narrow: its "look in" box shows a bare folder icon, not where the
    // user is. Room for a usual folder path beside the buttons, and the dialog as wide as that
    // needs (within the screen).
    if (auto* lookIn = dialog->findChild<QComboBox*>(QStringLiteral("lookInCombo"))) {
        constexpr int pathLetters = 40;
        // The letters of the folder it opens in (at least those of a usual path), the folder's
        // icon, and about two icons' room for the arrow and frame.
        const QFontMetrics metrics = lookIn->fontMetrics();
        const int letters = std::max(metrics.averageCharWidth() * pathLetters,
                                     metrics.horizontalAdvance(dialog->directory().absolutePath()));
        lookIn->setMinimumWidth(letters + lookIn->iconSize().width() * 3);
    }
    QSize size = dialog->sizeHint().expandedTo(dialog->minimumSizeHint());
    if (QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
    dialog->resize(size);
    new RoomyFileDialog(dialog);
    return dialog;
}

std::optional<QString> FileDialogImagePicker::chooseFile(const QString& title) {
    QPointer<QFileDialog> dialog = newImageFileDialog(QApplication::activeWindow(), title);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!dialog) return std::nullopt;
    const QStringList files = accepted ? dialog->selectedFiles() : QStringList();
    delete dialog;
    if (files.isEmpty() || files.first().isEmpty()) return std::nullopt;
    return files.first();
}
