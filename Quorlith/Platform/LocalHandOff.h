#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// One message to the instance listening on a local socket, sent without waiting on the calling thread:
// connect, write, disconnect. `done` gets true once the message was written, false when nobody listens
// or `waitMs` passed first. It is always called later, from the event loop (never from inside send),
// so a caller may start the loop after sending. Needs a QCoreApplication.
namespace LocalHandOff {
void send(const QString& path, QByteArray message, int waitMs, std::function<void(bool sent)> done);
}
