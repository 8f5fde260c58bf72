#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Service/ReadOrder.h"
#include "Quorlith/Wire/DeletionRecords.h"

#include <QDateTime>
#include <QObject>
#include <optional>
#include <qcoro/qcorotask.h>

// The account page's view of the workspace's deletion: the state the service reports, stopping a
// pending deletion, scheduling one, and the copy of the workspace's data made before. Loads may
// overlap: the latest asked decides (an earlier one's answer or failure landing after it is dropped).
class AccountStore final : public QObject {
    Q_OBJECT
public:
    explicit AccountStore(API api, QObject* parent = nullptr);

    [[nodiscard]] const std::optional<DeletionState>& state() const { return state_; }
    [[nodiscard]] const std::optional<QString>& problem() const { return problem_; }
    [[nodiscard]] bool cancelling() const { return cancelling_; }
    [[nodiscard]] const API& api() const { return api_; }

    QCoro::Task<> load();
    // "Keep my account": stops the pending deletion, then loads again. One at a time.
    QCoro::Task<> keep();

    static inline const QString deletionPath = QStringLiteral("/api/world/tenant/deletion");
    static inline const QString exportPath = QStringLiteral("/api/world/export?format=json");
    static constexpr double timeout = 20;
    static constexpr double exportTimeout = 120;

    // The copy's file name: "quorlith-export-" and the UTC date of `now`.
    [[nodiscard]] static QString exportFileName(const QDateTime& now);
    // Asks for the copy and writes its bytes unchanged, off the GUI thread, to a file only this user
    // can read in the private folder (a file of the same name is replaced). Returns its path. Throws
    // the request's failure or a write failure.
    static QCoro::Task<QString> exportDataCopy(API api);
    // Schedules the deletion. A refusal (`ok` false) throws with the service's words, or none. Returns
    // the schedule when the answer carries one.
    static QCoro::Task<std::optional<DeletionScheduled>> postDeletion(API api, DeletionAsk ask);

Q_SIGNALS:
    void changed();

private:
    void setProblem(std::optional<QString> problem);

    API api_;
    std::optional<DeletionState> state_;
    std::optional<QString> problem_;
    bool cancelling_ = false;
    ReadOrder reads_;
};

// The service answered that the deletion did not go through.
class DeletionRefused final : public Failure {
public:
    [[nodiscard]] QString text() const override { return QStringLiteral("Nothing was deleted. Try again."); }
};

// The copy could not be written.
class ExportWriteFailed final : public Failure {
public:
    [[nodiscard]] QString text() const override { return QStringLiteral("The copy was not made. Try again."); }
};
