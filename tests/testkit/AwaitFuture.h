#pragma once

#include <QEventLoop>
#include <QFuture>
#include <QFutureWatcher>
#include <QTimer>
#include <stdexcept>

// Runs the Qt event loop until the future finishes (the database starts on a later turn of the
// loop, so a plain wait would never end), then gives its result or rethrows its exception.
// Throws std::runtime_error when it does not finish within timeoutMs.
template <class T>
T awaitFuture(QFuture<T> future, int timeoutMs = 10000) {
    if (!future.isFinished()) {
        QEventLoop loop;
        QFutureWatcher<T> watcher;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(timeoutMs);
        watcher.setFuture(future);
        if (!future.isFinished()) loop.exec();
        if (!future.isFinished()) throw std::runtime_error("future did not finish in time");
    }
    if constexpr (std::is_void_v<T>) {
        future.waitForFinished();
    } else {
        return future.result();
    }
}
