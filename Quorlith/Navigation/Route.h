#pragma once

#include "Quorlith/Navigation/MacPlace.h"

#include <QString>
#include <QVariant>
#include <optional>

// Where a control takes the person: one of the main window's places, or one page or sheet of an area
// with what it is opened for. A plain value: a screen makes one without knowing which area shows it,
// and asks its `Navigator` to open or present it; the shell's route table holds one maker per kind.
struct Route {
    enum class Kind {
        place,            // `place`
        botPage,          // a bot's own page; `id`: the bot
        botDetail,        // a bot's detail view; `id`: the bot, `detail`: the pane shown first ("logs",
                          // "approvals", "notes"; empty: the first)
        botChatSettings,  // the chat settings of a bot; `id`: the bot (empty: the main bot)
        newBot,           // the new-bot form; its sheet's result is the new bot's id
        mainSpirit,       // the main bot's spirit page
        computerPage,     // the Computer screen
        liveScreen,       // the live screen of the workspace's computers
        deskSession,      // a remote desktop session; `id`: the bot's key, `detail`: the bot's name
        connectThisMac,   // the connect-this-computer sheet
        routing,          // the "Which AI runs where" routing editor
        addYourAI,        // the add-your-AI sheet; its result is empty, sent when an AI was saved
        makerModels,      // a maker's models; `id`: the maker (empty: every maker), `detail`: the bot they
                          // are picked for (empty: the account)
        knew,             // "What I knew" for a message; `id`: the message, `detail`: the bot that answered
        notes,            // the notes list
        notePage,         // a note's page; `id`: the note's slug
        orbit,            // the full-screen graph; `id`: the node to focus (empty: none)
        toolBelt,         // the bots' skills
        modelCatalog,     // the models' catalog for a scope; `detail`: the scope ("chat": the chat's pick)
        event,            // one event of the bots' work, in `record` (an AgentEvent): its bot's detail view,
                          // or the notice's own page when it belongs to no bot
        approvalPage,     // an approval's page; `id`: the approval, `record`: the Approval when the opener
                          // holds it
        library,          // the library of pages the bots made
        jobSteps,         // the steps of a job being followed; `id`: the job
        jobTasks,         // the background tasks of a job being followed; `id`: the job
        answerSteps,      // the steps of a finished answer, in `record` (a QList<HomeJobLive::Step>);
                          // `id`: the sheet's title, `detail`: where the answer ran ("Ran on" line)
        business,         // the business profile's page; `detail`: the pane shown first when wide ("learn",
                          // "review", "field" with the field's key in `id`; empty: none)
        sharing,          // the shares of parts of connected accounts
        connectedApps,    // the outside AI apps connected to the workspace
        account,          // the account page (the workspace's deletion)
        processAudits,    // the process audits ("Processes")
        fixProposal,      // the proposed fix of a failed job, placed under the job; `id`: the job
        automations,      // the automations page: repeat jobs and routines
        run,              // one run of a bot on a computer; `id`: the home job, `detail`: its title, `record`:
                          // the routine that made it (a QString) when the opener knows it
        sessions,         // the coding sessions the bots run on the workspace's computers
        screenSettings,   // the settings sheet of a screen; `detail`: "computer", "approvals" or "leads"
        enrichCompany,    // the company enrichment form
        computersList,    // the workspace's computers, as a section of another screen's list
    };
    static constexpr int kindCount = int(Kind::computersList) + 1;

    Kind kind = Kind::place;
    MacPlace place = MacPlace::chat;  // for `place`
    QString id;
    QString detail;
    // A record the page is opened with when an id is not enough (a wire record registered with Qt's
    // meta types); empty for most routes.
    QVariant record;

    [[nodiscard]] static Route to(MacPlace place) { return Route{Kind::place, place, {}, {}, {}}; }
    [[nodiscard]] static Route of(Kind kind, QString id = {}, QString detail = {}) {
        return Route{kind, MacPlace::chat, std::move(id), std::move(detail), {}};
    }

    // The kind's name ("botPage"), for logs and the route table's tests.
    [[nodiscard]] static QString kindName(Kind kind);

    friend bool operator==(const Route& a, const Route& b) {
        return a.kind == b.kind && (a.kind != Kind::place || a.place == b.place) && a.id == b.id && a.detail == b.detail &&
               a.record == b.record;
    }
};
