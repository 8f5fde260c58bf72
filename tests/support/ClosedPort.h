#pragma once

#include <QHostAddress>
#include <QTcpServer>

// A loopback port that nothing listens on: the kernel's pick for a listener that is closed at once, so a
// connection there is refused. Another program could take the port in the meantime; the tests that use it
// only need a refusal that does not come from a test's own server.
[[nodiscard]] inline int closedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const int port = server.serverPort();
    server.close();
    return port;
}
