#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/ConnectorRecords.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <optional>

class ConnectorsStore;
class Haptics;
class QLButton;
class QLText;
class WebAuthSession;

// A connector's sheet: its stage, what it does and the one next step of its stage: sign in through the
// provider's page in the browser, hand over to the key sheet, or ask the main bot to set it up.
//
// A browser sign-in counts only while this sheet's own attempt waits (closing the sheet ends it); the
// callback only asks for a reload, and the header says "Connected" only when the reloaded list says the
// connector is connected. A reason the page sent back is shown as plain text, cut to 200 characters.
class ConnectorDetailSheet final : public QDialog {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onKey;                // show the key sheet for this connector
        std::function<void()> onAsk;                // none: no ask button
        QString mainBotName;
        QPointer<Haptics> haptics;                  // plays the success of each sign-in that took
    };

    ConnectorDetailSheet(ConnectorStatus connector, ConnectorsStore& store, WebAuthSession* web, Actions actions,
                         QWidget* parent = nullptr);
    ~ConnectorDetailSheet() override;

    [[nodiscard]] const ConnectorStatus& connector() const { return connector_; }
    [[nodiscard]] bool busy() const { return busy_; }
    [[nodiscard]] const std::optional<QString>& said() const { return said_; }
    [[nodiscard]] int connectedCount() const { return connected_; }
    // The stage button (null for a connected connector, or setup without an ask).
    [[nodiscard]] QLButton* actionButton() const { return action_; }

    void connectNow();

    // What a callback address means once the list was loaded again: "Connected" only when the reloaded
    // record is connected; else its reason (plain, at most 200 characters) or "The sign-in did not finish.".
    [[nodiscard]] static QString outcome(const QUrl& callback, bool reloadedConnected);
    static constexpr int reasonLimit = 200;

protected:
    void done(int result) override;

private:
    void setBusy(bool busy);
    void finish(std::optional<QString> said, bool connected);

    ConnectorStatus connector_;
    QPointer<ConnectorsStore> store_;
    QPointer<WebAuthSession> web_;
    Actions actions_;
    bool busy_ = false;
    std::optional<QString> said_;
    int connected_ = 0;
    int attempt_ = 0;
    QLText* stageLine_ = nullptr;
    QLButton* action_ = nullptr;
};
