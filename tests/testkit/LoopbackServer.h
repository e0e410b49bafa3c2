#pragma once

#include <QString>
#include <memory>
#include <thread>

namespace httplib {
class Server;
}

// A fake outside server for tests: cpp-httplib bound to 127.0.0.1 on a port the system picks,
// answering on its own thread from the handlers a test sets on server() before start(). The
// handlers run on that thread, so whatever they share with the test is guarded by the test.
// Every request is bounded in time on both sides, so a test never hangs on a stuck exchange.
class LoopbackServer {
  public:
    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    httplib::Server& server();
    // Binds and starts listening; false when no port could be had.
    bool start();
    void stop();
    int port() const { return port_; }
    // "http://127.0.0.1:<port>", without a trailing slash.
    QString baseUrl() const;

  private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
};
