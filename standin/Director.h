#pragma once

#include "Scripts.h"

#include <QJsonObject>

#include <QHash>
#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

class Store;
struct Message;
struct Options;
struct Workspace;

// Plays the scripted answers: one thread that runs timed beats against the store. A beat takes the
// store's mutex itself; callers may schedule while holding it (the store's mutex is always taken
// before the director's own, never the other way round).
class Director final {
public:
    Director(Store& store, const Options& options);
    ~Director();
    Director(const Director&) = delete;
    Director& operator=(const Director&) = delete;

    void shutdown();

    // Adds the working reply to a question and plays its script. Call with the store's mutex held.
    Message& answer(Workspace& workspace, const Message& question, const QString& botId, QList<Beat> script);
    // A follow-up to a running reply, folded into the end of its answer.
    void followUp(const QString& replyId, const QString& words);
    // Runs `work` with the store locked, `ms` from now (scaled by the pace unless told otherwise).
    void after(int ms, std::function<void(Store&)> work, bool scaled = true);

    // The job beats and the runner's posts both end a reply that follows a job: mutex held.
    static void finishReply(Workspace& workspace, Message& reply, const QString& state);

private:
    struct Timed {
        std::chrono::steady_clock::time_point due;
        quint64 order;
        std::function<void(Store&)> work;
        bool operator>(const Timed& other) const { return due != other.due ? due > other.due : order > other.order; }
    };

    void loop();
    void play(const QString& business, const QString& replyId, const QList<Beat>& beats, int startMs);
    void apply(Store& store, const QString& business, const QString& replyId, const Beat& beat);

    Store& store_;
    const Options& options_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::priority_queue<Timed, std::vector<Timed>, std::greater<>> queue_;
    quint64 order_ = 0;
    bool stopping_ = false;
    QHash<QString, QStringList> followUps_;  // reply id -> follow-ups not yet folded in
    std::thread thread_;
};

// Starts a job the stand-in plays itself for `reply` (data: "title", "prompt", "played": "tidy" or
// "audit"); mutex held. Its routes and beats are in JobRoutes.cpp.
void startPlayedJob(Director& director, Workspace& workspace, Message& reply, const QString& business, const QJsonObject& data);
