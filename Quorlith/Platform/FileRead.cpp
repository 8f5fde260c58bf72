#include "Quorlith/Platform/FileRead.h"

#include <QFile>
#include <QPromise>
#include <QThreadPool>

#include <memory>

QFuture<std::optional<QByteArray>> readFileOffThread(QString path) {
    auto promise = std::make_shared<QPromise<std::optional<QByteArray>>>();
    QFuture<std::optional<QByteArray>> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, path] {
        QFile file(path);
        std::optional<QByteArray> bytes;
        if (file.open(QIODevice::ReadOnly)) {
            QByteArray read = file.readAll();
            if (file.error() == QFileDevice::NoError) bytes = std::move(read);
        }
        promise->addResult(bytes);
        promise->finish();
    });
    return future;
}
