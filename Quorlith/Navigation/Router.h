#pragma once

#include <QObject>
#include <QString>
#include <optional>

// The shared navigation state: any part asks for a destination by writing a field (a tab, an approval
// or a bot to open, a draft for the chat composer, a request to show the chat, the dot on Mind); the
// views that own those destinations listen and act. Never persisted: every launch starts on `ops`.
// Every setter compares first; only a real change notifies.
class Router final : public QObject {
    Q_OBJECT
public:
    // The top-level destinations, in this order. The main window pairs them with its places in
    // MacPlace.h (tabFor / placeFor), the one mapping of the two.
    enum class TabID { home, agents, ops, inbox, mind };

    explicit Router(QObject* parent = nullptr);

    [[nodiscard]] TabID tab() const { return tab_; }
    void setTab(TabID tab);
    [[nodiscard]] const std::optional<QString>& openApproval() const { return openApproval_; }
    void setOpenApproval(std::optional<QString> id);
    [[nodiscard]] const std::optional<QString>& openAgent() const { return openAgent_; }
    void setOpenAgent(std::optional<QString> id);
    [[nodiscard]] const std::optional<QString>& askDraft() const { return askDraft_; }
    void setAskDraft(std::optional<QString> draft);
    // A counter of requests to show the chat: a change is the request.
    [[nodiscard]] int chatOpens() const { return chatOpens_; }
    void setChatOpens(int count);
    [[nodiscard]] bool mindDot() const { return mindDot_; }
    void setMindDot(bool shown);

Q_SIGNALS:
    // Any field changed.
    void changed();
    // The tab changed (also announced through changed()).
    void tabChanged(Router::TabID tab);

private:
    TabID tab_ = TabID::ops;
    std::optional<QString> openApproval_;
    std::optional<QString> openAgent_;
    std::optional<QString> askDraft_;
    int chatOpens_ = 0;
    bool mindDot_ = false;
};
