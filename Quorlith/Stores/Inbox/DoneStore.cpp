/*
 * Holds the list of settled approvals and reads it page by page, each page giving the cursor for
 * the next. load() starts the list afresh and loadMore() appends to it, with `loading_` keeping
 * loadMore() out while either runs. Both can outlive the store or be overtaken by a newer load, so
 * after each wait they check the guarded pointer and then the generation before touching any
 * state. Failed further pages impose a growing pause, which a timer or tryMoreAgain() ends.
 */
#include "Quorlith/Stores/Inbox/DoneStore.h"

#include "Quorlith/Service/APIError.h"
#include "Quorlith/Stores/Chat/ChatClock.h"

#include <QPointer>
#include <QSet>
#include <QUrl>

#include <algorithm>

// `clock_` may refer to `*ownClock_`, so `ownClock_` must be declared first in the class. A clock
// passed in is not owned.
DoneStore::DoneStore(API api, ChatClock* clock, QObject* parent)
    : QObject(parent), api_(std::move(api)), ownClock_(clock ? nullptr : std::make_unique<SystemChatClock>()),
      clock_(clock ? *clock : *ownClock_) {}

DoneStore::~DoneStore() = default;

int DoneStore::nextMoreWaitMs() const {
    qint64 wait = firstMoreWaitMs;
    // The wait doubles per earlier failure: after two it is four times the first wait, unless the
    // cap is lower. Stopping at the cap also keeps a long run of failures from overflowing.
    for (int i = 0; i < moreFailures_ && wait < longestMoreWaitMs; ++i) wait *= 2;
    return int(std::min<qint64>(wait, longestMoreWaitMs));
}

void DoneStore::moreFailed() {
    problem_ = moreFailedText;
    moreProblem_ = moreFailedText;
    // Computed before the count goes up, so the first failure gets the undoubled wait.
    const int wait = nextMoreWaitMs();
    ++moreFailures_;
    moreWaiting_ = true;
    const quint64 token = ++waitToken_;
    QPointer<DoneStore> self(this);
    // The timer only lifts the pause and signals; it loads nothing itself. A token that has moved
    // on means the pause was ended or replaced, and the callback does nothing.
    clock_.after(wait, this, [self, token] {
        if (!self || token != self->waitToken_ || !self->moreWaiting_) return;
        self->moreWaiting_ = false;
        Q_EMIT self->changed();
    });
}

void DoneStore::clearMoreFailures() {
    moreProblem_.reset();
    moreFailures_ = 0;
    moreWaiting_ = false;
    ++waitToken_;
}

QString DoneStore::settledPath(const std::optional<QString>& cursor) {
    QString path = QStringLiteral("/api/world/approvals/settled?limit=") + QString::number(pageSize);
    // Only letters and digits stay as they are; every other byte of the cursor is percent-encoded.
    if (cursor) path += QStringLiteral("&cursor=") + QString::fromLatin1(QUrl::toPercentEncoding(*cursor, {}, "-._~"));
    return path;
}

void DoneStore::merge(const SettledPage& page) {
    QSet<QString> held;
    // Collected before appending, so it holds just the ids of earlier pages.
    for (const Approval& approval : items_) held.insert(approval.id);
    // Ids repeated inside one page are kept; only those already held are left out.
    for (const Approval& approval : page.items)
        if (!held.contains(approval.id)) items_.append(approval);
    // A page without paging data ends the list, since an empty cursor makes loadMore() return at
    // once.
    next_ = page.page ? page.page->next : std::nullopt;
}

QCoro::Task<> DoneStore::load(QList<Approval> fallback) {
    QPointer<DoneStore> self(this);
    // Makes every read still under way stale. An overtaken read leaves `loading_` alone, because
    // the newer load now owns it.
    const quint64 generation = ++generation_;
    API api = api_;
    loading_ = true;
    clearMoreFailures();
    Q_EMIT changed();
    try {
        const QString firstPath = settledPath(std::nullopt);
        SettledPage first = co_await api.get<SettledPage>(firstPath, timeout);
        if (!self || generation != self->generation_) co_return;
        self->items_ = first.items;
        self->next_ = first.page ? first.page->next : std::nullopt;
        self->problem_.reset();
        self->fallback_ = false;
        Q_EMIT self->changed();
        // Fill a screenful: at most five further pages, stopping at eight approvals or the list's end.
        for (int extra = 0; extra < fillPages && self->items_.size() < fillTarget && self->next_; ++extra) {
            std::optional<SettledPage> page;
            try {
                const QString path = settledPath(self->next_);
                page = co_await api.get<SettledPage>(path, timeout);
            } catch (...) {
                // A further page that fails ends the filling quietly; what was read stays.
            }
            if (!self || generation != self->generation_) co_return;
            // `next_` still holds the failed page's cursor, so loadMore() can pick up from there.
            if (!page) break;
            self->merge(*page);
            Q_EMIT self->changed();
        }
    } catch (const APIError& error) {
        if (!self || generation != self->generation_) co_return;
        // The server has no such list, so the caller's approvals are shown instead, with no cursor
        // and no problem text.
        if (error.kind() == APIError::Kind::notFound || error.kind() == APIError::Kind::notOnServer) {
            self->items_ = fallback;
            self->next_.reset();
            self->fallback_ = true;
            self->problem_.reset();
        } else {
            const QString text = error.text();
            self->problem_ = text.isEmpty() ? readFailedText : text;
        }
    } catch (...) {
        if (!self || generation != self->generation_) co_return;
        // The approvals already held stay in place beside the message.
        self->problem_ = readFailedText;
    }
    self->loading_ = false;
    // Set after a failure too: it means a load has finished, not that it succeeded.
    self->loaded_ = true;
    Q_EMIT self->changed();
}

QCoro::Task<> DoneStore::tryMoreAgain() {
    // Lifts the pause that would turn loadMore() away. The failure count stays, so another failure
    // waits longer still.
    moreWaiting_ = false;
    ++waitToken_;
    co_await loadMore();
}

QCoro::Task<> DoneStore::loadMore() {
    if (!next_ || loading_ || moreWaiting_) co_return;
    QPointer<DoneStore> self(this);
    // Read but not raised: a further page belongs to the current list.
    const quint64 generation = generation_;
    API api = api_;
    loading_ = true;
    Q_EMIT changed();
    std::optional<SettledPage> page;
    try {
        const QString path = settledPath(next_);
        page = co_await api.get<SettledPage>(path, timeout);
    } catch (...) {
    }
    if (!self) co_return;
    // A first load that started meanwhile owns the list now.
    if (generation == self->generation_) {
        if (page) {
            self->merge(*page);
            // Clears only the message of a failed further page; a problem set by load() stays.
            if (self->problem_ == moreFailedText) self->problem_.reset();
            self->clearMoreFailures();
        } else {
            self->moreFailed();
        }
        self->loading_ = false;
    }
    Q_EMIT self->changed();
}

void DoneStore::replaceDesign(const QString& id, const std::optional<ApprovalDesign>& design) {
    if (!design) return;
    for (Approval& approval : items_) {
        if (approval.id != id) continue;
        approval.design = design;
        Q_EMIT changed();
        // Leaving right after the signal also means a listener that changes the list cannot upset
        // the loop.
        return;
    }
}

#include "moc_DoneStore.cpp"
