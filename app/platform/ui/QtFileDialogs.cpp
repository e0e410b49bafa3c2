#include "platform/ui/QtFileDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>
#include <array>
#include <functional>

namespace {

// The columns of Qt's file list: name, size, kind, date.
enum FileColumn { nameColumn, sizeColumn, kindColumn, dateColumn };

// Qt writes the sizes and dates of its file list in the system's locale (English on most Linux
// desktops: "KiB", "Dec") and the kind of a folder without a translation: the program's own
// texts take their place. The files the dialog must not offer are left out; the rows keep the
// file model's own order (folders first), which sorts itself.
class ArabicFileColumns : public QSortFilterProxyModel {
  public:
    ArabicFileColumns(std::function<bool(const QString&)> hidden, QObject* parent)
        : QSortFilterProxyModel(parent), hidden_(std::move(hidden)) {}

    void sort(int column, Qt::SortOrder order) override {
        QAbstractProxyModel::sort(column, order);
    }

    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || index.column() == nameColumn)
            return QSortFilterProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        switch (index.column()) {
            case sizeColumn:
                return files->isDir(source) ? QString() : fileSizeText(files->size(source));
            case kindColumn:
                if (files->isDir(source)) return QStringLiteral("مجلد");
                break;
            case dateColumn:
                return fileDateText(files->lastModified(source));
            default:
                break;
        }
        return QSortFilterProxyModel::data(index, role);
    }

  protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (!hidden_ || !files) return true;
        const QModelIndex source = files->index(row, nameColumn, parent);
        return files->isDir(source) || !hidden_(files->filePath(source));
    }

  private:
    std::function<bool(const QString&)> hidden_;
};

// Qt's own dialog opens with its places list squeezed to a sliver at the reading start and the
// name column cut: each gets room the first time it shows.
class RoomyFileDialog : public QObject {
  public:
    explicit RoomyFileDialog(QFileDialog* dialog) : QObject(dialog), dialog_(dialog) {
        dialog->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != dialog_ || event->type() != QEvent::Show || done_) return false;
        done_ = true;
        fitToScreen();
        if (auto* splitter = dialog_->findChild<QSplitter*>(QStringLiteral("splitter"))) {
            const int width = splitter->width();
            const int places = std::clamp(width / 4, 140, 220);
            if (splitter->count() == 2) splitter->setSizes({places, width - places});
        }
        if (auto* tree = dialog_->findChild<QTreeView*>(QStringLiteral("treeView")))
            tree->header()->resizeSection(nameColumn, std::max(tree->width() / 2, 200));
        return false;
    }

  private:
    // The dialog within its screen, frame and all: what its rows ask for beyond the screen's
    // width comes off the "look in" box, which then cuts its path. Done as it shows, with the
    // sizes its polished style gives.
    void fitToScreen() {
        const QScreen* screen = dialog_->screen();
        auto* lookIn = dialog_->findChild<QComboBox*>(QStringLiteral("lookInCombo"));
        if (!screen || !lookIn || !dialog_->layout()) return;
        const int frame = std::max(dialog_->frameGeometry().width() - dialog_->width(), 0);
        const QSize room = screen->availableGeometry().size() - QSize(frame, frame);
        const int over = dialog_->minimumSizeHint().width() - room.width();
        if (over > 0) {
            lookIn->setMinimumWidth(std::max(lookIn->minimumWidth() - over, 0));
            dialog_->layout()->activate();
        }
        if (dialog_->width() > room.width() || dialog_->height() > room.height())
            dialog_->resize(dialog_->size().boundedTo(room).expandedTo(dialog_->minimumSize()));
    }

    QFileDialog* dialog_;
    bool done_ = false;
};

// The width the rest of the "look in" row takes: its label and the buttons beside the box.
int lookInRowRest(const QFileDialog* dialog) {
    int rest = 0;
    if (const auto* label = dialog->findChild<QLabel*>(QStringLiteral("lookInLabel")))
        rest += label->sizeHint().width();
    for (const char* name : {"backButton", "forwardButton", "toParentButton", "newFolderButton",
                             "listModeButton", "detailModeButton"})
        if (const auto* b = dialog->findChild<QToolButton*>(QString::fromLatin1(name)))
            rest += b->sizeHint().width();
    // The row's spacing and the dialog's margins.
    return rest + 8 * dialog->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing) + 48;
}

// Qt's box draws its text in the program's reading direction, whatever its own: a path laid right
// to left loses its leading "/" to the far end, where the box cuts it with the last folder's
// end. The box is drawn here as the style draws it, but its path left to right, whole or cut at
// folder boundaries (folderPathFitting); the text drawn is kept in the box's "shownPath".
class LeftToRightPathBox : public QObject {
  public:
    explicit LeftToRightPathBox(QComboBox* box) : QObject(box), box_(box) {
        box->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != box_ || event->type() != QEvent::Paint || box_->isEditable()) return false;
        QStyleOptionComboBox option;
        option.initFrom(box_);
        option.direction = Qt::LeftToRight;
        option.editable = false;
        option.frame = box_->hasFrame();
        option.subControls = QStyle::SC_All;
        option.iconSize = box_->iconSize();
        option.currentIcon = box_->itemIcon(box_->currentIndex());
        const QRect field = box_->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                          QStyle::SC_ComboBoxEditField, box_);
        const int iconRoom = option.currentIcon.isNull() ? 0 : option.iconSize.width() + 4;
        option.currentText =
            folderPathFitting(box_->currentText(), box_->fontMetrics(), field.width() - iconRoom);
        box_->setProperty("shownPath", option.currentText);
        QStylePainter painter(box_);
        painter.setLayoutDirection(Qt::LeftToRight);
        painter.setPen(box_->palette().color(QPalette::Text));
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
        return true;
    }

  private:
    QComboBox* box_;
};

