#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Service/ReadOrder.h"
#include "Quorlith/Wire/ShareRecords.h"

#include <QObject>
#include <optional>
#include <qcoro/qcorotask.h>

// The shares of the sharing page: what the user shared, what others shared with them and the accounts
// that can be shared. Loads may overlap: the latest asked decides (an earlier one's answer or failure
// landing after it is dropped). Every action reloads after it, whatever its outcome.
class SharesStore final : public QObject {
    Q_OBJECT
public:
    explicit SharesStore(API api, QObject* parent = nullptr);

    [[nodiscard]] const std::optional<QLSharesView>& view() const { return view_; }
    [[nodiscard]] const std::optional<QString>& error() const { return error_; }

    QCoro::Task<> load();
    // "approve", "decline" or "revoke" for one share, then a reload.
    QCoro::Task<> act(QString shareId, QString action);
    // Sends a new share; the answer is the share the service made. Throws the request's failure.
    static QCoro::Task<QLShare> create(API api, NewSharePayload payload);

    static inline const QString sharesPath = QStringLiteral("/api/world/shares");
    [[nodiscard]] static QString sharePath(const QString& id);
    static constexpr double timeout = 20;

Q_SIGNALS:
    void changed();

private:
    void setError(std::optional<QString> error);

    API api_;
    std::optional<QLSharesView> view_;
    std::optional<QString> error_;
    ReadOrder reads_;
};
