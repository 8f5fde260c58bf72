#pragma once

#include "Quorlith/Wire/RepeatJobRecords.h"

#include <QWidget>
#include <functional>

// One past run of a repeat job: its result, when it started, which model read the judgment step, each
// step's status, time, output and error, and the run's log. A copy: it never reloads.
class SavedRunView final : public QWidget {
    Q_OBJECT
public:
    // `fixFor` makes the inline fix proposal for a failed judgment step's job (none: no fix is shown).
    SavedRunView(QLSavedRun run, std::function<QWidget*(const QString& jobId)> fixFor = {}, QWidget* parent = nullptr);

    // "1234 ms": the milliseconds cut towards zero; a value that is not finite or too large still shows.
    [[nodiscard]] static QString tookText(double ms);
    // A step's output as shown: its first 30 lines.
    static constexpr int outputLineLimit = 30;
    [[nodiscard]] static QString outputLines(const QString& output);
};
