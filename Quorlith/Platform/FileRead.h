#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <optional>

// The bytes of a file, read whole on a worker thread; none when it cannot be opened or read. Callers
// check its size first: this reads whatever is there.
[[nodiscard]] QFuture<std::optional<QByteArray>> readFileOffThread(QString path);
