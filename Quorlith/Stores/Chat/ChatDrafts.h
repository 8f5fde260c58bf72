#pragma once

#include <QMap>
#include <QString>

class Preferences;

// The unsent texts of the composer, one per conversation (keyed by the chat key: "bot:<id>", or
// "main:" and the chat id or "main"). The whole dictionary is kept as one JSON object of texts under
// "quorlith.drafts.v1" and written whole on every change; a stored value that is not such an object
// (or holds anything but texts) reads as empty and is replaced by the next write.
class ChatDrafts final {
public:
    explicit ChatDrafts(Preferences& preferences);

    [[nodiscard]] QString text(const QString& key) const { return drafts_.value(key); }
    [[nodiscard]] bool contains(const QString& key) const { return drafts_.contains(key); }
    [[nodiscard]] const QMap<QString, QString>& all() const { return drafts_; }
    // Keeps the text under the key (an empty text removes the key's entry) and writes the dictionary.
    void store(const QString& key, const QString& text);

    static inline const QString preferenceKey = QStringLiteral("quorlith.drafts.v1");

private:
    void write();

    Preferences& preferences_;
    QMap<QString, QString> drafts_;
};
