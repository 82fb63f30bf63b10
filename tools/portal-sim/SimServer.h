#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "Faults.h"
#include "ReplyWriter.h"
#include "RequestLog.h"
#include "Router.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace portalsim {

class Catalogue;
class ImageStore;
class SimState;

// What the endpoint groups share.
struct SimContext {
    const Catalogue& catalogue;
    SimState& state;
    ImageStore& images;
};

// The HTTP side: routes portal requests to the endpoint groups (logging each and applying the fault
// switches) and serves the control API under /__sim/.
class SimServer {
public:
    explicit SimServer(SimContext context);
    ~SimServer();

    // Binds host:port (port 0: any free port); returns the port, or -1.
    int bind(const std::string& host, int port);
    // Serves until stop(); false when the server could not run.
    bool run();
    // Safe from any thread.
    void stop();

private:
    void handle(const httplib::Request& request, httplib::Response& response);
    void handleControl(const httplib::Request& request, httplib::Response& response);

    SimContext context_;
    std::unique_ptr<httplib::Server> http_;
    Router router_;
    RequestLog log_;
    FaultTable faults_;
    ShutdownSignal shutdown_;
    ReplyWriter writer_;
    QString hostPort_;
    std::atomic<bool> ended_{false};
};

}  // namespace portalsim
