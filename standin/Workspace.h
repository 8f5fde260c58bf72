#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>

// The stand-in's state: one workspace per business, the signed-in person's account, and the machines
// connected to the job queue. Everything lives in memory and is guarded by one mutex; every change
// wakes the held-open answers (streams, long polls) through one condition variable.

// One chat message. `seq` is its place in the workspace's sequence and never changes; `change` is
// the sequence number of its latest change, so a catch-up "since" a cursor also returns messages that
// changed after it (a reply that finished, a card that was answered).
struct Message {
    QString id;
    qint64 seq = 0;
    qint64 change = 0;
    QString threadId;
    QString at;
    QString updatedAt;
    QString role = QStringLiteral("assistant");
    QString kind = QStringLiteral("answer");
    QString title;
    QString body;
    QString state = QStringLiteral("done");
    QString employeeId;
    QString replyTo;
    QString clientId;
    QString step;
    QString approvalId;
    QString approvalStatus;
    QString jobId;
    QJsonObject stepTool;
    QJsonObject ranOn;
    QJsonArray toolsUsed;
    QJsonArray surfaces;
    QJsonArray cards;
    QJsonArray actions;
    std::optional<QJsonArray> ui;
    bool hasContext = false;
    int resets = 0;     // how often the body was replaced: open answer streams send "reset"
    int rotations = 0;  // how often open answer streams were asked to reconnect: they send "again"
    int streamsOpened = 0;    // answer streams opened for this reply
    int streamsFinished = 0;  // answer streams that carried its "done" to the client

    [[nodiscard]] QJsonObject toJson() const;
    // Replaces the text; a text that does not continue the old one counts as a reset for open streams.
    void setBody(const QString& text);
};

struct Chat {
    QString id;
    QString kind = QStringLiteral("chat");
    QString title;       // shown name: the user's name when given, else the automatic one
    QString userTitle;
    QString autoTitle;
    QString botKey;
    QString updatedAt;

    [[nodiscard]] QJsonObject toJson() const;
};

// A job for a computer of the workspace, from queued to its result.
struct Job {
    QString id;
    QString title;
    QString prompt;
    QString engine;
    QString model;
    QString state = QStringLiteral("queued");  // queued, claimed, running, done, failed, canceled
    QString machineId;                          // the machine that claimed it (or must claim it)
    QString replyId;                            // the chat reply that follows the job, when any
    QString replyIntro;                         // that reply's text before the job's own words
    QString createdAt;
    QString claimedAt;
    QString finishedAt;
    QJsonObject input;
    int timeoutMs = 120000;
    QString toolset = QStringLiteral("read");
    QJsonArray steps;
    QString partial;
    QJsonObject result;
    bool stopRequested = false;
    qint64 leaseUntilMs = 0;
    // A job the stand-in plays itself at a reading pace ("tidy", "audit"): no computer claims it.
    QString played;
    int playRound = 0;     // a retry starts the play again; beats of an older round are dropped
    QString error;         // why it failed, in the service's words
    QString thinking;      // what the bot is doing when no step says it
    QJsonArray tasks;      // its sub-tasks
    QJsonObject session;   // the session it works in

    [[nodiscard]] QJsonObject claimJson() const;
    [[nodiscard]] QJsonObject summaryJson() const;
};

struct Machine {
    QString id;
    QString name;
    QString platform;
    QString token;
    QString lastSeenAt;
    QString runnerVersion;
    QJsonArray engines;
    QJsonObject localModels;
    QJsonObject usage;
    bool revoked = false;
    bool enabled = true;     // may take work (the computers sheet's switch)
    bool preferred = false;  // the workspace's default computer
    bool reportsIn = false;  // the demo's own server: it checks in all the time, so it is always just seen
};

// Whether a computer counts as online: it checked in within the last 90 seconds (or it is the demo's
// server that always reports in). Every route that tells whether a computer is online asks this.
bool machineOnline(const Machine& machine);

struct Workspace {
    QString businessId;
    QString name;
    bool enabled = true;
    bool established = true;
    QJsonArray agents;
    QJsonObject overrides;
    QString mainChatId;
    QList<Chat> chats;               // the main chat first
    std::deque<Message> messages;    // in seq order
    QJsonArray approvals;
    QJsonArray events;
    QJsonObject brief;
    QJsonArray results;
    QList<Job> jobs;
    QList<Machine> machines;
    QList<Machine> pastMachines;              // computers seen before that never connect to the stand-in
    QHash<QString, QString> threadSeenAt;     // bot id -> when the owner last opened its own thread
    QHash<QString, QJsonArray> staffNotes;    // bot id -> notes people left each other about it, oldest first
    QMap<QString, QJsonObject> modelKeys;     // provider -> key values
    QHash<QString, QJsonObject> turns;        // answer of a stored turn, by its client id
    QHash<QString, QJsonObject> cardAnswers;  // answer of a stored card action, by its client id
    // The first run: the quick start the last read made (GET /api/world/quick-start reports it), and
    // every read, identity save and business read, for the admin.
    QJsonObject quickStart;
    QJsonArray firstRunLog;
    // The demo's failures of Home (admin key): the home call fails, the receivables do not decode.
    bool homeFails = false;
    bool receivablesUnreadable = false;
    qint64 counter = 0;
    int nextId = 1;

    qint64 bump() { return ++counter; }
    QString newId(const QString& prefix) { return prefix + QString::number(nextId++); }

    Message* message(const QString& id);
    Chat* chat(const QString& id);
    Job* job(const QString& id);
    Machine* machineById(const QString& id);
    [[nodiscard]] std::optional<QJsonObject> agent(const QString& id) const;
    [[nodiscard]] QString agentName(const QString& id) const;
    // The key a bot's look and name overrides are kept under: its role, else its id, in lower case.
    [[nodiscard]] static QString identityKey(const QJsonObject& agent);
    [[nodiscard]] QString mainBotName() const;
    [[nodiscard]] QJsonObject stateJson() const;

    // Appends a message with the next sequence number; returns it.
    Message& add(Message message);
    // Marks a message changed: a new change number and updatedAt.
    void touch(Message& message);
    // Records activity in a chat (moves it up the list) and names a new chat from its first question.
    void noteChatActivity(const QString& threadId, const QString& at, const QString& question = {});
};

struct Account {
    QString userId;
    QString email;
    QString firstName;
    QString lastName;
    std::optional<QString> name;  // the name the person chose, as the service keeps it
};

class Store {
public:
    std::mutex mutex;
    std::condition_variable changed;
    std::atomic<bool> stopping{false};

    std::map<QString, Workspace> workspaces;
    QString defaultBusiness;
    Account account;
    // The public research route: when each of the last reads came (for its rate limit), what was asked,
    // and the status the admin switch makes the reads answer with (0: none).
    QList<qint64> researchTimes;
    QJsonArray researchLog;
    int firstRunRefuse = 0;

    // Call with the mutex held after a change: wakes every held-open answer.
    void notify() { changed.notify_all(); }

    Workspace* workspace(const QString& business);
    // The machine a token belongs to, with its workspace.
    std::pair<Workspace*, Machine*> machineForToken(const QString& token);
};

// The automatic name of a chat from its first question.
QString titleFromMessage(const QString& text);
