#include "tests/support/FakeService.h"

#include "standin/ListenQueue.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <vector>
#include <deque>
#include <mutex>
#include <thread>

namespace {

QString key(const QString& method, const QString& path) { return method.toUpper() + QLatin1Char(' ') + path; }

// The body of a held-open answer: chunks queued by the test, written by the server thread.
class QueuedStream final : public FakeService::Stream {
public:
    void push(const QByteArray& chunk) override {
        std::lock_guard lock(mutex);
        chunks.push_back(chunk);
        ready.notify_all();
    }
    void finish() override { end(false); }
    void cut() override { end(true); }
    bool opened() const override { return isOpened.load(); }
    bool clientGone() const override { return isClientGone.load(); }

    void end(bool abrupt) {
        std::lock_guard lock(mutex);
        finished = true;
        cutOff = abrupt;
        ready.notify_all();
    }

    // Called from the server thread: waits for the next chunk. Returns false to drop the connection.
    bool pump(httplib::DataSink& sink, const std::atomic<bool>& stopping) {
        isOpened = true;
        std::unique_lock lock(mutex);
        while (true) {
            if (!chunks.empty()) {
                const QByteArray chunk = chunks.front();
                chunks.pop_front();
                lock.unlock();
                if (!sink.is_writable() || !sink.write(chunk.constData(), size_t(chunk.size()))) {
                    isClientGone = true;
                    return false;
                }
                return true;
            }
            if (finished) {
                if (cutOff) return false;
                sink.done();
                return true;
            }
            if (stopping) return false;
            ready.wait_for(lock, std::chrono::milliseconds(50));
            // Notice a client that went away while nothing was being written.
            if (chunks.empty() && !finished && !sink.is_writable()) {
                isClientGone = true;
                return false;
            }
        }
    }

    std::mutex mutex;
    std::condition_variable ready;
    std::deque<QByteArray> chunks;
    bool finished = false;
    bool cutOff = false;
    std::atomic<bool> isOpened{false};
    std::atomic<bool> isClientGone{false};
};

struct Route {
    FakeService::Handler handler;
    std::shared_ptr<QueuedStream> stream;
    int streamStatus = 200;
    QByteArray streamType;
};

}

struct FakeService::Impl {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::atomic<bool> stopping{false};
    std::atomic<bool> compression{true};
    mutable std::mutex mutex;
    QMap<QString, Route> routes;
    QList<Request> log;
    QUrl forwardBase;
    QList<std::pair<QByteArray, QByteArray>> forwardHeaders;
    std::function<QByteArray(const QString&, const QByteArray&)> forwardEdit;
    std::vector<std::weak_ptr<Gate>> gates;
    std::vector<std::weak_ptr<Hold>> holds;   // the holds answers have waited on

    // Asks the other server; a failure to reach it answers 502.
    void forward(const Request& request, httplib::Response& res) {
        QUrl base;
        QList<std::pair<QByteArray, QByteArray>> extra;
        std::function<QByteArray(const QString&, const QByteArray&)> edit;
        {
            std::lock_guard lock(mutex);
            base = forwardBase;
            extra = forwardHeaders;
            edit = forwardEdit;
        }
        httplib::Client client(base.host().toStdString(), base.port(80));
        client.set_connection_timeout(5);
        client.set_read_timeout(10);
        httplib::Request out;
        out.method = request.method.toStdString();
        out.path = request.path.toStdString();
        for (auto it = request.headers.cbegin(); it != request.headers.cend(); ++it) {
            // Asked plain: the answer is passed back as the body the other server meant.
            if (it.key() == u"host" || it.key() == u"content-length" || it.key() == u"connection" || it.key() == u"accept-encoding")
                continue;
            bool replaced = false;
            for (const auto& [name, value] : extra) replaced = replaced || it.key() == QString::fromLatin1(name).toLower();
            if (!replaced) out.headers.emplace(it.key().toStdString(), it.value().toStdString());
        }
        for (const auto& [name, value] : extra) out.headers.emplace(name.toStdString(), value.toStdString());
        out.body = request.body.toStdString();
        const httplib::Result answer = client.send(out);
        if (!answer) {
            res.status = 502;
            return;
        }
        res.status = answer->status;
        for (const auto& [name, value] : answer->headers) {
            const QString lower = QString::fromStdString(name).toLower();
            if (lower == u"content-length" || lower == u"transfer-encoding" || lower == u"connection" || lower == u"content-type" ||
                lower == u"content-encoding")
                continue;
            res.set_header(name, value);
        }
        const std::string type = answer->get_header_value("Content-Type");
        if (edit && QString::fromStdString(type).contains(QLatin1String("json"))) {
            const QByteArray edited = edit(request.path, QByteArray::fromStdString(answer->body));
            res.set_content(edited.toStdString(), type);
            return;
        }
        res.set_content(answer->body, type);
    }

