#pragma once

#include "Quorlith/Wire/RepeatJobRecords.h"

#include <QMetaType>
#include <QString>
#include <optional>

// The pages the automations page pushes on its own stack, one route value each.
struct RepeatJobPage {
    QString jobId;
};
struct SavedRunPage {
    QLSavedRun run;
};
struct RunPage {
    QString jobId;
    QString title;
    std::optional<QString> routineId;
};
struct NewAutomationPage {};

Q_DECLARE_METATYPE(RepeatJobPage)
Q_DECLARE_METATYPE(SavedRunPage)
Q_DECLARE_METATYPE(RunPage)
Q_DECLARE_METATYPE(NewAutomationPage)

// How the automations screens reach their window: push a page on the page's own stack, hand a
// prepared message to the chat, open another area's page.
struct AutomationsNav {
    std::function<void(const QVariant& page)> push;
    std::function<void(const QString& text)> toChat;
    std::function<void()> openProcesses;  // empty: there is no list of process audits in this build
};
