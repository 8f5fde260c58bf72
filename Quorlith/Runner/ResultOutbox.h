#pragma once

#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <optional>

// Where a finished job's result waits until the service has it: one private file (0600 in a 0700
// folder) per service, machine, account and business. A result is bound to the ones that made it: it
// is only ever handed back to the same binding, so another account or business signed in on this
// computer never sends it (it waits for its own to come back). Safe from any thread (files only).
class ResultOutbox final {
public:
    struct Binding {
        QUrl api;
        QString machine;
        QString account;
        QString business;
        friend bool operator==(const Binding&, const Binding&) = default;
    };
    struct Unsent {
        QString job;
        QJsonObject body;
    };

    // `folder`: the private folder the files live in (made when missing).
    explicit ResultOutbox(QString folder);

    // The folder a runner uses when its owner names none: the application's data folder.
    [[nodiscard]] static QString defaultFolder();

    [[nodiscard]] QString pathFor(const Binding& binding) const;
    // The binding's waiting result; nothing when none waits (an unreadable file is removed).
    [[nodiscard]] std::optional<Unsent> load(const Binding& binding) const;
    // Keeps the result on disk (synced); false when it could not.
    bool save(const Binding& binding, const Unsent& unsent) const;
    void clear(const Binding& binding) const;

private:
    QString folder_;
};
