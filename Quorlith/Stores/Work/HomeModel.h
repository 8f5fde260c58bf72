#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Service/ReadOrder.h"
#include "Quorlith/Wire/BusinessRecords.h"
#include "Quorlith/Wire/HomeRecords.h"
#include "Quorlith/Wire/JobRecords.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class AppModel;
class ChatClock;
class LaunchGate;
class Preferences;

// What Home holds for one account and business: the home answer, the bots' task lists and the
// businesses, and the loads that fill them. It lives in the account session, so the loads, the
// settling passes and the delayed reloads after an approval card outlive the Home screen, which is
// built anew on every visit; and it dies with the session at a business switch, so nothing of the old
// business ever lands in the next one.
//
// Concurrency: loads run side by side (the screen's start, settling passes, a refresh, a retry, a
// card's reload). Every load takes a number when it starts; an answer is applied only when no load
// started later has applied its own, so an older answer never covers a newer one, and a failed newer
// load leaves the older answer standing.
class HomeModel final : public QObject {
    Q_OBJECT
public:
    struct Needs {
        API api;
        ChatClock& clock;
        AppModel& model;
        Preferences& preferences;
        LaunchGate* launchGate = nullptr;
        // True while the first read of the business or the move-in of a setup is running.
        std::function<bool()> settling;
        // Stores the chosen business and replaces the account session (this model with it).
        std::function<void(const QString& business)> switchBusiness;
    };

    explicit HomeModel(Needs needs, QObject* parent = nullptr);
    ~HomeModel() override;

    [[nodiscard]] const std::optional<WorldHome>& home() const { return home_; }
    [[nodiscard]] const std::optional<OpsTasksView>& ops() const { return ops_; }
    [[nodiscard]] const std::optional<BusinessesView>& businesses() const { return businesses_; }
    // The text of the last failed home call, kept while nothing is on screen.
    [[nodiscard]] const std::optional<QString>& error() const { return error_; }
    [[nodiscard]] bool refreshing() const { return refreshing_; }
    // Loads running now.
    [[nodiscard]] int loading() const { return loading_; }
    // True while an answer of the home call from the network is being put in place (during the
    // changed() it sends): the screen moves what that answer changes on its spring. A launch snapshot
    // and the task lists land without it.
    [[nodiscard]] bool answering() const { return answering_; }

    // The screen came into view: the first load, the settling passes and the businesses, side by side.
    void start();
    // The screen went away: the settling passes it started end before their next load.
    void stop();
    // One full load: the launch snapshot while nothing is held, the task lists, the home call (sent
    // once more at once after a network failure or time-out). Never throws.
    QCoro::Task<> load();
    // Pull to refresh.
    QCoro::Task<> refresh();
    // "Try again" on the error stage: "Still could not reach it." while nothing could be shown.
    QCoro::Task<std::optional<QString>> retry();
    // Reads the businesses for the top bar; none on any failure.
    QCoro::Task<> loadBusinesses();
    // An approval card finished: reloads 1.8 s later, 3.2 s for an approval that saves what a bot learned.
    void cardDone(const QString& title);
    // Up to six loads 3 s apart while the settling rule holds (and, given the visit that started
    // them, while that visit lasts).
    QCoro::Task<> settle(std::optional<quint64> visit = std::nullopt);
    // Switches to the card's business; false (and nothing done) when it already is the current one.
    bool selectBusiness(const BusinessCard& card);
    // The top bar's name: the current business, else "Kov Solutions" (nothing of the list is kept, so
    // a failed read shows that name).
    [[nodiscard]] QString businessName() const;

    static inline const QString homePath = QStringLiteral("/api/world/home?parts=state,approvals,brief,events,results");
    static inline const QString businessesPath = QStringLiteral("/api/world/businesses");
    static constexpr int settlePasses = 6;
    static constexpr int settleWaitMs = 3000;
    static constexpr int cardDoneMs = 1800;
    static constexpr int learnedDoneMs = 3200;

Q_SIGNALS:
    void changed();
    // A load ended (whatever its outcome).
    void loadEnded();

private:
    // `worldRead`: the number of the read that brought it (none: a snapshot), for the bots it holds.
    void apply(WorldHome home, std::optional<quint64> worldRead);

    Needs needs_;
    // Raised by each start and each stop of the screen.
    quint64 visit_ = 0;
    std::optional<WorldHome> home_;
    std::optional<OpsTasksView> ops_;
    std::optional<BusinessesView> businesses_;
    std::optional<QString> error_;
    bool refreshing_ = false;
    bool answering_ = false;
    ReadOrder refreshes_;  // the refreshing face shows until the latest refresh asked has ended
    int loading_ = 0;
    int started_ = 0;       // loads started, the number of the latest
    int homeApplied_ = 0;   // the number of the load whose home answer shows
    int opsApplied_ = 0;
    int businessesStarted_ = 0;
};
