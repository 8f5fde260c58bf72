#pragma once

#include <QObject>
#include <QString>
#include <optional>

class Preferences;

// The name the bots call the user by, kept on this computer: the first name the sign-in service
// reported ("ql.profile.firstName") and the name the user chose ("ql.profile.ownName"), which wins.
// The chosen name is mirrored in `name` for views; everything else is plain preference work.
class YourNameStore final : public QObject {
    Q_OBJECT
public:
    explicit YourNameStore(Preferences& preferences, QObject* parent = nullptr);

    // The chosen name as stored, or empty.
    [[nodiscard]] const QString& name() const { return name_; }
    // Reads the chosen name from the preferences again.
    void reload();

    // Stores the chosen name, trimmed and cut to 30 graphemes; empty text removes it. `name` follows
    // shortly after, not within the call.
    void saveOwnName(const QString& text);
    // Removes both names and the pending mark (the sign-in was cleared).
    void forget();
    // Keeps a first name from sign-in when it looks like one, and removes any earlier one otherwise.
    void storeFirstName(const QString& text);
    // The trimmed first name when it is one word of 2 to 20 letters ("-" and "'" allowed), or nothing.
    [[nodiscard]] static std::optional<QString> cleanFirstName(const QString& text);
    // The chosen name, else the first name from sign-in, else nothing.
    [[nodiscard]] std::optional<QString> preferredName() const;
    // The chosen name as stored (trimmed, at most 30 graphemes), or nothing.
    [[nodiscard]] std::optional<QString> storedOwnName() const;

    static inline const QString firstNameKey = QStringLiteral("ql.profile.firstName");
    static inline const QString ownNameKey = QStringLiteral("ql.profile.ownName");
    static inline const QString pendingKey = QStringLiteral("ql.profile.ownName.pending");

    [[nodiscard]] Preferences& preferences() const { return preferences_; }

Q_SIGNALS:
    void changed();

private:
    void reloadSoon();
    Preferences& preferences_;
    QString name_;
};
