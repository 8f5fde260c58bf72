#pragma once

#include "tests/support/FakeService.h"
#include "tests/support/Waits.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTest>

// A request of the test's own, sent on the client's network to the test server and awaited until the
// server has answered it. Everything the client had started before (its coroutines run on, one event
// loop pass at a time, while this waits) has been handed to the server's connections by then, so a
// test can check that something was NOT sent without sleeping. The barrier's path is its own: it
// never counts among the routes a test looks at.
inline bool requestBarrier(QNetworkAccessManager& network, const FakeService& service) {
    static const QString path = QStringLiteral("/test/barrier");
    QNetworkReply* reply = network.get(QNetworkRequest(service.base().resolved(QUrl(path))));
    const bool answered = QTest::qWaitFor([reply] { return reply->isFinished(); }, QLTest::waitMs);
    reply->deleteLater();
    QCoreApplication::processEvents();
    return answered;
}
