#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/BotPageRecords.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>
#include <optional>

// One bot's own page: the last page the service sent, why the last load failed, and the bot's words
// about the last saved change. The bot's page screen and its row pages read it; every change of the
// bot's page is saved through it.
//
// Concurrency:
// - load: latest wins. Each load is numbered; an answer is dropped when a newer load began, when the
//   account's requests were closed meanwhile, or when a save was answered after the load left (its
//   page would be older than the one the save brought).
// - save: queued. Saves on one store go out one after the other in the order they were asked, so a
//   later change is never overtaken by an earlier one; each caller gets its own outcome.
// Nothing is retried but a load's one immediate second try on a network failure or time-out.
class BotPageStore final : public QObject {
    Q_OBJECT
public:
    BotPageStore(API api, QString botID, QObject* parent = nullptr);

    [[nodiscard]] const QString& botID() const { return botID_; }
    [[nodiscard]] const std::optional<BotPageView>& page() const { return page_; }
    [[nodiscard]] const std::optional<QString>& problem() const { return problem_; }
    [[nodiscard]] const std::optional<QString>& said() const { return said_; }
    [[nodiscard]] bool loading() const { return loading_; }

    // Reads the page (GET "/api/world/bots/<id>"). Never throws; the outcome is in page, problem and
    // loading (a failure keeps the page shown so far).
    QCoro::Task<> load();
    // Saves the changes as one PATCH of the page: none when saved, else the words to show.
    QCoro::Task<std::optional<QString>> save(QList<BotChange> changes);

    static inline const QString loadFailed = QStringLiteral("Try again.");
    static inline const QString saveFailed = QStringLiteral("That did not save. Nothing changed.");

Q_SIGNALS:
    // Any field changed (each setter compares first).
    void changed();

private:
    [[nodiscard]] QString path() const;
    void setPage(std::optional<BotPageView> page);
    void setProblem(std::optional<QString> problem);
    void setSaid(std::optional<QString> said);
    void setLoading(bool loading);

    API api_;
    QString botID_;
    std::optional<BotPageView> page_;
    std::optional<QString> problem_;
    std::optional<QString> said_;
    bool loading_ = false;
    int generation_ = 0;
    int saveAnswers_ = 0;
    // The end of the last save asked for; the next save waits for it.
    QFuture<void> lastSave_;
};
