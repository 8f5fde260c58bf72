#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

class Notices;
class QProcess;

// The open remote desktop sessions of one account and business, keyed "<bot key>|<machine>" in the
// order they were opened. Each session is a viewer process (the separate "quorlith-remote-view"
// program, which holds the web engine so the application never loads it); the viewer's address, with
// its socket token, goes to it on standard input, never on the command line. Closing the sheet keeps
// a session; "End this session", "Reconnect", the account notice and the end of the account session
// end it (the viewer process ends with its page and connection).
class DeskSessions final : public QObject {
    Q_OBJECT
public:
    struct Live {
        QProcess* viewer = nullptr;
        QString machine;
        QDateTime startedAt;
    };

    // `viewerProgram`: the viewer's path. `notices` (optional): the account notice ends every session.
    DeskSessions(QString viewerProgram, std::optional<QString> business, Notices* notices = nullptr,
                 QObject* parent = nullptr);
    ~DeskSessions() override;

    // Next to the application's own executable.
    [[nodiscard]] static QString defaultViewerProgram();
    [[nodiscard]] bool viewerInstalled() const;
    [[nodiscard]] const std::optional<QString>& business() const { return business_; }

    // The machines of the bot's open sessions, in the store's order.
    [[nodiscard]] QStringList machines(const QString& botKey) const;
    [[nodiscard]] const Live* find(const QString& botKey, const QString& machine) const;
    // The session for the bot and machine: the held one unchanged, else a new viewer on `address`.
    // Null when the viewer cannot be started (not installed).
    const Live* start(const QString& botKey, const QString& machine, const QUrl& address);
    // Brings the session's viewer window to the front.
    void raise(const QString& botKey, const QString& machine);
    void end(const QString& botKey, const QString& machine);
    void endAll();

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] static QString key(const QString& botKey, const QString& machine) { return botKey + QLatin1Char('|') + machine; }
    static void stop(QProcess* viewer);

    QString viewerProgram_;
    std::optional<QString> business_;
    QList<std::pair<QString, Live>> open_;
};
