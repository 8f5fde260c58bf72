#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <optional>

class AccountSession;
class Preferences;

// The unsent texts of the composer, one per conversation (keyed by the chat key: "bot:<id>", or
// "main:" and the chat id or "main"). The whole dictionary is kept as one JSON object of texts under
// "quorlith.drafts.v1" and the business's key made from it (the account-changed notice removes them
// all at the end of a session); a stored value that is not such an object (or holds anything but
// texts) reads as empty and is replaced by the next write.
//
// Writes are coalesced: typing writes at most every 500 ms; a move to another conversation, an
// emptied draft and a change of keyboard focus write what is pending at once. Those writes (a file
// sync each) run on a worker thread, one after another. The end of the store, quitting and the
// account session's close write synchronously, so nothing typed is lost and nothing lands after the
// account is gone.
class ChatDrafts final : public QObject {
    Q_OBJECT
public:
    // The drafts of the account session's business; nothing is written once the session closes.
    explicit ChatDrafts(AccountSession& account, QObject* parent = nullptr);
    // The drafts under the key without a business.
    explicit ChatDrafts(Preferences& preferences, QObject* parent = nullptr);
    ~ChatDrafts() override;

    [[nodiscard]] QString text(const QString& key) const { return drafts_.value(key); }
    [[nodiscard]] bool contains(const QString& key) const { return drafts_.contains(key); }
    [[nodiscard]] const QMap<QString, QString>& all() const { return drafts_; }
    // Keeps the text under the key (an empty text removes the key's entry) and schedules the write.
    void store(const QString& key, const QString& text);
    // Starts the write of what is pending now (on the worker).
    void flush();
    // The last write did not reach the preferences file: what is typed may not survive a restart.
    [[nodiscard]] bool writeFailing() const { return writeFailing_; }
    // A change waits for the interval before its write.
    [[nodiscard]] bool pending() const { return pending_; }
    // The preference the drafts are kept in.
    [[nodiscard]] const QString& storedKey() const { return key_; }

    static inline const QString preferenceKey = QStringLiteral("quorlith.drafts.v1");
    static constexpr int writeIntervalMs = 500;

Q_SIGNALS:
    // `writeFailing` changed.
    void writeFailingChanged();

private:
    ChatDrafts(Preferences& preferences, std::optional<QString> business, QObject* parent);
    [[nodiscard]] QByteArray encoded() const;
    void writeNow();
    void setWriteFailing(bool failing);

    Preferences& preferences_;
    QString key_;
    QMap<QString, QString> drafts_;
    QString lastKey_;       // the conversation of the last change
    bool pending_ = false;  // a change not yet handed to a write
    bool closed_ = false;   // the account session closed: nothing more is written
    bool writeFailing_ = false;
    QTimer timer_;
    QThreadPool writer_;    // one thread: writes land in the order they were made
};
