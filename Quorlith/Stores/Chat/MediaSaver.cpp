#include "Quorlith/Stores/Chat/MediaSaver.h"

#include "Quorlith/Platform/PrivateFolder.h"
#include "Quorlith/Stores/Chat/ChatMediaRules.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTemporaryDir>
#include <qcoro/qcoronetworkreply.h>

MediaSaver::MediaSaver(QNetworkAccessManager& network, QUrl serviceBase, QString downloads, QObject* parent)
    : QObject(parent), network_(network), base_(std::move(serviceBase)), downloads_(std::move(downloads)) {}

QCoro::Task<QString> MediaSaver::save(ChatMedia media) {
    const QUrl url(media.url);
    if (!ChatMediaRules::mayLoad(url, base_)) co_return failedText;
    QPointer<MediaSaver> self(this);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(60'000);
    QNetworkReply* reply = network_.get(request);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > maxBytes) reply->abort();
    });
    co_await reply;
    reply->deleteLater();
    if (!self) co_return failedText;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300) co_return failedText;
    // A redirect may not leave for a place media may not come from.
    if (!ChatMediaRules::mayLoad(reply->url(), base_)) co_return failedText;
    const QByteArray data = reply->readAll();
    const QString realType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    const QString type = realType.isEmpty() ? media.contentType.value_or(QString()) : realType;
    const bool video = ChatMediaRules::isVideo(media) || type.startsWith(QLatin1String("video/"));
    const QString fileName = ChatMediaRules::saveName(media.name, video, type, QDateTime::currentSecsSinceEpoch());

    const std::optional<QString> root = PrivateFolder::root();
    if (!root) co_return failedText;
    QTemporaryDir stage(QDir(*root).filePath(QStringLiteral("media-XXXXXX")));
    if (!stage.isValid()) co_return failedText;
    const QString staged = stage.filePath(fileName);
    {
        QFile file(staged);
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) co_return failedText;
    }
    if (!QDir().mkpath(downloads_)) co_return failedText;
    const QString target = ChatMediaRules::freePath(downloads_, fileName);
    if (!QFile::copy(staged, target)) co_return failedText;
    lastSaved_ = target;
    co_return savedText;
}

#include "moc_MediaSaver.cpp"
