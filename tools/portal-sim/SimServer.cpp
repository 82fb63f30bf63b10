#include "SimServer.h"

#include <chrono>
#include <thread>

#include <httplib.h>
#include <sys/socket.h>
#include <QJsonDocument>

#include "SimState.h"
#include "endpoints/Endpoints.h"

namespace portalsim {

namespace {

constexpr int kWorkerThreads = 32;  // delayed and trickled replies each hold a worker

void sendJson(httplib::Response& response, const QJsonDocument& document, int status = 200) {
    response.status = status;
    response.set_content(document.toJson(QJsonDocument::Compact).toStdString(),
                         "application/json; charset=utf-8");
}

void sendOk(httplib::Response& response) {
    sendJson(response, QJsonDocument(QJsonObject{{"ok", true}}));
}

void sendError(httplib::Response& response, int status, const QString& message) {
    sendJson(response, QJsonDocument(QJsonObject{{"error", message}}), status);
}

std::optional<QJsonObject> jsonObjectBody(const httplib::Request& request, httplib::Response& response) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(request.body), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        sendError(response, 400, QStringLiteral("the body must be a JSON object"));
        return std::nullopt;
    }
    return doc.object();
}

}  // namespace

SimServer::SimServer(SimContext context)
    : context_(context), http_(std::make_unique<httplib::Server>()), writer_(shutdown_) {
    registerEndpoints(router_, context_);
    http_->new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
    // The library's default also sets SO_REUSEPORT, which lets a second sim share a busy port silently;
    // a taken port must fail to bind instead.
    http_->set_socket_options([](socket_t socket) {
        int on = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    });
    // An idle keep-alive connection holds a worker until it times out; stopping must not wait long.
    http_->set_keep_alive_timeout(1);
    const auto handler = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); };
    http_->Get(".*", handler);
    http_->Post(".*", handler);
}

SimServer::~SimServer() = default;

int SimServer::bind(const std::string& host, int port) {
    int bound = -1;
    if (port == 0) {
        bound = http_->bind_to_any_port(host);
    } else if (http_->bind_to_port(host, port)) {
        bound = port;
    }
    if (bound > 0) hostPort_ = QStringLiteral("%1:%2").arg(QString::fromStdString(host)).arg(bound);
    return bound;
}

bool SimServer::run() {
    const bool served = http_->listen_after_bind();
    ended_ = true;
    return served;
}

void SimServer::stop() {
    shutdown_.trigger();
    // The library forgets a stop that comes before its accept loop runs (a SIGTERM right after the port
    // is printed, on a busy machine): wait until the loop runs, or has ended.
    while (!http_->is_running() && !ended_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    http_->stop();
}

void SimServer::handle(const httplib::Request& request, httplib::Response& response) {
    if (request.path.rfind("/__sim/", 0) == 0) {
        handleControl(request, response);
        return;
    }
    // Ranges are answered by the reply writer, which can also ignore them; the server object is ours and
    // not const, so dropping its pre-parsed ranges keeps the library from slicing the body a second time.
    const_cast<httplib::Request&>(request).ranges.clear();

    const SimRequest simRequest = SimRequest::fromHttp(request, hostPort_);
    log_.record(simRequest);
    const Fault fault = faults_.take(simRequest.path);
    const Handler* handler = router_.find(simRequest);
    Reply reply = handler ? (*handler)(simRequest) : Reply::notFound(simRequest.path);
    writer_.write(request, response, std::move(reply), fault);
}

void SimServer::handleControl(const httplib::Request& request, httplib::Response& response) {
    const std::string& path = request.path;
    const bool post = request.method == "POST";
    if (path == "/__sim/log" && !post) {
        sendJson(response, QJsonDocument(log_.toJson()));
    } else if (path == "/__sim/log/clear" && post) {
        log_.clear();
        sendOk(response);
    } else if (path == "/__sim/fault" && post) {
        const std::optional<QJsonObject> rule = jsonObjectBody(request, response);
        if (!rule) return;
        const QString error = faults_.add(*rule);
        if (!error.isEmpty()) {
            sendError(response, 400, error);
            return;
        }
        sendOk(response);
    } else if (path == "/__sim/faults" && !post) {
        sendJson(response, QJsonDocument(faults_.toJson()));
    } else if (path == "/__sim/faults/clear" && post) {
        faults_.clear();
        sendOk(response);
    } else if (path == "/__sim/state") {
        if (post) {
            const std::optional<QJsonObject> changes = jsonObjectBody(request, response);
            if (!changes) return;
            context_.state.merge(*changes);
        }
        sendJson(response, QJsonDocument(context_.state.snapshot()));
    } else {
        sendError(response, 404, QStringLiteral("no such control call"));
    }
}

}  // namespace portalsim
