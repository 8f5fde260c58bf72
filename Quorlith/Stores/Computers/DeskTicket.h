#pragma once

#include <QJsonValue>
#include <QString>
#include <QUrl>
#include <optional>

// The remote desktop service's answer to a session request: which desk computer, and the viewer page
// with the token its socket connects with. The token is used only inside the viewer's address: never
// shown, logged or kept elsewhere.
struct DeskTicket {
    QString machine;
    std::optional<QString> desk;
    std::optional<QString> name;
    QString token;
    QString page;
    std::optional<QString> socket;
    std::optional<qint64> expiresIn;

    static DeskTicket fromJson(const QJsonValue& json);

    // The viewer page's address: `page` with its query replaced by path="websockify?token=<token>",
    // autoconnect=true, resize=scale, scale=true, view_only=false, each value encoded so the page reads
    // it back exactly. Nothing when `page` is not an https address (or, for the local stand-in, an http
    // address on the loopback origin of `endpoint`, the session endpoint the ticket came from): the
    // token never travels in clear text.
    [[nodiscard]] std::optional<QUrl> pageURL(const QUrl& endpoint) const;
};
