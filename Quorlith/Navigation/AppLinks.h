#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class Router;

// One action of a reply or a generated button, as the link router takes it.
struct AppLinkAction {
    QString kind;                          // "ask", "approval", "agent", or any other word
    std::optional<QString> path;           // an app path ("/tasks") or a text holding a web link
    std::optional<QString> approvalId;
    std::optional<QString> agentId;
    std::optional<QString> askText;
};

// Routes an action inside the app: asks the chat, opens an approval or a bot through the router,
// switches the tab for an app path, or hands a web link (https only) to `openURL`. Nothing is
// reported; an unknown path does nothing.
void openAppLink(const AppLinkAction& action, Router& router, const std::function<void(const QUrl&)>& openURL,
                 const std::function<void(const QString&)>& onAsk);
