/*
 * Turns a script of beats into timed changes of one reply. answer() adds the working reply, play()
 * gives each beat a due time and queues it through after(), and the loop thread runs the due work
 * with the store locked, where apply() looks the reply up again and changes it. A reply leaves the
 * script when its state is no longer "working". The queue and the follow-ups are guarded by the
 * director's own mutex.
 */
#include "Director.h"

#include "Http.h"
#include "Options.h"
#include "Workspace.h"

#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

// Splits text into the small pieces a model streams: one to three words with their spacing.
QStringList pieces(const QString& text, QRandomGenerator& random) {
    // Each match keeps the whitespace before its word, so joining the chunks gives back the exact
    // text.
    static const QRegularExpression word(QStringLiteral("\\s*\\S+"));
    QStringList words;
    qsizetype end = 0;
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        words << match.captured();
        end = match.capturedEnd();
    }
    // Trailing whitespace matches no word and is added to the last one; text of whitespace alone
    // first needs an empty word to hold it.
    if (end < text.size()) {
        if (words.isEmpty()) words << QString();
        words.last() += text.mid(end);
    }
    QStringList chunks;
    for (qsizetype i = 0; i < words.size();) {
        const qsizetype take = std::min<qsizetype>(1 + random.bounded(3), words.size() - i);
        chunks << words.mid(i, take).join(QString());
        i += take;
    }
    return chunks;
}

}

// The thread starts inside the initializer list and uses the mutex, queue and flags at once, so
// thread_ must stay the last member declared.
Director::Director(Store& store, const Options& options)
    : store_(store), options_(options), thread_([this] { loop(); }) {}

Director::~Director() { shutdown(); }

// The flag is set under the mutex so the loop cannot miss it between its check and its wait. Do
// not call this with the store's mutex held: the join would wait for a loop that may itself wait
// for that mutex. Work still queued is not run, and a later call finds nothing to join.
void Director::shutdown() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

// With a pace of 0.5, 200 ms become 100; a negative delay counts as zero. The running number keeps
// work with equal due times in the order it was scheduled.
void Director::after(int ms, std::function<void(Store&)> work, bool scaled) {
    const double delay = scaled ? ms * options_.pace : ms;
    const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(qint64(std::max(0.0, delay)));
    {
        std::lock_guard lock(mutex_);
        queue_.push(Timed{due, order_++, std::move(work)});
    }
    wake_.notify_all();
}

void Director::loop() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // Both waits go back to the top of the loop, so a spurious wake or a newly queued earlier
        // item just leads to a fresh look.
        if (queue_.empty()) {
            wake_.wait(lock);
            continue;
        }
        const auto due = queue_.top().due;
        if (due > std::chrono::steady_clock::now()) {
            wake_.wait_until(lock, due);
            continue;
        }
        Timed next = queue_.top();
        queue_.pop();
        // The own mutex is released before the store's is taken, which keeps the lock order, and
        // because the work may call after(), which locks it again.
        lock.unlock();
        {
            std::lock_guard storeLock(store_.mutex);
            if (!store_.stopping) next.work(store_);
            store_.notify();
        }
        lock.lock();
    }
}

// The beats need the store's mutex, which the caller holds, so none runs before the caller lets go
// and the returned reply can still be completed.
Message& Director::answer(Workspace& workspace, const Message& question, const QString& botId, QList<Beat> script) {
    Message reply;
    reply.id = workspace.newId(QStringLiteral("msg-"));
    reply.threadId = question.threadId;
    reply.state = QStringLiteral("working");
    reply.employeeId = botId;
    reply.replyTo = question.id;
    reply.ranOn = houseRanOn();
    reply.hasContext = true;
    Message& added = workspace.add(std::move(reply));
    play(workspace.businessId, added.id, script, 0);
    return added;
}

void Director::followUp(const QString& replyId, const QString& words) {
    std::lock_guard lock(mutex_);
    followUps_[replyId].append(words);
}

// Times add up along the script: a pause of 300 and then a step of 200 puts the step at 500 ms.
// The random seed comes from the reply's id, not the clock.
void Director::play(const QString& business, const QString& replyId, const QList<Beat>& beats, int startMs) {
    QRandomGenerator random(uint(qHash(replyId)));
    int offset = startMs;
    auto schedule = [&](const Beat& beat) {
        // The work keeps ids and a copy of the beat, not pointers, because the workspace or reply
        // may be gone or moved by the time it runs.
        after(offset, [this, business, replyId, beat](Store& store) { apply(store, business, replyId, beat); });
    };
    for (const Beat& beat : beats) {
        offset += beat.ms;
        if (beat.kind == Beat::Kind::Pause) continue;
        if (beat.kind != Beat::Kind::Text) {
            schedule(beat);
            continue;
        }
        for (const QString& chunk : pieces(beat.text, random)) {
            // Each chunk comes 35 to 89 ms after the previous one, before the pace is applied.
            offset += 35 + int(random.bounded(55));
            schedule(Beat{Beat::Kind::Text, 0, chunk, {}});
        }
    }
}

