#include "Quorlith/Runner/RunnerLink.h"

#include "Quorlith/Runner/RunnerHttp.h"
#include "Quorlith/Service/API.h"
#include "Quorlith/Service/Network.h"
#include "Quorlith/Service/RequestPath.h"
#include "Quorlith/Wire/Json.h"

bool RunnerLink::Config::sameRunner(const Config& other) const {
    return api == other.api && machine == other.machine && token == other.token;
}

QString RunnerLink::jobPath(const QString& job) { return QStringLiteral("/api/home-base/jobs/") + API::encodePathSegment(job); }

bool RunnerLink::isSuccess(int status) { return status >= 200 && status <= 299; }

// Besides 400, 401 and 409, every refusal of the service itself is final too (404 for a job it no longer
// knows, say): sent again forever it would hold back every later job of this computer. No answer, a
// server error or "try later" (408, 425, 429) keeps the result for another attempt.
bool RunnerLink::isFinalResultAnswer(int status) {
    if (isSuccess(status)) return true;
    return status >= 400 && status <= 499 && status != 408 && status != 425 && status != 429;
}

QCoro::Task<RunnerLink::Answer> RunnerLink::post(QPointer<QNetworkAccessManager> manager, Config config, QString path, QJsonObject body,
                                                 double timeout, CancelToken cancel) {
    co_return co_await postBytes(manager, config, path, Json::serialize(body), timeout, cancel);
}

QCoro::Task<RunnerLink::Answer> RunnerLink::postBytes(QPointer<QNetworkAccessManager> manager, Config config, QString path, QByteArray body, double timeout,
                                                      CancelToken cancel) {
    // The path goes after the service base's own path, through the one request-path guard: a path it
    // refuses is never sent, and neither is the token.
    const std::optional<QUrl> url = RequestPath::resolveUnder(config.api, path);
    if (!url) co_return Answer{};

    QNetworkRequest request = Network::request(*url);
    request.setRawHeader("Authorization", "Bearer " + config.token.toUtf8());
    request.setRawHeader("Content-Type", "application/json");
    const RunnerHttp::Answer answer = co_await RunnerHttp::send(manager, request, "POST", body, timeout, cancel);
    Answer made;
    made.status = answer.isHttp ? answer.status : 0;
    if (answer.isHttp) made.body = answer.body;
    co_return made;
}
