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
#include <QLocale>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStyleOptionComboBox>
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
    lookIn->setToolTip(path);
    QObject::connect(dialog, &QFileDialog::directoryEntered, lookIn, [lookIn](const QString& to) {
        lookIn->setToolTip(QDir::toNativeSeparators(to));
    });
}

}  // namespace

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
    if (auto* lookIn = dialog->findChild<QComboBox*>(QStringLiteral("lookInCombo")))
        fitLookInToPath(dialog, lookIn, screen);
    QSize size = dialog->sizeHint().expandedTo(dialog->minimumSizeHint());
    if (screen) size = size.boundedTo(screen->availableGeometry().size());
    dialog->resize(size);
    new RoomyFileDialog(dialog);
}
