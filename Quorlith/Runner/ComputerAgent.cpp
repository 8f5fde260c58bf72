#include "Quorlith/Runner/ComputerAgent.h"

#include "Quorlith/Platform/Fence.h"
#include "Quorlith/Runner/ComputerTools.h"
#include "Quorlith/Runner/LivePoster.h"

#include <QPointer>

namespace {

// The computer tools are a program of the job's: they start only where the fence can be made or the
// owner allowed running without it.
bool programsMayRun(const ComputerAgent::Context& context) { return Fence::known() == true || context.unfencedAllowed; }

}

namespace ComputerAgent {

QString missingToolsSentence() {
    return QStringLiteral("This copy of quorlith is missing its computer tools, so the job runs without them.");
}

QCoro::Task<Prepared> prepare(Context context, QString job, QString engine, QString folder, QString mode) {
    const std::optional<QString> script = context.script;
    if (!script) {
        Prepared off;
        off.reason = missingToolsSentence();
        co_return off;
    }
    if (!programsMayRun(context)) {
        Prepared off;
        off.reason = Fence::unavailableSentence();
        co_return off;
    }
    const std::optional<QString> node = co_await findNode(context.unfencedAllowed);
    if (!node) {
        Prepared off;
        off.reason = nodeMissingSentence();
        co_return off;
    }
    co_return co_await prepareWith(context, *node, *script, job, engine, folder, mode);
}

QCoro::Task<std::optional<JobResult>> runJob(Context context, ClaimedJob job, QString provider, QString model, QMap<QString, QString> fields,
                                             QString mode, QString prompt, std::shared_ptr<JobControl> control,
                                             LivePoster* poster) {
    const QPointer<LivePoster> guarded(poster);
    const StepSink post = [guarded](const CLIRun::Step& step) {
        if (LivePoster* live = guarded.data()) live->postStep(step);
    };
    const std::optional<QString> script = context.script;
    if (!script) {
        post(noticeStep(missingToolsSentence()));
        co_return std::nullopt;
    }
    if (!programsMayRun(context)) {
        post(noticeStep(Fence::unavailableSentence()));
        co_return std::nullopt;
    }
    const std::optional<QString> node = co_await findNode(context.unfencedAllowed);
    if (!node) {
        post(noticeStep(nodeMissingSentence()));
        co_return std::nullopt;
    }
    co_return co_await runJobWith(context, *node, *script, std::move(job), provider, model, std::move(fields), mode, prompt,
                                  std::move(control), post);
}

}
