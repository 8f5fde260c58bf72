#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Service/ReadOrder.h"
#include "Quorlith/Wire/EnrichRecords.h"

#include <QObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// The leads one leads screen lists: made by the screen, loaded each time it shows and on refresh.
// Loads are not queued: the latest asked decides (an earlier one's answer or failure landing after it
// is dropped).
class LeadListStore final : public QObject {
    Q_OBJECT
public:
    explicit LeadListStore(API api, QObject* parent = nullptr);

    // The leads of the last answer that carried a list, in the service's order.
    [[nodiscard]] const QList<QLLead>& leads() const { return leads_; }
    // The first load ended, with an answer or a failure; never false again.
    [[nodiscard]] bool loaded() const { return loaded_; }
    // The last failure's sentence; cleared by an answer that carries a list.
    [[nodiscard]] const std::optional<QString>& error() const { return error_; }

    QCoro::Task<> load();

    static inline const QString leadsPath = QStringLiteral("/api/world/leads");
    // The desktop refreshes with F5 or the Refresh button, not by pulling the list.
    static inline const QString unreadableWords = QStringLiteral("Leads could not be read right now. Press F5 to try again.");

Q_SIGNALS:
    void changed();

private:
    void setLeads(QList<QLLead> leads);
    void setLoaded(bool loaded);
    void setError(std::optional<QString> error);

    API api_;
    QList<QLLead> leads_;
    bool loaded_ = false;
    std::optional<QString> error_;
    ReadOrder reads_;
};