    std::optional<Route> find(const QString& method, const QString& pathWithQuery) {
        std::lock_guard lock(mutex);
        const QString exact = key(method, pathWithQuery);
        if (routes.contains(exact)) return routes.value(exact);
        const QString bare = key(method, pathWithQuery.section(QLatin1Char('?'), 0, 0));
        if (routes.contains(bare)) return routes.value(bare);
        return std::nullopt;
    }

    // False when the service stopped before the hold was released.
    bool waitFor(const std::shared_ptr<Hold>& hold) {
        {
            std::lock_guard lock(mutex);
            if (stopping) return false;
            holds.push_back(hold);
        }
        return hold->wait();
    }

    // The HTTP library parses multipart bodies into parts and keeps no raw bytes; the form is written
    // back here in its one canonical shape. Tests pin the exact size through Content-Length too.
    static QByteArray readBody(const httplib::Request& req, const httplib::ContentReader& reader) {
        QByteArray body;
        if (!req.is_multipart_form_data()) {
            reader([&](const char* data, size_t length) {
                body.append(data, qsizetype(length));
                return true;
            });
            return body;
        }
        const std::string type = req.get_header_value("Content-Type");
        const QByteArray boundary = QByteArray::fromStdString(type.substr(type.find("boundary=") + 9));
        reader(
            [&](const httplib::MultipartFormData& part) {
                if (!body.isEmpty()) body += "\r\n";
                body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" +
                        QByteArray::fromStdString(part.name) + "\"; filename=\"" + QByteArray::fromStdString(part.filename) +
                        "\"\r\nContent-Type: " + QByteArray::fromStdString(part.content_type) + "\r\n\r\n";
                return true;
            },
            [&](const char* data, size_t length) {
                body.append(data, qsizetype(length));
                return true;
            });
        body += "\r\n--" + boundary + "--\r\n";
        return body;
    }

    httplib::Server::HandlerResponse handle(const httplib::Request& req, httplib::Response& res, QByteArray body) {
        // The server compresses an answer by what the request accepts, read after the handler; the
        // request is the server's own, handed to the handler as const only.
        if (!compression) const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
        Request request;
        request.method = QString::fromStdString(req.method);
        request.path = QString::fromStdString(req.target);
        for (const auto& [name, value] : req.headers)
            request.headers.insert(QString::fromStdString(name).toLower(), QString::fromStdString(value));
        request.body = std::move(body);
        {
            std::lock_guard lock(mutex);
            log.append(request);
        }
        const std::optional<Route> route = find(request.method, request.path);
        bool forwarding = false;
        {
            std::lock_guard lock(mutex);
            forwarding = forwardBase.isValid();
        }
        if (!route && forwarding) {
            forward(request, res);
            return httplib::Server::HandlerResponse::Handled;
        }
        if (!route) {
            res.status = 404;
            res.set_content("{\"error\":\"no route in the test server\"}", "application/json");
            return httplib::Server::HandlerResponse::Handled;
        }
        if (route->stream) {
            res.status = route->streamStatus;
            auto stream = route->stream;
            const std::string type = route->streamType.toStdString();
            res.set_chunked_content_provider(type, [this, stream](size_t, httplib::DataSink& sink) {
                return stream->pump(sink, stopping);
            });
            return httplib::Server::HandlerResponse::Handled;
        }
        const Response answer = route->handler(request);
        if (answer.hold && !waitFor(answer.hold)) {
            res.status = 503;
            return httplib::Server::HandlerResponse::Handled;
        }
        res.status = answer.status;
        for (const auto& [name, value] : answer.headers) res.set_header(name.toStdString(), value.toStdString());
        if (!answer.body.isEmpty() || !answer.contentType.isEmpty())
            res.set_content(answer.body.toStdString(), answer.contentType.toStdString());
        return httplib::Server::HandlerResponse::Handled;
    }
};

