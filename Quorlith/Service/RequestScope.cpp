#include "Quorlith/Service/RequestScope.h"

#include <QNetworkReply>

RequestScope::RequestScope(QObject* parent) : QObject(parent) {}

RequestScope::~RequestScope() { close(); }

void RequestScope::track(QNetworkReply* reply) {
    if (closed_) {
        reply->abort();
        return;
    }
    replies_.append(reply);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { replies_.removeOne(reply); });
    connect(reply, &QObject::destroyed, this, [this, reply] { replies_.removeOne(reply); });
}

void RequestScope::close() {
    closed_ = true;
    // abort() finishes the reply synchronously, which removes it from the list: work on a copy.
    const QList<QNetworkReply*> open = std::exchange(replies_, {});
    for (QNetworkReply* reply : open) {
        disconnect(reply, nullptr, this, nullptr);
        if (reply->isRunning()) reply->abort();
    }
}

#include "moc_RequestScope.cpp"
