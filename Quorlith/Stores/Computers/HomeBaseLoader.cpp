/*
 * Polls the home base and keeps the last status, tasks, error text and computers for a screen to
 * show. A load reads the status, then the tasks if that worked, then the computers, and checks
 * after each wait that the loader still exists. `reads_` numbers the loads so that overlapping
 * ones cannot put older answers over newer ones. The timer is armed only when a polled load has
 * ended, so polls don't pile up.
 */
#include "Quorlith/Stores/Computers/HomeBaseLoader.h"

#include "Quorlith/Stores/Work/JobRequests.h"

#include <QPointer>

namespace {

const QString statusPath = QStringLiteral("/api/world/home-base");

// Carries the outcome as a value: the status, the API error, or the text of another failure, with
// the other two empty.
struct StatusAnswer {
    std::optional<HomeBaseStatus> status;
    std::optional<APIError> apiError;
    std::optional<QString> otherError;
};

// Takes the API by value because the loader may be destroyed during the wait. With two attempts of
// `timeoutSeconds` each, a dead connection can take about 40 seconds to be reported.
QCoro::Task<StatusAnswer> readStatus(API api) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        StatusAnswer answer;
        try {
            HomeBaseStatus status =
                co_await api.request<HomeBaseStatus>(QStringLiteral("GET"), statusPath, std::nullopt, HomeBaseLoader::timeoutSeconds);
            answer.status = std::move(status);
        } catch (const APIError& error) {
            // Only these two kinds are worth a second try; other API errors are answers and end
            // the read at once.
            const bool again = error.kind() == APIError::Kind::network || error.kind() == APIError::Kind::timeout;
            if (!again || attempt == 1) co_return StatusAnswer{std::nullopt, error, std::nullopt};
        } catch (const Failure& failure) {
            co_return StatusAnswer{std::nullopt, std::nullopt, failure.text()};
        } catch (...) {
            co_return StatusAnswer{std::nullopt, std::nullopt, QStringLiteral("The server could not do that right now. Try again.")};
        }
        if (answer.status) co_return answer;
    }
    co_return StatusAnswer{};
}

// Any failure becomes nothing, so a failed read of the tasks doesn't turn a good status into an
// error.
QCoro::Task<std::optional<OpsTasksView>> readTasks(API api) {
    std::optional<OpsTasksView> tasks;
    try {
        OpsTasksView answer = co_await JobRequests::readOpsTasks(api);
        tasks = std::move(answer);
    } catch (...) {
    }
    co_return tasks;
}

}

HomeBaseLoader::HomeBaseLoader(API api, QObject* parent) : QObject(parent), api_(api), machines_(api, this) {
    next_.setSingleShot(true);
    connect(&next_, &QTimer::timeout, this, &HomeBaseLoader::pollOnce);
    // Changes in the computers are passed on as the loader's own, so a screen can listen to one
    // signal.
    connect(&machines_, &MachinesModel::changed, this, &HomeBaseLoader::changed);
}

QCoro::Task<> HomeBaseLoader::load() {
    QPointer<HomeBaseLoader> self(this);
    const API api = api_;
    const quint64 read = reads_.leave();
    const StatusAnswer answer = co_await readStatus(api);
    // A load that stops here or after the tasks emits no `loadFinished` and doesn't read the
    // computers.
    if (!self || !api.open() || !reads_.land(read)) co_return;
    // A poll that brings what is already shown announces nothing: the screen keeps still.
    // The first answer is always announced once it is loaded, whatever came before it.
    const bool first = !loaded_;
    bool moved = false;
    if (answer.status) {
        if (status_ != answer.status) {
            // Shown before the tasks are read.
            status_ = answer.status;
            Q_EMIT changed();
        }
        const std::optional<OpsTasksView> tasks = co_await readTasks(api);
        if (!self || !api.open() || !reads_.standing(read)) co_return;
        // An error about to be cleared counts as a change, since the screen must stop showing it.
        moved = moved || ops_ != tasks || error_.has_value();
        ops_ = tasks;
        error_.reset();
    } else {
        const QString text = answer.apiError ? answer.apiError->text() : answer.otherError.value_or(QString());
        // An unreadable answer never sets an error text: without a status the old text is cleared,
        // and with one it is left as it was.
        const bool unreadable = (answer.apiError && answer.apiError->kind() == APIError::Kind::badResponse) ||
                                text.contains(QLatin1String("unreadable"), Qt::CaseInsensitive);
        const std::optional<QString> before = error_;
        if (unreadable) {
            if (!status_) error_.reset();
        } else {
            error_ = text;
        }
        moved = moved || before != error_;
    }
    loaded_ = true;
    if (first || moved) Q_EMIT changed();
    // Taken from the kept status, so after a failed read the computers are still loaded with the
    // last known name and online state.
    const std::optional<QString> base = status_ ? status_->baseName() : std::nullopt;
    const std::optional<bool> online = status_ ? status_->online : std::nullopt;
    co_await machines_.load(base, online);
    if (!self) co_return;
    Q_EMIT loadFinished();
}

// Calling this while polling only changes the interval, which applies the next time the timer is
// armed.
void HomeBaseLoader::start(int intervalMs) {
    intervalMs_ = intervalMs;
    if (polling_) return;
    polling_ = true;
    pollOnce();
}

// A load under way runs to its end; the cleared flag keeps it from arming the timer again.
void HomeBaseLoader::stop() {
    polling_ = false;
    next_.stop();
}

void HomeBaseLoader::pollOnce() {
    if (!polling_) return;
    QPointer<HomeBaseLoader> self(this);
    [](QPointer<HomeBaseLoader> self) -> QCoro::Task<> {
        co_await self->load();
        if (self && self->polling_) self->next_.start(self->intervalMs_);
    }(self);
}

QCoro::Task<std::optional<QList<WorldMachine>>> HomeBaseLoader::fetchWorldMachines(API api) {
    std::optional<QList<WorldMachine>> machines;
    try {
        const WorldMachines answer = co_await api.get<WorldMachines>(QStringLiteral("/api/world/machines"), timeoutSeconds);
        machines = answer.list();
    } catch (...) {
    }
    co_return machines;
}

#include "moc_HomeBaseLoader.cpp"
