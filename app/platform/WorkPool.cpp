/*
 * Builds the pool on the first call and never deletes it, so no destructor waits for jobs at exit.
 */
#include "platform/WorkPool.h"

#include <QThread>
#include <QThreadPool>
#include <algorithm>

QThreadPool& workThreadPool() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool();
        p->setMaxThreadCount(std::max(4, QThread::idealThreadCount()));
        p->setObjectName(QStringLiteral("workThreadPool"));
        return p;
    }();
    return *pool;
}
