#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/JobRecords.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class KeyedRows;
class QLText;
class ServerFeatures;

// "On a schedule": the workspace's routines as the service describes them, each with a menu to run it
// now, pause or resume it. Loads when shown (F5 again) and after each action; no timer. Rows are kept by
// routine id and updated in place.
class RoutinesSection final : public QWidget {
    Q_OBJECT
public:
    RoutinesSection(API api, ServerFeatures& features, QWidget* parent = nullptr);

    [[nodiscard]] const QList<ScheduleJob>& jobs() const { return jobs_; }
    [[nodiscard]] const std::optional<QString>& note() const { return note_; }
    [[nodiscard]] const std::optional<QString>& actProblem() const { return actProblem_; }
    [[nodiscard]] const std::optional<QString>& busy() const { return busy_; }

    [[nodiscard]] KeyedRows* rows() const { return rows_; }

    void load();
    void act(const ScheduleJob& job, const QString& action);
    // "<name> did not start. <error>", or the action word in place of "start".
    [[nodiscard]] static QString problemText(const QString& name, const QString& action, const QString& error);
    // The secondary line: cadence and next line, those present and not empty, joined by " · ".
    [[nodiscard]] static QString secondaryLine(const ScheduleJob& job);

    static inline const QString notSetUp = QStringLiteral("Routines are not set up on this workspace yet.");
    static inline const QString readFailed = QStringLiteral("Could not read the routines. Press F5 to try again.");

Q_SIGNALS:
    void changed();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();

    API api_;
    QPointer<ServerFeatures> features_;
    QList<ScheduleJob> jobs_;
    std::optional<QString> note_;
    std::optional<QString> busy_;
    std::optional<QString> actProblem_;
    quint64 generation_ = 0;
    QLText* empty_;
    QLText* problem_;
    KeyedRows* rows_;
};
