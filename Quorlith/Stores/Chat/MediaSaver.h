#pragma once

#include "Quorlith/Wire/ChatRecords.h"

#include <QObject>
#include <QUrl>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;
class QThreadPool;

// Saves a media file of the chat into the Downloads folder. Long-lived (the account's), so a save
// finishes even when its item leaves the screen. The download is written as it arrives into a private
// temporary folder (never held whole in memory), copied into Downloads on a thread of the saver's own pool
// (joined when the saver ends), and the staging folder removed after; nothing already in Downloads is
// overwritten, and two saves at once each claim a name of their own. A saved file is then
// shown in the file manager through `reveal`.
class MediaSaver final : public QObject {
    Q_OBJECT
public:
    MediaSaver(QNetworkAccessManager& network, QUrl serviceBase, QString downloads,
               std::function<void(const QString&)> reveal, QObject* parent = nullptr);
    ~MediaSaver() override;

    // The feedback line: "Saved to Downloads." or "It could not be saved. Try again.".
    QCoro::Task<QString> save(ChatMedia media);
    // The path of the last file saved (shown in the file manager by the item).
    [[nodiscard]] const QString& lastSaved() const { return lastSaved_; }

    static inline const QString savedText = QStringLiteral("Saved to Downloads.");
    static inline const QString failedText = QStringLiteral("It could not be saved. Try again.");
    static constexpr qint64 maxBytes = qint64(512) * 1024 * 1024;

private:
    QNetworkAccessManager& network_;
    QUrl base_;
    QString downloads_;
    std::function<void(const QString&)> reveal_;
    QString lastSaved_;
    std::unique_ptr<QThreadPool> copies_;
};
