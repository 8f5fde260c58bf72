#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/TaskRecords.h"

#include <QList>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

// The answered approvals behind one Done list: read from the service a page at a time (30 a page),
// filled up to a screenful on the first load, merged without repeating an approval. When the service
// has no settled list (404 or not on this server) the store shows the decided approvals the Inbox
// handed in instead and says so (`fallback`), which ends paging and hides take back.
//
// Policies: first loads are latest-wins (the answer of a superseded load and its filling are dropped);
// load-more is single flight and refuses while any load runs.
class DoneStore final : public QObject {
    Q_OBJECT
public:
    static constexpr int pageSize = 30;
    static constexpr int fillTarget = 8;
    static constexpr int fillPages = 5;
    static constexpr double timeout = 20;
    static inline const QString readFailedText = QStringLiteral("I could not read what is done.");
    static inline const QString moreFailedText = QStringLiteral("I could not read more. Pull to try again.");

    explicit DoneStore(API api, QObject* parent = nullptr);

    [[nodiscard]] const QList<Approval>& items() const { return items_; }
    [[nodiscard]] const std::optional<QString>& next() const { return next_; }
    [[nodiscard]] bool loaded() const { return loaded_; }
    [[nodiscard]] bool loading() const { return loading_; }
    [[nodiscard]] const std::optional<QString>& problem() const { return problem_; }
    [[nodiscard]] bool fallback() const { return fallback_; }

    QCoro::Task<> load(QList<Approval> fallback);
    QCoro::Task<> loadMore();
    // Puts the design on the first approval with the id; nothing for an unknown id or no design.
    void replaceDesign(const QString& id, const std::optional<ApprovalDesign>& design);

    // "/api/world/approvals/settled?limit=30", with "&cursor=" and the encoded cursor when given.
    [[nodiscard]] static QString settledPath(const std::optional<QString>& cursor);

Q_SIGNALS:
    void changed();

private:
    void merge(const SettledPage& page);

    API api_;
    QList<Approval> items_;
    std::optional<QString> next_;
    bool loaded_ = false;
    bool loading_ = false;
    std::optional<QString> problem_;
    bool fallback_ = false;
    quint64 generation_ = 0;
};
