/*
 * Runs an HTTP server on a thread of its own. The port is bound on the caller's thread, so
 * baseUrl() is right once start() succeeds; stop() ends the listening and joins the thread.
 */
#include "testkit/LoopbackServer.h"

#include <httplib.h>

#include <chrono>
#include <thread>

LoopbackServer::LoopbackServer() : server_(std::make_unique<httplib::Server>()) {
    server_->set_read_timeout(5, 0);
    server_->set_write_timeout(5, 0);
    server_->set_keep_alive_timeout(1);
}

LoopbackServer::~LoopbackServer() {
    stop();
}

httplib::Server& LoopbackServer::server() {
    return *server_;
}

bool LoopbackServer::start() {
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) return false;
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // A stop() before the thread has begun to listen would be lost and the join would hang.
    for (int i = 0; i < 5000 && !server_->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return server_->is_running();
}

void LoopbackServer::stop() {
    // No thread is left after a failed bind or an earlier stop(), so the destructor may call this
    // again.
    if (!thread_.joinable()) return;
    server_->stop();
    thread_.join();
}

QString LoopbackServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}
