#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/TaskRecords.h"

#include <QList>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class ChatClock;

// The answered approvals behind one Done list: read from the service a page at a time (30 a page),
// filled up to a screenful on the first load, merged without repeating an approval. When the service
// has no settled list (404 or not on this server) the store shows the decided approvals the Inbox
// handed in instead and says so (`fallback`), which ends paging and hides take back.
//
// Policies: first loads are latest-wins (the answer of a superseded load and its filling are dropped);
// load-more is single flight and refuses while any load runs. A further page that fails is not asked
// for again at once: load-more refuses for a wait that grows with each failure in a row (2 s, 4 s,
// 8 s ... up to a minute), and "Try again" (`tryMoreAgain`) asks at once.
class DoneStore final : public QObject {
    Q_OBJECT
public:
    static constexpr int pageSize = 30;
    static constexpr int fillTarget = 8;
    static constexpr int fillPages = 5;
    static constexpr double timeout = 20;
    static inline const QString readFailedText = QStringLiteral("I could not read what is done.");
    static inline const QString moreFailedText = QStringLiteral("I could not read more. Press F5 to try again.");

    static constexpr int firstMoreWaitMs = 2000;
    static constexpr int longestMoreWaitMs = 60000;

    // The clock times the waits after a failed further page; without one, the system's.
    explicit DoneStore(API api, ChatClock* clock = nullptr, QObject* parent = nullptr);
    ~DoneStore() override;

    [[nodiscard]] const QList<Approval>& items() const { return items_; }
    [[nodiscard]] const std::optional<QString>& next() const { return next_; }
    [[nodiscard]] bool loaded() const { return loaded_; }
    [[nodiscard]] bool loading() const { return loading_; }
    [[nodiscard]] const std::optional<QString>& problem() const { return problem_; }
    [[nodiscard]] bool fallback() const { return fallback_; }
    // The last further page failed; what the end of the list says until one is read.
    [[nodiscard]] const std::optional<QString>& moreProblem() const { return moreProblem_; }
    // A failed further page's wait runs: load-more refuses until it ends.
    [[nodiscard]] bool moreWaiting() const { return moreWaiting_; }
    // The wait after the next failure of a further page.
    [[nodiscard]] int nextMoreWaitMs() const;

    QCoro::Task<> load(QList<Approval> fallback);
    QCoro::Task<> loadMore();
    // "Try again" at the list's end: the further page now, whatever wait runs.
    QCoro::Task<> tryMoreAgain();
    // Puts the design on the first approval with the id; nothing for an unknown id or no design.
    void replaceDesign(const QString& id, const std::optional<ApprovalDesign>& design);

    // "/api/world/approvals/settled?limit=30", with "&cursor=" and the encoded cursor when given.
    [[nodiscard]] static QString settledPath(const std::optional<QString>& cursor);

Q_SIGNALS:
    void changed();

private:
    void merge(const SettledPage& page);
    void moreFailed();
    void clearMoreFailures();

    API api_;
    std::unique_ptr<ChatClock> ownClock_;
    ChatClock& clock_;
    QList<Approval> items_;
    std::optional<QString> next_;
    bool loaded_ = false;
    bool loading_ = false;
    std::optional<QString> problem_;
    bool fallback_ = false;
    quint64 generation_ = 0;
    std::optional<QString> moreProblem_;
    int moreFailures_ = 0;
    bool moreWaiting_ = false;
    quint64 waitToken_ = 0;
};
