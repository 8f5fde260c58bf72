#pragma once

#include "Quorlith/Runner/Cancellation.h"

#include <QByteArray>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <optional>

class QNetworkAccessManager;

// The runner's link to the service's runner API: every request of the runner (beats, claims, renewals,
// progress, results, reports, key requests) goes out here, with the machine token, to a path held to the
// one request-path guard. It keeps no state and never throws: an answer's status is 0 when no HTTP
// answer came.
class RunnerLink final {
public:
    struct Config {
        QUrl api;             // the service's base address
        QString machine;      // the name under which the service registered this computer
        QString token;        // the machine token
        QStringList folders;  // the folders the owner granted to jobs
        QString account;      // the signed-in account and chosen business the runner works for; a
        QString business;     // result waiting on disk is only ever sent under the same
        // Two configurations of one runner: the same service, machine and token (folders aside).
        [[nodiscard]] bool sameRunner(const Config& other) const;
    };

    // The answer of a runner request: its status (0 when no HTTP answer came) and body.
    struct Answer {
        int status = 0;
        std::optional<QByteArray> body;
    };

    static constexpr double requestSeconds = 20;
    static constexpr double claimSeconds = 40;
    static constexpr double resultSeconds = 30;

    // The path of one job, its id encoded as one segment.
    [[nodiscard]] static QString jobPath(const QString& job);
    [[nodiscard]] static bool isSuccess(int status);
    // A result answer after which the service has the result, or never will.
    [[nodiscard]] static bool isFinalResultAnswer(int status);

    // Sent on `manager` (the runner's network); nothing goes out once it is gone.
    static QCoro::Task<Answer> post(QPointer<QNetworkAccessManager> manager, Config config, QString path, QJsonObject body, double timeout, CancelToken cancel = {});
    static QCoro::Task<Answer> postBytes(QPointer<QNetworkAccessManager> manager, Config config, QString path, QByteArray body, double timeout, CancelToken cancel = {});
};
