/*
 * Fills in two callbacks of the rows' shared context, so a row can show a job's card or open an
 * answer's steps without knowing the account or the navigator. Nothing happens at once: both
 * lambdas run later, when a row calls them with its reply. One gives back or makes the card, the
 * other gathers steps and opens them as a route.
 */
#include "Quorlith/ChatScreen/LiveWorkParts.h"

#include "Quorlith/ChatScreen/MessageRow.h"
#include "Quorlith/Navigation/Navigator.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/Chat/LiveTextBook.h"
#include "Quorlith/Work/LiveWorkCard.h"
#include "Quorlith/Work/StepNarration.h"

#include <QPointer>

void addLiveWork(MessageRowContext& rows, Navigator& navigator, AccountSession& account, const LiveTextBook* book) {
    // Held weakly, because a row may call back after the navigator is gone; both lambdas test it
    // first. `session` and `book` are plain pointers and must outlive these callbacks.
    QPointer<Navigator> window(&navigator);
    AccountSession* session = &account;
    rows.makeLiveCard = [window, session](const AskThreadMessage& reply, const QString& title, const QString& replyText,
                                          QWidget* kept, QWidget* parent) -> QWidget* {
        if (!window || !reply.jobId) return nullptr;
        // A kept card for job 7 is reused while the reply names job 7; once it names job 8, or
        // `kept` is null, a new card is made.
        if (auto* card = qobject_cast<LiveWorkCard*>(kept); card && card->jobId() == *reply.jobId) {
            card->setReplyText(replyText);
            card->setProperty("title", title);
            return card;
        }
        // The card keeps who speaks as its title; the service's default bot name in the job's own
        // words still reads as the main bot's.
        auto* card = new LiveWorkCard(window->kit(), session->liveJobs(), session->clock(), *window, *reply.jobId, replyText,
                                      session->model().mainDisplayName(), parent);
        card->setProperty("title", title);
        return card;
    };
    rows.openSteps = [window, book](const AskThreadMessage& reply, const QString& title) {
        if (!window) return;
        // Without a book, both lists stay empty and the steps can come from `toolsUsed` alone.
        QStringList lines;
        QList<std::optional<QString>> logos;
        if (book) {
            if (const std::optional<LiveTextBook::Entry> entry = book->entryFor(reply.id)) lines = entry->steps;
            logos = book->stepsWithLogos(reply);
        }
        const QList<HomeJobLive::Step> steps =
            StepNarration::finishedSteps(lines, logos, reply.toolsUsed.value_or(QList<ToolStep>()));
        if (steps.isEmpty()) return;  // no empty step list
        Route route = Route::of(Route::Kind::answerSteps, title, reply.ranOn ? reply.ranOn->modelAndRoute() : QString());
        route.record = QVariant::fromValue(steps);
        window->open(route);
    };
}