FakeService::FakeService() : impl_(std::make_unique<Impl>()) {
    // Every method and path goes to the one router; the regular handlers (not the pre-routing hook)
    // run after the body has been read.
    const auto route = [impl = impl_.get()](const httplib::Request& req, httplib::Response& res) {
        impl->handle(req, res, QByteArray::fromStdString(req.body));
    };
    const auto routeWithBody = [impl = impl_.get()](const httplib::Request& req, httplib::Response& res,
                                                    const httplib::ContentReader& reader) {
        impl->handle(req, res, Impl::readBody(req, reader));
    };
    impl_->server.Get(".*", route).Post(".*", routeWithBody).Put(".*", routeWithBody).Patch(".*", routeWithBody)
        .Delete(".*", routeWithBody).Options(".*", route);
    // One request per connection: a worker never waits on an idle keep-alive socket when the server stops.
    impl_->server.set_keep_alive_max_count(1);
    impl_->port = bindWithRoom(impl_->server, "127.0.0.1", 0);
    impl_->thread = std::thread([impl = impl_.get()] { impl->server.listen_after_bind(); });
    // stop() does nothing before the server runs, so a service destroyed at once would never end.
    while (!impl_->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeService::~FakeService() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
        for (auto& route : impl_->routes)
            if (route.stream) route.stream->end(true);
        for (const auto& held : impl_->gates)
            if (const auto gate = held.lock()) gate->stop();
        for (const auto& held : impl_->holds)
            if (const auto hold = held.lock()) hold->stop();
    }
    impl_->server.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

bool FakeService::Gate::wait(int ms) {
    std::unique_lock lock(mutex_);
    const auto through = [this] { return permits_ > 0 || stopped_; };
    if (ms < 0)
        changed_.wait(lock, through);
    else if (!changed_.wait_for(lock, std::chrono::milliseconds(ms), through))
        return false;
    if (stopped_) return false;
    --permits_;
    return true;
}

void FakeService::Gate::open(int count) {
    {
        std::lock_guard lock(mutex_);
        permits_ += count;
    }
    changed_.notify_all();
}

void FakeService::Gate::stop() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    changed_.notify_all();
}

void FakeService::Hold::release() {
    {
        std::lock_guard lock(mutex_);
        released_ = true;
    }
    changed_.notify_all();
}

bool FakeService::Hold::released() const {
    std::lock_guard lock(mutex_);
    return released_;
}

int FakeService::Hold::waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_;
}

bool FakeService::Hold::wait() {
    std::unique_lock lock(mutex_);
    ++waiting_;
    changed_.wait(lock, [this] { return released_ || stopped_; });
    --waiting_;
    return released_;
}

void FakeService::Hold::stop() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    changed_.notify_all();
}

std::shared_ptr<FakeService::Gate> FakeService::gate() {
    auto made = std::make_shared<Gate>();
    std::lock_guard lock(impl_->mutex);
    impl_->gates.push_back(made);
    return made;
}

QUrl FakeService::base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(impl_->port)); }
int FakeService::port() const { return impl_->port; }

void FakeService::on(const QString& method, const QString& path, Response response) {
    on(method, path, Handler([response](const Request&) { return response; }));
}

void FakeService::on(const QString& method, const QString& path, Handler handler) {
    std::lock_guard lock(impl_->mutex);
    impl_->routes.insert(key(method, path), Route{std::move(handler), nullptr, 0, {}});
}

void FakeService::onSequence(const QString& method, const QString& path, QList<Response> responses) {
    auto next = std::make_shared<std::atomic<int>>(0);
    on(method, path, Handler([responses, next](const Request&) {
        const int index = next->fetch_add(1);
        return responses.at(std::min<qsizetype>(index, responses.size() - 1));
    }));
}

std::shared_ptr<FakeService::Stream> FakeService::stream(const QString& method, const QString& path, int status,
                                                         QByteArray contentType) {
    auto stream = std::make_shared<QueuedStream>();
    std::lock_guard lock(impl_->mutex);
    impl_->routes.insert(key(method, path), Route{{}, stream, status, std::move(contentType)});
    return stream;
}

void FakeService::forwardUnscripted(const QUrl& base, QList<std::pair<QByteArray, QByteArray>> headers) {
    std::lock_guard lock(impl_->mutex);
    impl_->forwardBase = base;
    impl_->forwardHeaders = std::move(headers);
}

void FakeService::editForwarded(std::function<QByteArray(const QString& path, const QByteArray& body)> edit) {
    std::lock_guard lock(impl_->mutex);
    impl_->forwardEdit = std::move(edit);
}

void FakeService::setCompression(bool on) { impl_->compression = on; }

QList<FakeService::Request> FakeService::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->log;
}

QList<FakeService::Request> FakeService::requests(const QString& method, const QString& path) const {
    QList<Request> matching;
    for (const Request& request : requests())
        if (request.method == method.toUpper() &&
            (request.path == path || (!path.contains(QLatin1Char('?')) &&
                                      request.path.section(QLatin1Char('?'), 0, 0) == path)))
            matching.append(request);
    return matching;
}

int FakeService::count(const QString& method, const QString& path) const {
    return int(requests(method, path).size());
}

void FakeService::clearRequests() {
    std::lock_guard lock(impl_->mutex);
    impl_->log.clear();
}
