#include "kit/ProviderView.h"

#include <QApplication>
#include <QLayout>
#include <QProgressBar>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "kit/Actions.h"
#include "kit/TurnQueue.h"
#include "shell/Providers.h"

void clearLayout(QLayout* layout) {
    if (!layout) return;
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // A focused widget that hides hands the focus to the next field in Tab order with
            // its whole text selected, where a keystroke would replace it; the focus stays on
            // the widget that holds the layout instead.
            QWidget* focused = QApplication::focusWidget();
            if (focused && (focused == w || w->isAncestorOf(focused)) && layout->parentWidget())
                layout->parentWidget()->setFocus(Qt::OtherFocusReason);
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            clearLayout(inner);
        }
        delete item;
    }
}

QWidget* makeSpinner(QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(QStringLiteral("spinner"));
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(120, 6);
    return bar;
}

ProviderView::ProviderView(QWidget* parent) : QWidget(parent), column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
}

void ProviderView::watch(ProviderBase* provider) {
    if (!provider) return;
    watched_.emplace_back(provider);
    connect(provider, &ProviderBase::changed, this, &ProviderView::scheduleRebuild);
}

void ProviderView::scheduleRebuild() {
    if (pending_) return;
    pending_ = true;
    // Through the turn queue: one change can rebuild many views at once.
    runInTurns(this, [this] {
        pending_ = false;
        if (QWidget* hidden = hiddenAncestor()) {
            // Not on screen: rebuilt when the page that hides it is shown again.
            stale_ = true;
            if (hidden != watchedAncestor_) {
                if (watchedAncestor_) watchedAncestor_->removeEventFilter(this);
                watchedAncestor_ = hidden;
                hidden->installEventFilter(this);
            }
            return;
        }
        rebuild();
    });
}

QWidget* ProviderView::hiddenAncestor() const {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (w->testAttribute(Qt::WA_WState_ExplicitShowHide) && w->isHidden()) return w;
    }
    return nullptr;
}

bool ProviderView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedAncestor_ && event->type() == QEvent::Show) {
        watchedAncestor_->removeEventFilter(this);
        watchedAncestor_ = nullptr;
        if (stale_) scheduleRebuild();
    }
    return QWidget::eventFilter(watched, event);
}

void ProviderView::rebuild() {
    for (const QPointer<ProviderBase>& provider : watched_)
        if (!provider) return;
    stale_ = false;
    if (watchedAncestor_) {
        watchedAncestor_->removeEventFilter(this);
        watchedAncestor_ = nullptr;
    }
    const ViewState now = state();
    if (now.slot == ViewState::Slot::data && shown_ == ViewState::Slot::data && updateData()) {
        afterRebuild();
        return;
    }
    clearLayout(column_);
    shown_ = now.slot;
    switch (now.slot) {
        case ViewState::Slot::loading:
            buildLoading(column_);
            break;
        case ViewState::Slot::error:
            buildError(column_, now.failure);
            break;
        case ViewState::Slot::empty:
            buildEmpty(column_);
            break;
        case ViewState::Slot::data:
            buildData(column_);
            break;
    }
    // The new slot shows at once rather than on a later turn of the event loop, so the view
    // never stands empty for a frame.
    for (int i = 0; i < column_->count(); ++i) {
        QWidget* w = column_->itemAt(i)->widget();
        if (w && !w->testAttribute(Qt::WA_WState_ExplicitShowHide)) w->show();
    }
    afterRebuild();
}

void ProviderView::buildLoading(QVBoxLayout* column) {
    column->addWidget(makeSpinner(this), 0, Qt::AlignCenter);
}

void ProviderView::buildError(QVBoxLayout* column, const std::exception_ptr& failure) {
    column->addWidget(buildFriendlyErrorBox(failure, this));
}

void ProviderView::buildEmpty(QVBoxLayout*) {}
