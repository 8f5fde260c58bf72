#pragma once

#include "Quorlith/Automations/AutomationPages.h"

#include <QPointer>
#include <QWidget>

class KeyedRows;
class Preferences;
class QLText;
class QVBoxLayout;
class RepeatJobsStore;
class ServerFeatures;

// "Repeat jobs": the shared store's jobs as rows that open each job's page, the tip, the way to set one
// up in chat while there is none, and the last failure's text. Loads each time it comes on screen.
// Hidden while the service is known to lack saved jobs. Rows are kept by job id and updated in place.
class HealCache;
class QLTipRow;

class RepeatJobsSection final : public QWidget {
    Q_OBJECT
public:
    RepeatJobsSection(RepeatJobsStore& store, ServerFeatures& features, Preferences& preferences, AutomationsNav nav,
                      QWidget* parent = nullptr);

    // The row's second line: cadence or "Paused", the last status in words, "Next ..." (in that order).
    [[nodiscard]] static QStringList lineItems(const QLSavedJob& job, const QDateTime& now);

    // The tip shows only while no proposed fix waits in `fixes` (which this section reads, never loads).
    void followFixes(HealCache& fixes);

    [[nodiscard]] KeyedRows* rows() const { return rows_; }

    static inline const QString chatDraft = QStringLiteral("Every weekday at 8 AM, ");

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLTipRow* tip_ = nullptr;
    void render();

    QPointer<RepeatJobsStore> store_;
    Preferences& preferences_;
    AutomationsNav nav_;
    KeyedRows* rows_;
    QWidget* setUp_;
    QLText* error_;
};
