#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/RepeatJobRecords.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <optional>
#include <qcoro/qcorotask.h>

// The account's one list of repeat jobs, shared by the list section, a job's page and the new-automation
// form (which reloads it after a save), so a change made on one screen shows on the others at once.
// Loads: the latest started wins. Actions on different jobs run side by side, each tracked in `busy`
// by its job id; an action finishes after the screen that started it has gone.
class RepeatJobsStore final : public QObject {
    Q_OBJECT
public:
    explicit RepeatJobsStore(API api, QObject* parent = nullptr);

    [[nodiscard]] const QList<QLSavedJob>& jobs() const { return jobs_; }
    // The first list request has finished, whatever its outcome.
    [[nodiscard]] bool loaded() const { return loaded_; }
    [[nodiscard]] const std::optional<QString>& error() const { return error_; }
    [[nodiscard]] const QSet<QString>& busy() const { return busy_; }
    [[nodiscard]] const QLSavedJob* job(const QString& id) const;

    QCoro::Task<> load();
    // "run", "pause", "resume" or "delete" on one job. An answered job takes the first place with its
    // id; a delete succeeds on any 2xx answer and removes every job with the id.
    QCoro::Task<> sendAction(QString jobId, QString action);

    // What the owner typed to steer a run, by the run's job id, while the account lives: leaving the
    // run's page, or the page being made again, keeps the note. Empty text forgets it.
    [[nodiscard]] QString steerDraft(const QString& jobId) const { return steerDrafts_.value(jobId); }
    void setSteerDraft(const QString& jobId, const QString& text);

    static inline const QString listPath = QStringLiteral("/api/world/saved-jobs");
    [[nodiscard]] static QString jobPath(const QString& id);
    static constexpr double timeout = 20;
    static constexpr double runTimeout = 120;

Q_SIGNALS:
    void changed();

private:
    void setError(std::optional<QString> error);

    API api_;
    QList<QLSavedJob> jobs_;
    bool loaded_ = false;
    std::optional<QString> error_;
    QSet<QString> busy_;
    QHash<QString, QString> steerDrafts_;
    quint64 generation_ = 0;
};
