#include "Quorlith/Stores/Computers/LiveInputQueue.h"

#include <QPointer>

LiveInputQueue::LiveInputQueue(API api, Done done, QObject* parent)
    : QObject(parent), api_(std::move(api)), done_(std::move(done)) {}

void LiveInputQueue::enqueue(LiveInput input) {
    const QString machine = input.machine;
    queues_[machine].append(std::move(input));
    if (!sending_.contains(machine)) drain(machine);
}

void LiveInputQueue::dropWaiting(const QString& machine) { queues_.remove(machine); }

void LiveInputQueue::drain(const QString& machine) {
    sending_.insert(machine);
    [](QPointer<LiveInputQueue> self, QString machine) -> QCoro::Task<> {
        while (self && !self->queues_.value(machine).isEmpty()) {
            Result result{self->queues_[machine].takeFirst(), Outcome::accepted, {}};
            API api = self->api_;
            try {
                co_await api.request<JSONValue>(QStringLiteral("POST"), inputPath, QJsonValue(result.input.toJson()), 8);
            } catch (const APIError& error) {
                // No relay on the service: the route is missing or answers that it cannot carry input.
                const bool noRelay = error.kind() == APIError::Kind::notFound || error.kind() == APIError::Kind::notOnServer ||
                                     (error.kind() == APIError::Kind::server &&
                                      (error.status() == 404 || error.status() == 405 || error.status() == 503));
                result.outcome = noRelay ? Outcome::noRelay : Outcome::failed;
                if (!noRelay) result.problem = error.text();
            } catch (const Failure& failure) {
                result.outcome = Outcome::failed;
                result.problem = failure.text();
            } catch (...) {
                result.outcome = Outcome::failed;
                result.problem = APIError::network().text();
            }
            if (!self) co_return;
            if (result.outcome == Outcome::noRelay) self->queues_.remove(machine);
            self->done_(result);
        }
        if (self) self->sending_.remove(machine);
    }(this, machine);
}

#include "moc_LiveInputQueue.cpp"
