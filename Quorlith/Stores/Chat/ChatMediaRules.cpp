/*
 * Plain-value decisions about chat media: whether a job is still running, how long to wait between
 * checks, what may be fetched, and what a saved file is called. The functions share no state.
 * Saving takes two steps: saveName turns an arbitrary name into a bare file name, and
 * claimFreeFile then turns that into an open file on disk.
 */
#include "Quorlith/Stores/Chat/ChatMediaRules.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace ChatMediaRules {

bool isSettled(const QString& status) {
    static const QStringList settled{QStringLiteral("done"), QStringLiteral("failed"), QStringLiteral("refused"),
                                     QStringLiteral("rejected"), QStringLiteral("expired")};
    return settled.contains(status);
}

bool isVideo(const ChatMedia& media) {
    return media.kind == QLatin1String("video") || media.contentType.value_or(QString()).startsWith(QLatin1String("video/"));
}

bool isMaking(const AskThreadMessage& message, const QList<ChatMedia>& files, const std::optional<QString>& status) {
    // Files passed in replace the message's own media; in the same way a given status overrides
    // the stored one, even when it is empty.
    const QList<ChatMedia>& shown = files.isEmpty() ? message.media : files;
    const QString current = status ? *status : message.mediaStatus.value_or(QString());
    return message.mediaJob.has_value() && shown.isEmpty() && !isSettled(current);
}

// Multiplying before dividing keeps the half in integer arithmetic: 4500 gives 6750, and 10125
// gives 15187, which the cap cuts to 15000.
qint64 nextWait(qint64 waitMs) { return std::min<qint64>(waitMs * 3 / 2, 15000); }

bool mayLoad(const QUrl& url, const QUrl& serviceBase) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    if (url.scheme() == QLatin1String("https")) return true;
    // An omitted port reads as -1, so "host" and "host:8080" are different origins.
    return url.scheme() == serviceBase.scheme() && url.host() == serviceBase.host()
        && url.port(-1) == serviceBase.port(-1);
}

QString saveName(const std::optional<QString>& name, bool video, const QString& contentType, qint64 secondsSince1970) {
    const QString extension = video ? QStringLiteral("mp4")
        : contentType.contains(QLatin1String("png"), Qt::CaseInsensitive) ? QStringLiteral("png")
                                                                          : QStringLiteral("jpg");
    QString base;
    if (name) {
        // Traced: "pics/.trip.v2.png" becomes ".trip.v2.png", then "trip.v2.png", then "trip.v2",
        // and a video is saved as "trip.v2.mp4".
        QString last = name->section(u'/', -1);
        last.remove(QChar(u'\\'));
        QString clean;
        for (QChar c : last)
            if (c.category() != QChar::Other_Control && c.category() != QChar::Other_Format) clean += c;
        while (clean.startsWith(u'.')) clean.remove(0, 1);
        if (const qsizetype dot = clean.lastIndexOf(u'.'); dot > 0) clean.truncate(dot);
        base = clean.trimmed();
    }
    if (base.isEmpty()) base = QStringLiteral("quorlith-") + QString::number(secondsSince1970);
    return base + u'.' + extension;
}

std::unique_ptr<QFile> claimFreeFile(const QString& folder, const QString& fileName) {
    const QDir dir(folder);
    const QFileInfo info(fileName);
    for (int n = 1; n < 10'000; ++n) {
        // For a taken "trip.v2.jpg" the second try is "trip.v2 2.jpg", since completeBaseName cuts
        // at the last dot.
        const QString candidate =
            n == 1 ? dir.filePath(fileName)
                   : dir.filePath(info.completeBaseName() + QStringLiteral(" ") + QString::number(n) + u'.' + info.suffix());
        auto file = std::make_unique<QFile>(candidate);
        // NewOnly makes the existence check and the creation one step, so a file that appears in
        // between is not truncated.
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) return file;
        if (!QFileInfo::exists(candidate)) return nullptr;  // not taken, yet not made: the folder refuses
    }
    return nullptr;
}

}
