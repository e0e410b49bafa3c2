/*
 * Turns a stage into its Arabic line and carries progress reports to one callback. The relay and
 * its reporter copies share one State. A report is first compared with the last one let through
 * and numbered under the mutex, then given at once on the UI thread or queued to it from another
 * thread. The number lets give drop a report that a newer one has overtaken.
 */
#include "backup/BackupProgress.h"

#include <QCoreApplication>
#include <QThread>
#include <mutex>

QString backupProgressText(BackupProgress::Stage stage) {
    using S = BackupProgress::Stage;
    switch (stage) {
        case S::snapshot:
            return QStringLiteral("بناخد صورة من البيانات...");
        case S::verifying:
            return QStringLiteral("بنتأكد إن النسخة سليمة...");
        case S::packing:
            return QStringLiteral("بنجهّز ملف النسخة...");
        case S::reading:
            return QStringLiteral("بنفحص النسخة...");
        case S::safetyCopy:
            return QStringLiteral("بناخد نسخة أمان من بياناتك الحالية...");
        case S::photos:
            return QStringLiteral("بنرجّع الصور...");
        case S::replacing:
            return QStringLiteral("بنبدّل البيانات...");
        case S::done:
            return QStringLiteral("خلصنا.");
    }
    return {};
}

struct ProgressRelay::State {
    BackupProgressCallback callback;
    std::mutex mutex;
    // Under the mutex: the last report let through, and the count of reports let through.
    BackupProgress::Stage stage = BackupProgress::Stage::done;
    // A report without a measure has percent -1, so -2 lets even a first report of done with 0 of
    // 0 through.
    std::int64_t percent = -2;
    std::uint64_t issued = 0;
    // On the UI thread only: whether the relay still lives, and the newest report given.
    bool open = true;
    std::uint64_t given = 0;

    void give(std::uint64_t number, const BackupProgress& progress) {
        // Worker report 4 may still be queued when report 5 is given directly on the UI thread; 4
        // then arrives with given at 5 and is dropped.
        if (!open || number <= given) return;
        given = number;
        callback(progress);
    }
};

ProgressRelay::ProgressRelay(BackupProgressCallback callback) {
    if (!callback) return;
    reporter_.state_ = std::make_shared<State>();
    reporter_.state_->callback = std::move(callback);
}

ProgressRelay::~ProgressRelay() {
    // Queued calls hold the State too, so it can outlive the relay; open is what stops them. It
    // has no lock, hence the destruction on the UI thread.
    if (reporter_.state_) reporter_.state_->open = false;
}

void ProgressRelay::Reporter::operator()(const BackupProgress& progress) const {
    if (!state_) return;
    std::uint64_t number = 0;
    {
        std::lock_guard lock(state_->mutex);
        // Integer division gives whole percents: 1999 of 200000 is 0, 2000 is 1.
        const auto percent = progress.total > 0 ? progress.done * 100 / progress.total : -1;
        if (progress.stage == state_->stage && percent == state_->percent) return;
        state_->stage = progress.stage;
        state_->percent = percent;
        number = ++state_->issued;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    if (QThread::currentThread() == app->thread()) {
        state_->give(number, progress);
        return;
    }
    QMetaObject::invokeMethod(
        app, [state = state_, number, progress] { state->give(number, progress); },
        Qt::QueuedConnection);
}
