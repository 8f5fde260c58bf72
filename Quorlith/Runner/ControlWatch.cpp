#include "Quorlith/Runner/ControlWatch.h"

#include "Quorlith/Runner/ComputerAgent.h"
#include "Quorlith/Runner/ComputerFiles.h"

#include <QFileInfo>

#include <algorithm>

ControlWatch::ControlWatch(QObject* parent) : QObject(parent) {}


void ControlWatch::begin(const QString& job, const QString& title, const ComputerSessionFiles& files) {
    const bool differs = job_ != job || title_ != title || !last_.isEmpty() || !asks_.isEmpty() || dir_ != files.dir;
    job_ = job;
    title_ = title;
    last_.clear();
    asks_.clear();
    seen_.clear();
    disputed_.clear();
    dir_ = files.dir;
    if (differs) Q_EMIT changed();
    Q_EMIT showWanted();
}

void ControlWatch::setLast(const QString& last) {
    if (last_ == last) return;
    last_ = last;
    Q_EMIT changed();
}

void ControlWatch::setAsks(QList<Ask> asks) {
    if (asks_ == asks) return;
    asks_ = std::move(asks);
    Q_EMIT changed();
}

void ControlWatch::addAsk(const QString& id, const QString& say, const QString& job) {
    if (!job_ || *job_ != job || disputed_.contains(id)) return;
    if (const auto first = seen_.constFind(id); first != seen_.cend()) {
        if (*first == say) return;
        // Two texts for one question: one of them is not the tools'. Neither is shown to be approved.
        disputed_.insert(id);
        const bool waiting = std::any_of(asks_.cbegin(), asks_.cend(), [&id](const Ask& ask) { return ask.id == id; });
        if (waiting) writeAnswer(id, *first, false);
        removeAsk(id);
        return;
    }
    seen_.insert(id, say);
    QList<Ask> asks = asks_;
    asks.append({id, say});
    setAsks(std::move(asks));
    Q_EMIT showWanted();
    Q_EMIT attentionWanted();
}

void ControlWatch::removeAsk(const QString& id) {
    QList<Ask> asks = asks_;
    asks.removeIf([&id](const Ask& ask) { return ask.id == id; });
    setAsks(std::move(asks));
}

void ControlWatch::end(const QString& job) {
    if (!job_ || *job_ != job) return;
    job_.reset();
    asks_.clear();
    seen_.clear();
    disputed_.clear();
    dir_.reset();
    Q_EMIT changed();
    Q_EMIT hideWanted();
}

void ControlWatch::stop() {
    if (!job_) return;
    const QString job = *job_;
    if (dir_) (void)ComputerFiles::writeInFolder(*dir_, {}, QStringLiteral("STOP"), "stop\n");
    Q_EMIT stopRequested(job);
    end(job);
}

void ControlWatch::answer(const QString& id, bool approved) {
    if (!dir_ || !job_) return;
    for (const Ask& ask : std::as_const(asks_))
        if (ask.id == id) writeAnswer(id, ask.say, approved);
    removeAsk(id);
}

void ControlWatch::writeAnswer(const QString& id, const QString& say, bool approved) {
    if (!dir_ || !job_) return;
    // Signed with the run's key: the AI being watched runs as this same user and could write an answer
    // file itself, but it cannot sign one. Without the key (the run is over) nothing is written. The
    // answers folder is reached without following a link: a link put in its place leads nowhere.
    const QByteArray key = keys_.key(*dir_);
    if (!key.isEmpty())
        (void)ComputerFiles::writeInFolder(
            *dir_, {QStringLiteral("answers")}, QFileInfo(ComputerFiles::answerFile(ComputerSessionFiles{*dir_}, id)).fileName(),
            ComputerFiles::answerDocument(key, QFileInfo(*dir_).fileName(), id, ComputerFiles::sayHash(say), approved));
}

#include "moc_ControlWatch.cpp"
