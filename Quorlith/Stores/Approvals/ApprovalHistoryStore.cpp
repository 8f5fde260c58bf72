#include "Quorlith/Stores/Approvals/ApprovalHistoryStore.h"

#include "Quorlith/Wire/Json.h"

#include <QPointer>
#include <QSet>

#include <algorithm>

namespace {

const QString& historyMoment(const Approval& approval) { return approval.decidedAt ? *approval.decidedAt : approval.createdAt; }

bool isDecided(const Approval& approval) { return approval.status != QLatin1String("pending"); }

}  // namespace

ApprovalHistoryStore::ApprovalHistoryStore(API api, QObject* parent) : QObject(parent), api_(std::move(api)) {}

ApprovalHistoryStore::~ApprovalHistoryStore() = default;

QString ApprovalHistoryStore::pagePath(qsizetype offset) {
    QString path = QStringLiteral("/api/world/approvals?status=all&limit=") + QString::number(pageSize);
    if (offset > 0) path += QStringLiteral("&offset=") + QString::number(offset);
    return path;
}

QList<Approval> ApprovalHistoryStore::decidedNewestFirst(const QList<Approval>& records) {
    QList<Approval> decided;
    decided.reserve(records.size());
    for (const Approval& approval : records)
        if (isDecided(approval)) decided.append(approval);
    std::stable_sort(decided.begin(), decided.end(), [](const Approval& a, const Approval& b) {
        return QString::compare(historyMoment(b), historyMoment(a), Qt::CaseSensitive) < 0;
    });
    return decided;
}

void ApprovalHistoryStore::applyFirst(const QList<Approval>& page) {
    QList<Approval> next;
    QSet<QString> named;
    for (const Approval& approval : page) named.insert(approval.id);
    QSet<QString> taken;
    for (const Approval& approval : decidedNewestFirst(page))
        if (!taken.contains(approval.id)) {
            taken.insert(approval.id);
            next.append(approval);
        }
    if (page.size() < pageSize) {
        // The whole list: what it does not name is gone.
        items_ = std::move(next);
        nextOffset_.reset();
        return;
    }
    // The page spans its decided records' moments; held records older than all of them lie beyond it
    // and stay (an equal moment may be the next page's first), those within it that it left out are
    // gone. A page without a decided record spans nothing, and everything held that it does not name
    // stays.
    std::optional<QString> oldest;
    for (const Approval& approval : next)
        if (!oldest || QString::compare(historyMoment(approval), *oldest, Qt::CaseSensitive) < 0) oldest = historyMoment(approval);
    qsizetype kept = 0;
    for (const Approval& held : std::as_const(items_))
        if (!named.contains(held.id) && (!oldest || QString::compare(historyMoment(held), *oldest, Qt::CaseSensitive) <= 0)) {
            next.append(held);
            ++kept;
        }
    // The older records keep their order after the page's (the sort is stable and they are older).
    if (kept == 0)
        nextOffset_ = page.size();
    else if (nextOffset_)
        nextOffset_ = std::max<qsizetype>(*nextOffset_, page.size());
    items_ = decidedNewestFirst(next);
}

void ApprovalHistoryStore::applyMore(const QList<Approval>& page) {
    QSet<QString> held;
    held.reserve(items_.size());
    for (const Approval& approval : std::as_const(items_)) held.insert(approval.id);
    qsizetype fresh = 0;
    for (const Approval& approval : decidedNewestFirst(page))
        if (!held.contains(approval.id)) {
            held.insert(approval.id);
            items_.append(approval);
            ++fresh;
        }
    if (fresh == 0 || page.size() < pageSize)
        nextOffset_.reset();
    else
        *nextOffset_ += page.size();
    if (fresh > 0) items_ = decidedNewestFirst(items_);
}

QCoro::Task<> ApprovalHistoryStore::load() {
    QPointer<ApprovalHistoryStore> self(this);
    const quint64 generation = ++generation_;
    API api = api_;
    loading_ = true;
    moreFailed_ = false;
    Q_EMIT changed();
    std::optional<QList<Approval>> page;
    try {
        const QString path = pagePath(0);
        LenientList<Approval> answer = co_await api.get<LenientList<Approval>>(path, timeout);
        page = std::move(answer.items);
    } catch (...) {
        // A failed read is silent: the history stays as it was.
    }
    if (!self || generation != self->generation_) co_return;
    if (page) self->applyFirst(*page);
    self->loading_ = false;
    self->loaded_ = true;
    Q_EMIT self->changed();
}

QCoro::Task<> ApprovalHistoryStore::loadMore() {
    if (!nextOffset_ || loading_ || moreFailed_) co_return;
    QPointer<ApprovalHistoryStore> self(this);
    const quint64 generation = generation_;
    API api = api_;
    loading_ = true;
    Q_EMIT changed();
    std::optional<QList<Approval>> page;
    try {
        const QString path = pagePath(*nextOffset_);
        LenientList<Approval> answer = co_await api.get<LenientList<Approval>>(path, timeout);
        page = std::move(answer.items);
    } catch (...) {
    }
    // A load that started meanwhile owns the list (and the loading flag) now.
    if (!self || generation != self->generation_) co_return;
    if (page)
        self->applyMore(*page);
    else
        self->moreFailed_ = true;
    self->loading_ = false;
    Q_EMIT self->changed();
}

#include "moc_ApprovalHistoryStore.cpp"
