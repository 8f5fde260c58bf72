#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Service/ReadOrder.h"
#include "Quorlith/Wire/ConnectorRecords.h"

#include <QMap>
#include <QObject>
#include <optional>
#include <qcoro/qcorotask.h>

// The workspace's connectors as the connectors screen lists them, and the two requests that change
// one: the ticket that starts a browser sign-in and the key values checked live. Loads are not
// queued: the latest asked decides (an earlier one's answer or failure landing after it is dropped).
// A failed load keeps the list it had.
class ConnectorsStore final : public QObject {
    Q_OBJECT
public:
    explicit ConnectorsStore(API api, QObject* parent = nullptr);

    [[nodiscard]] const QList<ConnectorStatus>& connectors() const { return connectors_; }
    // The first load ended; never false again.
    [[nodiscard]] bool loaded() const { return loaded_; }
    [[nodiscard]] const std::optional<QString>& error() const { return error_; }
    [[nodiscard]] const API& api() const { return api_; }

    QCoro::Task<> load();

    static inline const QString listPath = QStringLiteral("/api/world/connectors");
    [[nodiscard]] static QString connectorPath(const QString& id);
    [[nodiscard]] static QString ticketPath(const QString& id);
    static constexpr double timeout = 20;
    static constexpr double keyCheckTimeout = 45;

    // The sign-in ticket for a connector. Throws the request's failure.
    static QCoro::Task<OAuthTicket> requestTicket(API api, QString id);
    // Sends the values for the live check; the answer is the connector after it. Throws the failure.
    static QCoro::Task<ConnectorStatus> checkKeys(API api, QString id, QMap<QString, QString> values);

Q_SIGNALS:
    void changed();

private:
    API api_;
    QList<ConnectorStatus> connectors_;
    bool loaded_ = false;
    std::optional<QString> error_;
    ReadOrder reads_;
};
