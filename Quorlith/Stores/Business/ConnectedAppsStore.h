#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Service/ReadOrder.h"
#include "Quorlith/Wire/ConnectedAppRecords.h"

#include <QObject>
#include <QSet>
#include <optional>
#include <qcoro/qcorotask.h>

// The outside AI apps connected to the workspace, with the address they are given, for the
// connected-apps page: loads, mode changes and revokes. Actions run side by side; each marks its app
// busy until it ends (a set, so the end of one does not hide another's progress). Loads may overlap:
// the latest asked decides (a load whose list, or whose address, lands after a later load's list
// changes nothing more).
class ConnectedAppsStore final : public QObject {
    Q_OBJECT
public:
    explicit ConnectedAppsStore(API api, QObject* parent = nullptr);

    // The last list answer read; none before the first.
    [[nodiscard]] const std::optional<ConnectedAIApps>& data() const { return data_; }
    [[nodiscard]] const QString& serverURL() const { return serverURL_; }
    [[nodiscard]] const std::optional<QString>& problem() const { return problem_; }
    [[nodiscard]] bool isBusy(const QString& appId) const { return busy_.contains(appId); }
    [[nodiscard]] const QSet<QString>& busy() const { return busy_; }

    QCoro::Task<> load();
    QCoro::Task<> changeMode(QString appId, QString mode);
    QCoro::Task<> revoke(QString appId);

    static inline const QString appsPath = QStringLiteral("/api/world/connected-ai/apps");
    static inline const QString infoPath = QStringLiteral("/api/world/connected-ai");
    [[nodiscard]] static QString appPath(const QString& id);
    static constexpr double timeout = 20;

Q_SIGNALS:
    void changed();

private:
    void setBusy(const QString& appId, bool busy);
    void setProblem(std::optional<QString> problem);

    API api_;
    std::optional<ConnectedAIApps> data_;
    QString serverURL_;
    std::optional<QString> problem_;
    QSet<QString> busy_;
    ReadOrder reads_;
};
