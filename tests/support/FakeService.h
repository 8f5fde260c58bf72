#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

// A real HTTP server on 127.0.0.1 with an ephemeral port, run in its own thread. Tests script it route
// by route, feed event streams chunk by chunk, and read back every request it received.
class FakeService final {
public:
    struct Request {
        QString method;
        QString path;                      // with its query, as sent
        QMap<QString, QString> headers;    // names in lower case
        QByteArray body;
        [[nodiscard]] QString header(const QString& name) const { return headers.value(name.toLower()); }
        [[nodiscard]] bool hasHeader(const QString& name) const { return headers.contains(name.toLower()); }
    };

    class Hold;

    struct Response {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        QList<std::pair<QByteArray, QByteArray>> headers;
        // Waits, unsent, until the test releases the hold; then goes out whole. There is no timed
        // delay: a state shown while an answer is slow is held, and an answer that must miss a time
        // limit is held past it (never released), so no check depends on the machine's speed.
        std::shared_ptr<Hold> hold;

        static Response json(const QByteArray& body, int status = 200) { return {status, body}; }
        static Response html(int status = 200) {
            return {status, "<html><body>Not here</body></html>", "text/html; charset=utf-8"};
        }
        static Response empty(int status) { return {status, {}, {}}; }

        // This answer, held at the service until `until` is released.
        [[nodiscard]] Response held(std::shared_ptr<Hold> until) const {
            Response copy = *this;
            copy.hold = std::move(until);
            return copy;
        }
    };

    using Handler = std::function<Response(const Request&)>;

    // A held-open answer whose body the test writes piece by piece.
    class Stream {
    public:
        virtual ~Stream() = default;
        virtual void push(const QByteArray& chunk) = 0;
        virtual void finish() = 0;     // ends the body normally
        virtual void cut() = 0;        // drops the connection mid-body
        [[nodiscard]] virtual bool opened() const = 0;     // a client has connected to it
        [[nodiscard]] virtual bool clientGone() const = 0; // the client closed its side
    };

    // A latch the test releases: every answer held by it waits at the service until release(), and every
    // one after goes at once. A service that stops lets its held answers go unanswered (the connection
    // closes), so no server thread outlives its test. Safe to use from any thread.
    class Hold {
    public:
        void release();
        [[nodiscard]] bool released() const;
        [[nodiscard]] int waiting() const;   // answers held at this moment

    private:
        friend class FakeService;
        bool wait();   // true once released; false when the service stopped first
        void stop();

        mutable std::mutex mutex_;
        std::condition_variable changed_;
        bool released_ = false;
        bool stopped_ = false;
        int waiting_ = 0;
    };
    [[nodiscard]] static std::shared_ptr<Hold> hold() { return std::make_shared<Hold>(); }

    // Holds a handler's answer until the test lets it go. Handlers capture it by value: a request that
    // comes in after the test function has returned touches nothing of that function's frame. The
    // service opens every gate when it stops, so no held answer delays the end of a test.
    class Gate {
    public:
        // True when let through; false when the time ran out or the service stopped. Without a time it
        // waits until opened or stopped.
        bool wait(int ms = -1);
        void open(int count = 1);
        void stop();

    private:
        std::mutex mutex_;
        std::condition_variable changed_;
        int permits_ = 0;
        bool stopped_ = false;
    };
    [[nodiscard]] std::shared_ptr<Gate> gate();

    FakeService();
    ~FakeService();
    FakeService(const FakeService&) = delete;
    FakeService& operator=(const FakeService&) = delete;

    [[nodiscard]] QUrl base() const;
    [[nodiscard]] int port() const;

    // A route: "GET", "/api/x". A route path with a "?" must match the query too; one without matches
    // any query. The newest route for a method and path wins.
    void on(const QString& method, const QString& path, Response response);
    void on(const QString& method, const QString& path, Handler handler);
    // Answers given in turn, the last one repeated.
    void onSequence(const QString& method, const QString& path, QList<Response> responses);
    // An event stream (or any held-open answer) on the route.
    std::shared_ptr<Stream> stream(const QString& method, const QString& path, int status = 200,
                                   QByteArray contentType = "text/event-stream");

    // Requests no route answers are asked of the server at `base` instead (the stand-in's demo, say),
    // with `headers` set over the client's own (its token, for one); its answer is passed back whole.
    // Scripted routes still win, so a test can change one answer over a full workspace.
    void forwardUnscripted(const QUrl& base, QList<std::pair<QByteArray, QByteArray>> headers = {});
    // A forwarded JSON answer's body is passed through `edit` first (an empty function passes it as it
    // came): the same workspace answered a second, different time. Called on the server's thread.
    void editForwarded(std::function<QByteArray(const QString& path, const QByteArray& body)> edit);

    // Answers are compressed as the client accepts, as the service's are (on at first). Off, every answer
    // goes as it is: a figure of the memory of the process this server runs in then leaves out the
    // server's own encoders.
    void setCompression(bool on);

    [[nodiscard]] QList<Request> requests() const;
    [[nodiscard]] QList<Request> requests(const QString& method, const QString& path) const;
    [[nodiscard]] int count(const QString& method, const QString& path) const;
    void clearRequests();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