// Room in the "look in" box for the folder's path (at least a usual one) beside its icon, as
// the style measures a box for a text; on a screen too narrow for it the path is cut, and the
// box's tool tip holds it whole.
void fitLookInToPath(QFileDialog* dialog, QComboBox* lookIn, const QScreen* screen) {
    constexpr int usualPathLetters = 40;
    const QString path = QDir::toNativeSeparators(dialog->directory().absolutePath());
    const QFontMetrics metrics = lookIn->fontMetrics();
    const int text =
        std::max(metrics.averageCharWidth() * usualPathLetters, metrics.horizontalAdvance(path));
    QStyleOptionComboBox option;
    option.initFrom(lookIn);
    option.editable = lookIn->isEditable();
    option.currentText = path;
    option.iconSize = lookIn->iconSize();
    // The icon, the gap after it and the text, as the box draws them.
    const QSize contents(lookIn->iconSize().width() + 4 + text,
                         std::max(metrics.height(), lookIn->iconSize().height()));
    int width =
        lookIn->style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, lookIn).width();
    if (screen)
        width = std::min(width, screen->availableGeometry().width() - lookInRowRest(dialog));
    lookIn->setMinimumWidth(std::max(width, 0));
    // A path reads left to right ("/tmp/..."), even in a dialog that reads right to left.
    lookIn->setLayoutDirection(Qt::LeftToRight);
    new LeftToRightPathBox(lookIn);
    lookIn->setToolTip(path);
    QObject::connect(dialog, &QFileDialog::directoryEntered, lookIn, [lookIn](const QString& to) {
        lookIn->setToolTip(QDir::toNativeSeparators(to));
    });
}

}  // namespace

QString folderPathFitting(const QString& path, const QFontMetrics& metrics, int width) {
    const auto fits = [&](const QString& t) { return metrics.horizontalAdvance(t) <= width; };
    if (fits(path)) return path;
    const QChar separator = QDir::separator();
    const QStringList parts = path.split(separator);
    const QString gap = QString(u'\u2026');
    // The root and the first folder ("/tmp"), then the root alone ("/"), each with as many of the
    // last folders as fit after a "…".
    for (const qsizetype head : {qsizetype(2), qsizetype(1)}) {
        if (parts.size() <= head) continue;
        const QString start = parts.mid(0, head).join(separator) + separator + gap;
        for (qsizetype from = head + 1; from < parts.size(); ++from) {
            const QString cut = start + separator + parts.mid(from).join(separator);
            if (fits(cut)) return cut;
        }
    }
    // Not even the last folder fits after the root: the last folder is cut at its end.
    const QString root = parts.size() > 1 ? parts.first() + separator + gap + separator : QString();
    return root + metrics.elidedText(parts.last(), Qt::ElideRight,
                                     std::max(width - metrics.horizontalAdvance(root), 0));
}

QString fileSizeText(qint64 bytes) {
    if (bytes < 1024) return QString::number(std::max<qint64>(bytes, 0)) + QStringLiteral(" بايت");
    static const std::array<QString, 4> units{QStringLiteral("ك.بايت"), QStringLiteral("م.بايت"),
                                              QStringLiteral("غ.بايت"), QStringLiteral("ت.بايت")};
    double amount = static_cast<double>(bytes) / 1024;
    std::size_t unit = 0;
    while (amount >= 1024 && unit + 1 < units.size()) {
        amount /= 1024;
        ++unit;
    }
    return QLocale::c().toString(amount, 'f', amount < 10 ? 1 : 0) + u' ' + units[unit];
}

QString fileDateText(const QDateTime& at) {
    if (!at.isValid()) return {};
    const QDateTime local = at.toLocalTime();
    const QDate day = local.date();
    // The months as the program writes them; every digit Latin.
    const QString month = QLocale(QLocale::Arabic, QLocale::Egypt).monthName(day.month());
    return QString::number(day.day()) + u' ' + month + u' ' + QString::number(day.year()) + u' ' +
           QLocale::c().toString(local.time(), QStringLiteral("HH:mm"));
}

void dressQtFileDialog(QFileDialog* dialog, std::function<bool(const QString&)> hidden) {
    auto* columns = new ArabicFileColumns(std::move(hidden), dialog);
    dialog->setProxyModel(columns);
    // The sizes, kinds and dates whole, once a folder's files are in.
    auto* tree = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    if (auto* files = qobject_cast<QFileSystemModel*>(columns->sourceModel()); files && tree)
        QObject::connect(files, &QFileSystemModel::directoryLoaded, tree, [tree] {
            for (int c : {sizeColumn, kindColumn, dateColumn}) tree->resizeColumnToContents(c);
        });
    // The kinds of files by their names alone: the patterns beside an Arabic name ("الصور
    // (*.jpg ...)") would be reordered into a jumble right to left.
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    const QWidget* parent = dialog->parentWidget();
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    // Qt's own dialog opens narrow: its "look in" box shows a bare folder icon, not where the
    // user is.
    if (auto* lookIn = dialog->findChild<QComboBox*>(QStringLiteral("lookInCombo"))) {
        fitLookInToPath(dialog, lookIn, screen);
        // The dialog within the screen: what the rest of its rows ask for comes off the box.
    }
    QSize size = dialog->sizeHint().expandedTo(dialog->minimumSizeHint());
    if (screen) size = size.boundedTo(screen->availableGeometry().size());
    dialog->resize(size);
    new RoomyFileDialog(dialog);
}
