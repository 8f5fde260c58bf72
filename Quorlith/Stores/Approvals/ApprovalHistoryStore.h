#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/ApprovalRecords.h"

#include <QList>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

// The decided approvals of the approvals page's history, newest first, read a page at a time from the
// list of every approval: "&limit=" asks for a page of records, "&offset=" for the ones after the
// records earlier pages brought. A page shorter than the limit is the list's end; so is a page that
// brings no decided approval not held yet (a service that sends its whole list, whatever is asked).
//
// A reload reads the first page again and folds it into what is held: the page's records replace
// their held copies, those no longer decided leave, and the older records further pages brought stay,
// so a reader deep in a long history keeps the rows under the keyboard and the scroll.
//
// Policies: loads are latest-wins (the answer of a superseded load, or of a further page a load
// overtook, is dropped); a further page is single flight and refused while any read runs. A failed
// read is silent and keeps what is held; after a failed further page none is asked for until the next
// load.
class ApprovalHistoryStore final : public QObject {
    Q_OBJECT
public:
    static constexpr int pageSize = 50;
    static constexpr double timeout = 20;

    explicit ApprovalHistoryStore(API api, QObject* parent = nullptr);
    ~ApprovalHistoryStore() override;

    [[nodiscard]] const QList<Approval>& items() const { return items_; }
    // A first page has been read (or failed) at least once.
    [[nodiscard]] bool loaded() const { return loaded_; }
    [[nodiscard]] bool loading() const { return loading_; }
    // Further pages may follow and none failed since the last load.
    [[nodiscard]] bool hasMore() const { return nextOffset_.has_value() && !moreFailed_; }

    QCoro::Task<> load();
    QCoro::Task<> loadMore();

    // "/api/world/approvals?status=all&limit=50", with "&offset=" and the count of records before.
    [[nodiscard]] static QString pagePath(qsizetype offset);
    // The decided approvals of `records`, newest first (decidedAt, else createdAt, compared as text);
    // equal moments keep the service's order.
    [[nodiscard]] static QList<Approval> decidedNewestFirst(const QList<Approval>& records);

Q_SIGNALS:
    void changed();

private:
    void applyFirst(const QList<Approval>& page);
    void applyMore(const QList<Approval>& page);

    API api_;
    QList<Approval> items_;
    std::optional<qsizetype> nextOffset_;
    bool loaded_ = false;
    bool loading_ = false;
    bool moreFailed_ = false;
    quint64 generation_ = 0;
};
