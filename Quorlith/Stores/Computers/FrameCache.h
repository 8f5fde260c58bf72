#pragma once

#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QObject>
#include <QString>
#include <optional>

class Notices;
class Preferences;

// The last picture painted per machine, so the live screen paints at once when it opens or switches
// machine: the JPEG bytes in "<caches>/computer-frames/<sha-256 of the raw id>.jpg" (private to the
// user) and its `at` under "ql.frame.at.<raw id>". Remote screens can show mail and documents, so
// everything is wiped when the account changes or its sign-in ends.
//
// Decoding runs on the thread pool; the futures resolve there and are awaited on the GUI thread.
class FrameCache final : public QObject {
    Q_OBJECT
public:
    static inline const QString atKeyPrefix = QStringLiteral("ql.frame.at.");

    struct Decoded {
        QImage image;
        QByteArray bytes;  // the JPEG as received, for the cache
    };
    struct Cached {
        QImage image;
        std::optional<QString> at;
    };

    // `folder`: where the files go (the application gives "<caches>/computer-frames").
    FrameCache(Preferences& preferences, Notices& notices, QString folder, QObject* parent = nullptr);

    [[nodiscard]] static QString defaultFolder();
    [[nodiscard]] static QString fileName(const QString& machine);
    [[nodiscard]] QString filePath(const QString& machine) const;

    // A row's `frame`: strict standard base64 (alphabet only, length a multiple of four), then an image.
    // Nothing when either step fails.
    [[nodiscard]] static QFuture<std::optional<Decoded>> decodeFrame(QString base64);
    [[nodiscard]] static std::optional<Decoded> decodeNow(const QString& base64);

    // Writes the bytes (atomically; failures are silent) and remembers `at`.
    void save(const QByteArray& bytes, const QString& machine, const QString& at);
    // The cached picture of a machine, read and decoded off the GUI thread; nothing when there is none.
    [[nodiscard]] QFuture<std::optional<Cached>> load(const QString& machine) const;
    // Every cached picture and `at` removed.
    void clear();

private:
    Preferences& preferences_;
    QString folder_;
};
