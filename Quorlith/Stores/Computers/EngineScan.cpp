/*
 * Runs one search for tools at a time and shares its result among the callers that ask meanwhile.
 * A call either copies the recent list, joins the flight held in `flight_`, or starts a new one.
 * When the search ends, the list is kept, the reuse clock starts, `found` goes out and the
 * flight's promise wakes the callers.
 */
#include "Quorlith/Stores/Computers/EngineScan.h"

#include <QFuture>
#include <QLoggingCategory>
#include <QPointer>
#include <QPromise>
#include <qcoro/qcorofuture.h>

Q_LOGGING_CATEGORY(lcEngineScan, "quorlith.computers.engines")

// One search in flight that every caller awaits.
struct EngineScan::Flight {
    Flight() {
        future = promise.future();
        promise.start();
    }
    QPromise<void> promise;
    QFuture<void> future;
    QList<Engine> engines;
};

EngineScan::EngineScan(Search search, QObject* parent) : QObject(parent), search_(std::move(search)) {}

EngineScan::~EngineScan() {
    // Callers still waiting on a search are let go with what it found so far (nothing).
    if (flight_) flight_->promise.finish();
}

QCoro::Task<QList<Engine>> EngineScan::engines(bool fresh) {
    if (!fresh && !flight_ && lastAt_.isValid() && lastAt_.elapsed() < reuseMs) co_return QList<Engine>(last_);
    std::shared_ptr<Flight> flight = flight_;
    if (!flight) {
        flight = std::make_shared<Flight>();
        flight_ = flight;
        // The values come in as parameters, not captures: a coroutine keeps its parameters in its
        // frame, while this lambda object is gone after the statement.
        [](QPointer<EngineScan> self, std::shared_ptr<Flight> flight, Search search) -> QCoro::Task<> {
            try {
                flight->engines = co_await search();
            } catch (...) {
                qCWarning(lcEngineScan) << "the search for AI command-line tools stopped on an error";
            }
            // The scan may have been destroyed during the search. The flight is reset before
            // `found`, so a slot that asks again gets the new list.
            if (self && self->flight_ == flight) {
                self->flight_.reset();
                self->last_ = flight->engines;
                self->lastAt_.start();
                Q_EMIT self->found(flight->engines);
            }
            // The destructor may already have finished this promise.
            if (!flight->future.isFinished()) flight->promise.finish();
        }(this, flight, search_);
    }
    // From here on only the local flight is used, because the scan may be gone when the wait ends.
    co_await flight->future;
    co_return QList<Engine>(flight->engines);  // shared by every joiner: copied, never moved
}

#include "moc_EngineScan.cpp"
