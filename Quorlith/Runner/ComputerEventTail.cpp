#include "Quorlith/Runner/ComputerEventTail.h"

#include "Quorlith/Platform/ContinuousTimer.h"
#include "Quorlith/Runner/ComputerAgent.h"
#include "Quorlith/Runner/ComputerFiles.h"
#include "Quorlith/Runner/ComputerServes.h"
#include "Quorlith/Runner/ControlWatch.h"
#include "Quorlith/Runner/LivePoster.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <climits>
#include <cmath>
#include <utility>

namespace {

constexpr int pollMs = 400;
constexpr qint64 readCap = 1 << 20;
// The longest event line that is read: the tools write short lines (a question is at most 300
// characters), so a longer one is no event of theirs and is skipped up to its end.
constexpr qsizetype lineCap = 64 * 1024;

QString text(const QJsonObject& event, const char* key) {
    const QJsonValue value = event.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

// "seq" when it is a whole number that a step number can hold; anything else counts as 0, and a number
// beyond what 2000 + seq can hold gives no step.
std::optional<qint64> sequence(const QJsonObject& event) {
    const QJsonValue value = event.value(QStringLiteral("seq"));
    if (!value.isDouble()) return 0;
    const double number = value.toDouble();
    if (!std::isfinite(number) || number != std::floor(number)) return 0;
    if (number > double(INT_MAX - 2000) || number < double(INT_MIN)) return std::nullopt;
    return qint64(number);
}

}

ComputerEventTail::ComputerEventTail(ComputerAgent::Context context, ComputerSessionFiles files, QString job, QString title,
                                     LivePoster* poster, QObject* parent)
    : ComputerEventTail(std::move(context), std::move(files), std::move(job), std::move(title), StepSink(), parent) {
    QPointer<LivePoster> guarded(poster);
    post_ = [guarded](const CLIRun::Step& step) {
        if (LivePoster* live = guarded.data()) live->postStep(step);
    };
}

ComputerEventTail::ComputerEventTail(ComputerAgent::Context context, ComputerSessionFiles files, QString job, QString title,
                                     StepSink post, QObject* parent)
    : QObject(parent), context_(std::move(context)), dir_(std::move(files.dir)), job_(std::move(job)), title_(std::move(title)), post_(std::move(post)) {
    timer_ = new ContinuousTimer(this);
    connect(timer_, &ContinuousTimer::timeout, this, &ComputerEventTail::poll);
}

ComputerEventTail::~ComputerEventTail() = default;

void ComputerEventTail::start() {
    if (finished_) return;
    timer_->start(0);
}

void ComputerEventTail::poll() {
    if (finished_) return;
    readNewEvents();
    if (!finished_) timer_->start(pollMs);
}

void ComputerEventTail::finish() {
    if (finished_) return;
    timer_->stop();
    // To the end of the file: one read takes a bounded piece, and the events written last, just
    // before the tools ended, may lie beyond it.
    for (quint64 before = offset_ + 1; offset_ != before && !finished_;) {
        before = offset_;
        readNewEvents();
    }
    finished_ = true;
    if (context_.watch) context_.watch->end(job_);
    if (context_.serves) context_.serves->end(dir_);
    if (context_.watch) context_.watch->answerKeys().forget(dir_);
    deleteLater();
}

void ComputerEventTail::readNewEvents() {
    if (finished_) return;
    QFile file(dir_ + QStringLiteral("/events.jsonl"));
    if (!file.open(QIODevice::ReadOnly)) return;
    // A file that shrank (was replaced by a shorter one) gives nothing until it grows past the offset.
    if (quint64(file.size()) <= offset_) return;
    if (!file.seek(qint64(offset_))) return;
    const QByteArray bytes = file.read(readCap);
    file.close();
    if (bytes.isEmpty()) return;
    offset_ += quint64(bytes.size());
    buffer_.append(bytes);
    qsizetype end;
    while ((end = buffer_.indexOf('\n')) >= 0) {
        // Taken out of the buffer before it is handled, so a line is never handled twice.
        const QByteArray line = buffer_.left(end);
        buffer_.remove(0, end + 1);
        if (std::exchange(skipping_, false) || line.size() > lineCap) continue;
        const QJsonDocument document = QJsonDocument::fromJson(line);
        if (document.isObject()) handle(document.object());
        if (finished_) return;
    }
    if (buffer_.size() > lineCap) {
        // No end in sight: what there is goes, and so does the rest of the line when it comes.
        buffer_.clear();
        skipping_ = true;
    }
}

void ComputerEventTail::handle(const QJsonObject& event) {
    const QString kind = text(event, "kind");
    const QString say = text(event, "say");
    const QJsonValue okValue = event.value(QStringLiteral("ok"));
    const bool ok = okValue.isBool() ? okValue.toBool() : true;
    const std::optional<qint64> seq = sequence(event);
    const QJsonValue toolValue = event.value(QStringLiteral("tool"));
    const QJsonValue askValue = event.value(QStringLiteral("ask"));

    auto step = [&](const QString& words, const QString& status) {
        if (!seq || !post_) return;
        CLIRun::Step made;
        made.n = int(*seq + 2000);
        made.text = words;
        made.kind = QStringLiteral("computer");
        if (toolValue.isString()) made.tool = toolValue.toString();
        made.status = status;
        post_(made);
    };

    // The steps go out even when the watch is gone; only the indicator's cues need it.
    ControlWatch* watch = context_.watch.data();
    if (kind == QLatin1String("start")) {
        if (ok && watch) watch->begin(job_, title_, ComputerSessionFiles{dir_});
    } else if (kind == QLatin1String("action") || kind == QLatin1String("refused")) {
        step(say, kind == QLatin1String("action") && ok ? QStringLiteral("done") : QStringLiteral("failed"));
        if (watch) watch->setLast(say);
    } else if (kind == QLatin1String("ask")) {
        QString id;
        if (askValue.isString()) id = askValue.toString();
        else if (seq) id = QString::number(*seq);
        else id = QString::number(event.value(QStringLiteral("seq")).toDouble(), 'f', 0);
        step(QStringLiteral("Waiting for you: ") + say, QStringLiteral("running"));
        if (watch) watch->addAsk(id, say, job_);
    } else if (kind == QLatin1String("answered")) {
        if (watch) watch->removeAsk(askValue.isString() ? askValue.toString() : QString());
    } else if (kind == QLatin1String("stopped") || kind == QLatin1String("end")) {
        if (watch) watch->end(job_);
    }
}

#include "moc_ComputerEventTail.cpp"
