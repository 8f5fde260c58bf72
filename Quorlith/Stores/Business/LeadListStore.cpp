/*
 * Loads the leads for one screen and turns each landed load into either a new list or an error
 * sentence. The setters signal separately, and only when their value differs.
 */
#include "Quorlith/Stores/Business/LeadListStore.h"

#include <QPointer>

namespace {
constexpr double leadsTimeout = 20;
}  // namespace

LeadListStore::LeadListStore(API api, QObject* parent) : QObject(parent), api_(std::move(api)) {}

QCoro::Task<> LeadListStore::load() {
    QPointer<LeadListStore> self(this);
    API api = api_;
    const QString path = leadsPath;
    const quint64 read = reads_.leave();
    std::optional<QLLeadsEnvelope> answer;
    std::optional<QString> failed;
    try {
        answer = co_await api.get<QLLeadsEnvelope>(path, leadsTimeout);
    } catch (const Failure& failure) {
        failed = failure.text();
    } catch (...) {
        failed = unreadableWords;
    }
    if (!self || !self->api_.open() || !self->reads_.land(read)) co_return;
    // An answer can arrive without a list, which counts as a failure and keeps the old leads; a
    // list that is present but empty replaces them.
    if (answer && answer->leads) {
        self->setLeads(*answer->leads);
        self->setError(std::nullopt);
    } else {
        self->setError(answer ? unreadableWords : failed);
    }
    // Comes last, so a listener that first sees loaded() true already finds the leads or the error
    // in place.
    self->setLoaded(true);
}

void LeadListStore::setLeads(QList<QLLead> leads) {
    if (leads_ == leads) return;
    leads_ = std::move(leads);
    Q_EMIT changed();
}

void LeadListStore::setLoaded(bool loaded) {
    if (loaded_ == loaded) return;
    loaded_ = loaded;
    Q_EMIT changed();
}

void LeadListStore::setError(std::optional<QString> error) {
    if (error_ == error) return;
    error_ = std::move(error);
    Q_EMIT changed();
}

#include "moc_LeadListStore.cpp"
