#include "Quorlith/Stores/Inbox/TaskStore.h"

#include "Quorlith/Platform/OnPool.h"

#include <QLocale>
#include <utility>
#include <QPointer>
#include <QThreadPool>
#include <qcoro/qcorofuture.h>

namespace {

QString failureWords(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const Failure& failure) {
        return failure.text();
    } catch (...) {
        return QStringLiteral("That did not go through. Try again.");
    }
}

}  // namespace

TaskStore::TaskStore(API api, QObject* parent) : QObject(parent), api_(std::move(api)) {}

std::optional<QLTask> TaskStore::task(const QString& id) const {
    for (const QLTask& task : tasks_)
        if (task.id == id) return task;
    return std::nullopt;
}

QString TaskStore::taskPath(const QString& id) { return listPath + QLatin1Char('/') + API::encodePathSegment(id); }

std::optional<QDateTime> TaskStore::dueDate(const std::optional<QString>& due) {
    if (const std::optional<QDate> day = dueDay(due)) return day->startOfDay();
    return std::nullopt;
}

std::optional<QDate> TaskStore::dueDay(const std::optional<QString>& due) {
    if (!due || due->size() != 10) return std::nullopt;
    // Read by hand: the locale's pattern reader costs microseconds a call, and every render of the
    // Inbox reads the day of each of thousands of to-dos.
    const QString& text = *due;
    if (text.at(4) != u'-' || text.at(7) != u'-') return std::nullopt;
    const auto number = [&text](qsizetype from, qsizetype count) {
        int value = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            const char16_t digit = text.at(i).unicode();
            if (digit < u'0' || digit > u'9') return -1;
            value = value * 10 + int(digit - u'0');
        }
        return value;
    };
    const int year = number(0, 4), month = number(5, 2), dayOfMonth = number(8, 2);
    if (year <= 0 || month < 0 || dayOfMonth < 0) return std::nullopt;
    const QDate day(year, month, dayOfMonth);
    if (!day.isValid()) return std::nullopt;
    return day;
}

QString TaskStore::dayText(const QDate& day) { return QLocale::c().toString(day, QStringLiteral("yyyy-MM-dd")); }

void TaskStore::setTasks(QList<QLTask> tasks) {
    if (tasks == tasks_) return;
    tasks_ = std::move(tasks);
    Q_EMIT changed();
}

QCoro::Task<> TaskStore::load() {
    QPointer<TaskStore> self(this);
    const quint64 generation = ++generation_;
    API api = api_;
    std::optional<QList<QLTask>> answer;
    std::optional<QString> failure;
    try {
        // Thousands of tasks come with every read: decoded off the GUI thread.
        QLTaskList list = co_await api.getDecodedOffThread<QLTaskList>(listPath, timeout);
        answer = std::move(list.tasks);
    } catch (...) {
        failure = failureWords(std::current_exception());
    }
    if (!self || generation != self->generation_) co_return;
    // A reload mostly brings the list shown: thousands of tasks are compared on the pool, not while
    // the window waits.
    bool same = false;
    if (answer && answer->size() >= largeList && answer->size() == self->tasks_.size()) {
        const QList<QLTask> held = self->tasks_;
        QFuture<bool> comparing = onPool([held, fresh = *answer] { return held == fresh; });
        same = co_await comparing;
        if (!self || generation != self->generation_) co_return;
        // The list changed here meanwhile (a task made or edited): the answer replaces it.
        if (self->tasks_.constData() != held.constData()) same = false;
    } else if (answer) {
        same = *answer == self->tasks_;
    }
    const bool wasLoaded = self->loaded_;
    const std::optional<QString> oldError = self->error_;
    self->loaded_ = true;
    self->error_ = failure;
    // The list let go here (the answer, or the list it replaces) was freed into the decoding worker's
    // part of the heap; thousands of tasks are worth giving back.
    const bool large = answer && answer->size() >= largeList;
    // Thousands of tasks are hundreds of thousands of strings: the list let go is freed on the pool
    // (where nothing else holds it), not while the window waits.
    std::optional<QList<QLTask>> letGo;
    if (answer && !same) {
        letGo = std::exchange(self->tasks_, std::move(*answer));
        answer.reset();
        Q_EMIT self->changed();
    } else {
        letGo = std::move(answer);
        if (!wasLoaded || oldError != self->error_) Q_EMIT self->changed();
    }
    answer.reset();
    if (large) {
        QThreadPool::globalInstance()->start([gone = std::move(letGo)]() mutable { gone.reset(); });
        API::releaseFreedMemoryLater();
    }
}

QCoro::Task<std::optional<QString>> TaskStore::create(TaskNewBody body) {
    QPointer<TaskStore> self(this);
    API api = api_;
    try {
        // Every argument is made before the wait (no temporaries inside a co_await expression).
        const QString method = QStringLiteral("POST");
        const QJsonValue json(body.toJson());
        QLTask made = co_await api.request<QLTask>(method, listPath, json, timeout);
        if (!self) co_return std::nullopt;
        // Put first as it came, without looking for its id: a load that already brought it leaves a
        // second copy until the next load (the lists key rows by id and show the first).
        self->tasks_.prepend(std::move(made));
        Q_EMIT self->changed();
        co_return std::nullopt;
    } catch (...) {
        co_return failureWords(std::current_exception());
    }
}

QCoro::Task<std::optional<QString>> TaskStore::act(QString id, TaskActBody body) {
    QPointer<TaskStore> self(this);
    API api = api_;
    try {
        const QString method = QStringLiteral("POST");
        const QString path = taskPath(id);
        const QJsonValue json(body.toJson());
        QLTask answer = co_await api.request<QLTask>(method, path, json, timeout);
        if (!self) co_return std::nullopt;
        for (QLTask& task : self->tasks_) {
            if (task.id != id) continue;
            task = std::move(answer);
            Q_EMIT self->changed();
            break;
        }
        co_return std::nullopt;
    } catch (...) {
        co_return failureWords(std::current_exception());
    }
}

#include "moc_TaskStore.cpp"
