#pragma once

#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Service/API.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

// What a request routine needs, for tests of one store or screen (the whole application is AppWorld):
// a network manager and a notice centre. Declared before the stores that use it, so it outlives them.
struct TestNet {
    QNetworkAccessManager network;
    Notices notices;

    [[nodiscard]] API::Links links() {
        API::Links made;
        made.network = &network;
        made.notices = &notices;
        return made;
    }
    [[nodiscard]] API api(const QUrl& base, AccessTokens* tokens) { return API(base, tokens, links()); }

    // Ends the requests still out when a test is over (a watch between polls, a page's last action), so
    // their tasks finish instead of waiting on a network that is gone. A read that fails this way is sent
    // once more at once, so this goes on until nothing is out.
    void endOpenRequests() {
        for (int round = 0; round < 10; ++round) {
            QList<QNetworkReply*> open;
            for (QNetworkReply* reply : network.findChildren<QNetworkReply*>())
                if (!reply->isFinished()) open.append(reply);
            if (open.isEmpty()) return;
            for (QNetworkReply* reply : open) reply->abort();
            QCoreApplication::processEvents();
        }
    }
};