void Director::finishReply(Workspace& workspace, Message& reply, const QString& state) {
    reply.state = state;
    reply.step.clear();
    reply.stepTool = {};
    workspace.touch(reply);
    workspace.noteChatActivity(reply.threadId, reply.updatedAt);
}

void Director::apply(Store& store, const QString& business, const QString& replyId, const Beat& beat) {
    Workspace* workspace = store.workspace(business);
    Message* reply = workspace ? workspace->message(replyId) : nullptr;
    // A stopped reply drops the rest of its script.
    if (!reply || reply->state != QLatin1String("working")) return;
    switch (beat.kind) {
    case Beat::Kind::Pause:
        return;
    case Beat::Kind::Text:
        // Text alone changes no message record: the answer stream carries it, and the thread shows it
        // at the next change (a step, the end).
        reply->body += beat.text;
        return;
    case Beat::Kind::Step: {
        reply->step = beat.text;
        reply->stepTool = beat.data;
        const QString tool = beat.data.value(QStringLiteral("toolName")).toString();
        // A step without a tool name counts as listed already, so it is never added, and a tool
        // used twice appears once.
        bool listed = tool.isEmpty();
        for (const auto& used : std::as_const(reply->toolsUsed))
            listed = listed || used.toObject().value(QStringLiteral("toolName")).toString() == tool;
        if (!listed) reply->toolsUsed.append(beat.data);
        workspace->touch(*reply);
        return;
    }
    case Beat::Kind::Reset:
        reply->body = beat.text;
        ++reply->resets;
        workspace->touch(*reply);
        return;
    case Beat::Kind::Again:
        ++reply->rotations;
        return;
    case Beat::Kind::Card:
        reply->surfaces.append(beat.data);
        workspace->touch(*reply);
        return;
    case Beat::Kind::Blocks:
        reply->ui = beat.data.value(QStringLiteral("blocks")).toArray();
        workspace->touch(*reply);
        return;
    case Beat::Kind::Finish: {
        QStringList pending;
        {
            // The lock must end before play() below, which reaches after() and takes the same
            // mutex again.
            std::lock_guard lock(mutex_);
            pending = followUps_.take(replyId);
        }
        // The reply stays "working" while the follow-ups are answered, and a new Finish closes it
        // 250 ms after the text. Words that arrive meanwhile are picked up by that Finish in the
        // same way.
        if (!pending.isEmpty()) {
            play(business, replyId, {Beat{Beat::Kind::Text, 0, followUpText(pending), {}}, Beat{Beat::Kind::Finish, 250, {}, {}}}, 0);
            return;
        }
        finishReply(*workspace, *reply, QStringLiteral("done"));
        return;
    }
    case Beat::Kind::Fail:
        reply->body += beat.text;
        finishReply(*workspace, *reply, QStringLiteral("failed"));
        return;
    case Beat::Kind::Job: {
        if (beat.data.contains(QStringLiteral("played"))) {
            startPlayedJob(*this, *workspace, *reply, business, beat.data);
            return;
        }
        const Machine* machine = nullptr;
        // There is no break, so the last machine that is not revoked is chosen.
        for (const Machine& candidate : std::as_const(workspace->machines))
            if (!candidate.revoked) machine = &candidate;
        if (!machine) {
            reply->body += QStringLiteral("\n\nThe computer went away before I could send it. Connect it again and ask me once more.");
            finishReply(*workspace, *reply, QStringLiteral("failed"));
            return;
        }
        QString engine = QStringLiteral("cli:claude-code");
        if (!machine->engines.isEmpty())
            engine = QStringLiteral("cli:") + machine->engines.first().toObject().value(QStringLiteral("provider")).toString();
        Job job;
        job.id = workspace->newId(QStringLiteral("job-"));
        job.title = beat.data.value(QStringLiteral("title")).toString();
        job.prompt = beat.data.value(QStringLiteral("prompt")).toString();
        job.engine = engine;
        job.replyId = replyId;
        // What was written before the job started is kept with the job. The reply itself stays
        // "working" here; this beat does not finish it.
        job.replyIntro = reply->body;
        job.createdAt = Http::isoNow();
        job.input = {{QStringLiteral("permissionMode"), QStringLiteral("recon")},
                     {QStringLiteral("effort"), QStringLiteral("medium")},
                     {QStringLiteral("contextProfile"), QStringLiteral("work")}};
        workspace->jobs.append(job);
        reply->jobId = job.id;
        reply->step = QStringLiteral("Waiting for %1 to pick it up").arg(machine->name);
        reply->stepTool = {};
        workspace->touch(*reply);
        return;
    }
    }
}
