#include "Quorlith/Stores/Chat/MediaSaver.h"

#include "Quorlith/Platform/PrivateFolder.h"
#include "Quorlith/Stores/Chat/ChatMediaRules.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFuture>
#include <QPromise>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTemporaryDir>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcoronetworkreply.h>

#include <QFileInfo>
#include <QThreadPool>

#include <memory>

namespace {

// Copies the staged file into the folder under a free name, on the saver's own pool (a video of some
// hundred megabytes takes seconds to copy). The answer is the path written, or nothing.
QFuture<QString> copyMediaInBackground(QThreadPool& pool, QString staged, QString folder, QString fileName) {
    auto promise = std::make_shared<QPromise<QString>>();
    QFuture<QString> future = promise->future();
    promise->start();
    pool.start([promise, staged = std::move(staged), folder = std::move(folder), fileName = std::move(fileName)] {
        QString written;
        QFile source(staged);
        std::unique_ptr<QFile> target;
        if (QDir().mkpath(folder) && source.open(QIODevice::ReadOnly)) target = ChatMediaRules::claimFreeFile(folder, fileName);
        if (target) {
            bool copied = true;
            QByteArray piece;
            while (copied && !(piece = source.read(1 << 20)).isEmpty()) copied = target->write(piece) == piece.size();
            copied = copied && source.error() == QFileDevice::NoError && target->flush();
            target->close();
            if (copied) written = target->fileName();
            else target->remove();
        }
        promise->addResult(written);
        promise->finish();
    });
    return future;
}

}  // namespace

MediaSaver::MediaSaver(QNetworkAccessManager& network, QUrl serviceBase, QString downloads,
                       std::function<void(const QString&)> reveal, QObject* parent)
    : QObject(parent), network_(network), base_(std::move(serviceBase)), downloads_(std::move(downloads)),
      reveal_(std::move(reveal)), copies_(std::make_unique<QThreadPool>()) {
    copies_->setMaxThreadCount(2);
}

// The pool's end waits for a copy under way: no thread outlives the saver.
MediaSaver::~MediaSaver() = default;

QCoro::Task<QString> MediaSaver::save(ChatMedia media) {
    const QUrl url(media.url);
    if (!ChatMediaRules::mayLoad(url, base_)) co_return failedText;
    QPointer<MediaSaver> self(this);
    const std::optional<QString> root = PrivateFolder::root();
    if (!root) co_return failedText;
    // Held by this task until the copy has ended, then removed with everything in it.
    QTemporaryDir stage(QDir(*root).filePath(QStringLiteral("media-XXXXXX")));
    if (!stage.isValid()) co_return failedText;
    // The body goes to disk piece by piece under a neutral name; its real name needs the answer's type.
    QFile part(stage.filePath(QStringLiteral("download.part")));
    if (!part.open(QIODevice::WriteOnly)) co_return failedText;

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(60'000);
    QNetworkReply* reply = network_.get(request);
    bool written = true;
    auto drain = [reply, &part, &written] {
        const QByteArray piece = reply->readAll();
        if (!written || piece.isEmpty()) return;
        if (part.write(piece) != piece.size() || part.size() > maxBytes) {
            written = false;
            reply->abort();
        }
    };
    const QMetaObject::Connection reading = QObject::connect(reply, &QNetworkReply::readyRead, reply, drain);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > maxBytes) reply->abort();
    });
    co_await reply;
    QObject::disconnect(reading);
    drain();
    reply->deleteLater();
    part.close();
    if (!self || !written) co_return failedText;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300) co_return failedText;
    // A redirect may not leave for a place media may not come from.
    if (!ChatMediaRules::mayLoad(reply->url(), base_)) co_return failedText;
    const QString realType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    const QString type = realType.isEmpty() ? media.contentType.value_or(QString()) : realType;
    const bool video = ChatMediaRules::isVideo(media) || type.startsWith(QLatin1String("video/"));
    const QString fileName = ChatMediaRules::saveName(media.name, video, type, QDateTime::currentSecsSinceEpoch());
    const QString staged = stage.filePath(fileName);
    if (!part.rename(staged)) co_return failedText;

    const QString target = co_await copyMediaInBackground(*self->copies_, staged, downloads_, fileName);
    if (target.isEmpty()) co_return failedText;
    if (!self) co_return savedText;
    self->lastSaved_ = target;
    if (self->reveal_) self->reveal_(target);
    co_return savedText;
}

#include "moc_MediaSaver.cpp"
