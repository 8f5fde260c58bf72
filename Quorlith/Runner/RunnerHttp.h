#pragma once

#include "Quorlith/Platform/Failure.h"
#include "Quorlith/Runner/Cancellation.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>
#include <optional>

class QNetworkAccessManager;

// The runner's own exchange over the network manager its owner hands down: unlike the service routine it
// adds no header of its own, throws nothing, retries nothing and tells the ways a request can get no
// answer apart (the local model servers word them differently).
namespace RunnerHttp {

// The most of an answer's body that is read: a larger answer is cut off, the request ends as one that
// got no usable answer (`tooLarge`), and the job or the service call that needed it fails with a
// sentence that says so.
inline constexpr qint64 bodyCap = 32 * 1024 * 1024;

struct Answer {
    bool isHttp = false;
    int status = 0;  // 0 when no HTTP answer came
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    bool timedOut = false;   // nothing moved for the whole timeout
    bool cancelled = false;  // the task's cancellation aborted it
    bool tooLarge = false;   // the body grew past bodyCap; nothing of it is kept
    QString errorText;       // the network layer's words when there was no HTTP answer
};

// Sends one request on `manager` and waits for the whole answer. `timeout` bounds each wait for data, as
// the platform's request timeout does. A cancellation aborts the request. Without a manager (its owner
// has gone) nothing is sent.
// At most `limit` bytes of the body are read (bodyCap unless the caller bounds it tighter).
QCoro::Task<Answer> send(QPointer<QNetworkAccessManager> manager, QNetworkRequest request, QByteArray method, std::optional<QByteArray> body, double timeout,
                         CancelToken cancel = {}, qint64 limit = bodyCap);

}

// A request that got no HTTP answer, as the failure of a job that needed it.
class RequestFailure final : public Failure {
public:
    enum class Kind { timedOut, cannotConnect, hostNotFound, connectionLost, cancelled, tooLarge, other };
    explicit RequestFailure(const RunnerHttp::Answer& answer);
    RequestFailure(Kind kind, QString detail) : kind_(kind), detail_(std::move(detail)) {}

    [[nodiscard]] QString text() const override;
    [[nodiscard]] Kind kind() const { return kind_; }
    // Whether nothing was listening or answering at the address (the four cases a local server that is
    // not running gives).
    [[nodiscard]] bool nothingAnswered() const;

private:
    Kind kind_;
    QString detail_;
};
