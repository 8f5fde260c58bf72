#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/ConnectedAppRecords.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class AppModel;
class BotLoading;
class ConnectedAppsStore;
class Haptics;
class KeyedRows;
class QLabel;
class QLText;
class QLCapsuleButton;
class UiKit;

// The connected-apps page: the outside AI apps that reach the workspace through its connector
// address, each with who connected it, when it was last used, what it may use and its mode, which the
// user may change or revoke where the service allows. With no app connected it explains how to
// connect one, with the address and a copy button. Loads each time it shows and on Refresh (F5). The
// parts are made once and each app's row is kept by its id, so a reload leaves the keyboard in place.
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
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void placeLoading();
    QWidget* makeAppRow(const ConnectedAIApp& app);
    void updateAppRow(QWidget* row, const ConnectedAIApp& app, const ConnectedAIApps& data);

    std::unique_ptr<ConnectedAppsStore> store_;
    QPointer<Haptics> haptics_;
    QWidget* appsSection_;
    KeyedRows* apps_;
    QWidget* explainSection_;
    QLabel* address_;
    QLCapsuleButton* copy_;
    QWidget* noteSection_;
    QLText* note_;
    QWidget* problemSection_;
    QLText* problem_;
    BotLoading* loading_;
    int copied_ = 0;
};
