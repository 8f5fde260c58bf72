#pragma once

#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Service/API.h"

#include <QNetworkAccessManager>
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
};
