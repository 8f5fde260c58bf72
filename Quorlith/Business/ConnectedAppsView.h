#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/ConnectedAppRecords.h"

#include <QWidget>
#include <memory>

class AppModel;
class BotLoading;
class ConnectedAppsStore;
class QVBoxLayout;
class UiKit;

// The connected-apps page: the outside AI apps that reach the workspace through its connector
// address, each with who connected it, when it was last used, what it may use and its mode, which the
// user may change or revoke where the service allows. With no app connected it explains how to
// connect one, with the address and a copy button. Loads each time it shows and on Refresh (F5).
class ConnectedAppsView final : public QWidget {
    Q_OBJECT
public:
    ConnectedAppsView(API api, UiKit& kit, AppModel& model, QWidget* parent = nullptr);
    ~ConnectedAppsView() override;

    [[nodiscard]] ConnectedAppsStore& store() const { return *store_; }
    [[nodiscard]] int copied() const { return copied_; }

    void refresh();
    void copyAddress();
    void changeMode(const QString& appId, const QString& mode);
    void revoke(const QString& appId);

    // "Anna, used 3 hours ago": the person and the last use, those present, joined.
    [[nodiscard]] static QString detailsLine(const ConnectedAIApp& app, const QDateTime& now = QDateTime::currentDateTimeUtc());
    [[nodiscard]] static QString scopesLine(const ConnectedAIApp& app);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();
    QWidget* appRow(const ConnectedAIApp& app, const ConnectedAIApps& data);

    std::unique_ptr<ConnectedAppsStore> store_;
    QVBoxLayout* contentLayout_;
    BotLoading* loading_;
    int copied_ = 0;
};
