/*
 * Turns a person's choice on an approval into POST requests and folds what comes back, failures
 * included, into small result structs. The decisions share one path: postRetrying sends, a caught
 * failure is kept as an exception_ptr, and failedDecision makes it a sentence or, through
 * settleConflict, the outcome the approvals list now shows. approveOnce puts a challenge and a
 * signature in front of its post when the approval needs them. The object can be destroyed during
 * a co_await, so coroutines that go on to use its members hold a QPointer and test it first.
 */
#include "Quorlith/Stores/Approvals/ApprovalActions.h"

#include "Quorlith/Platform/HostInfo.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Approvals/ApprovalSigner.h"
#include "Quorlith/Stores/Chat/ChatClock.h"
#include "Quorlith/Wire/ServerText.h"

#include <QPointer>
#include <QUuid>

namespace {

const QString approvalsPath = QStringLiteral("/api/world/approvals");
const QString post = QStringLiteral("POST");
const QString tryAgain = QStringLiteral("That did not go through. Try again.");

// The operation's owner went away while it waited to send again.
struct Abandoned final : std::exception {
    [[nodiscard]] const char* what() const noexcept override { return "abandoned"; }
};

// The id is encoded as one path segment while the suffix goes in as written, so a suffix brings
// its own leading slash: id 7 with /undo gives /api/world/approvals/7/undo.
QString pathOf(const QString& id, const QString& suffix = {}) {
    return approvalsPath + QLatin1Char('/') + API::encodePathSegment(id) + suffix;
}

// Only failures that brought no answer in time count. An error the service itself sent, such as a
// conflict, is final and leaves postRetrying at once.
bool transient(const APIError& error) {
    return error.kind() == APIError::Kind::network || error.kind() == APIError::Kind::timeout;
}

// One POST under the repeat rule: a network or timeout failure waits, then sends the same once more;
// the second outcome is final.
template <class T>
QCoro::Task<T> postRetrying(API api, ChatClock* clock, QPointer<ApprovalActions> owner, QString path, QJsonValue body,
                            double timeout, int retryMs) {
    try {
        co_return co_await api.request<T>(post, path, body, timeout);
    } catch (const APIError& error) {
        if (!transient(error)) throw;
    }
    // The wait stands after the handler because C++ does not allow co_await inside a catch block.
    // The clock is a raw pointer used before the owner is tested, so it has to outlive the
    // request.
    co_await sleepOn(*clock, retryMs);
    // There is no T to give back here, so the end is an exception; it is neither an APIError nor a
    // Failure, and callers' catch-all handlers give it a fixed sentence.
    if (!owner) throw Abandoned();
    co_return co_await api.request<T>(post, path, body, timeout);
}

// The answer of approve from the card.
struct HoldAnswer {
    std::optional<bool> held;
    std::optional<ApprovalDesign> design;
    std::optional<Approval> approval;
    static HoldAnswer fromJson(const QJsonValue& json) {
        const JsonReader reader(json);
        return {reader.optBool(QStringLiteral("held")), reader.optRecord<ApprovalDesign>(QStringLiteral("design")),
                reader.optRecord<Approval>(QStringLiteral("approval"))};
    }
};

// The answer of undo and take back.
struct DeviceAnswer {
    std::optional<QString> words;
    std::optional<ApprovalDesign> design;
    static DeviceAnswer fromJson(const QJsonValue& json) {
        const JsonReader reader(json);
        return {reader.optString(QStringLiteral("words")), reader.optRecord<ApprovalDesign>(QStringLiteral("design"))};
    }
};

// The answer of an option answer: the service's words about what it set off.
struct AnswerPayload {
    std::optional<QString> words;
    static AnswerPayload fromJson(const QJsonValue& json) {
        const JsonReader reader(json);
        const std::optional<QJsonValue> incident =
            reader.has(QStringLiteral("incident")) ? std::optional(reader.value(QStringLiteral("incident"))) : std::nullopt;
        // An answer without an incident is still a success, just one with no words to show.
        if (!incident) return {};
        return {JsonReader(*incident).optString(QStringLiteral("words"))};
    }
};

QJsonObject deviceBody(const ApprovalActions& actions) { return {{QStringLiteral("device"), actions.thisDevice().toJson()}}; }

// Gives a copy of the APIError, or nothing for another exception, so a coroutine can look at the
// kind outside its catch block, where it may co_await again. The pointer must not be null, since
// rethrow_exception requires a real exception.
std::optional<APIError> apiErrorOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const APIError& e) {
        return e;
    } catch (...) {
        return std::nullopt;
    }
}

}

// The signer and the clock are kept as references, not owned, and must outlive this object.
ApprovalActions::ApprovalActions(API api, ApprovalSigner& signer, ChatClock& clock, Timing timing, QObject* parent)
    : QObject(parent), deviceNameSource_([] { return HostInfo::computerName(); }), api_(std::move(api)), signer_(signer),
      clock_(clock), timing_(timing) {}

// An empty result means a conflict, not success. Callers that need a sentence regardless therefore
// add value_or(tryAgain).
std::optional<QString> ApprovalActions::problemText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const APIError& e) {
        if (e.kind() == APIError::Kind::conflict) return std::nullopt;
        return e.text();
    } catch (const Failure& failure) {
        return failure.text();
    } catch (...) {
        return tryAgain;
    }
}

// Reads the whole list and searches it, so an empty result means the id is not in it, while a
// failed read leaves as an exception that callers must handle.
QCoro::Task<std::optional<Approval>> ApprovalActions::findApproval(QString id) {
    API api = api_;
    const LenientList<Approval> list = co_await api.get<LenientList<Approval>>(approvalsPath, timing_.post);
    for (const Approval& approval : list.items)
        if (approval.id == id) co_return approval;
    co_return std::nullopt;
}

QCoro::Task<ApprovalActions::Decided> ApprovalActions::settleConflict(QString id, QString conflictText) {
    QPointer<ApprovalActions> self(this);
    std::optional<Approval> approval;
    try {
        approval = co_await findApproval(id);
    } catch (...) {
        // If the second read fails too, the person gets the service's own conflict sentence rather
        // than an error about a read they did not ask for.
        co_return Decided{conflictText, std::nullopt};
    }
    if (!self || !approval) co_return Decided{conflictText, std::nullopt};
    std::optional<QString> answer;
    if (approval->decision && approval->decision->answer) answer = approval->decision->answer->label;
    // An outcome reached elsewhere leaves the problem empty, so ok() is true for it; a caller that
    // must tell its own decision from another's has to look at elsewhere.
    if (const auto outcome = ApprovalOutcome::fromStatus(approval->status, answer)) co_return Decided{std::nullopt, outcome};
    // Still waiting, or a status this version does not know: nothing can be said to have happened.
    co_return Decided{conflictText, std::nullopt};
}

QCoro::Task<ApprovalActions::Decided> ApprovalActions::failedDecision(std::exception_ptr failure, QString id) {
    if (const auto error = apiErrorOf(failure); error && error->kind() == APIError::Kind::conflict)
        co_return co_await settleConflict(std::move(id), error->text());
    co_return Decided{problemText(failure).value_or(tryAgain), std::nullopt};
}

// The outcome is looked at before the text, because an outcome comes with no problem and would
// otherwise turn into the tryAgain failure.
ApprovalActions::Approved ApprovalActions::approvedAs(const Decided& settled) {
    if (settled.elsewhere) return Approved::decidedElsewhere(*settled.elsewhere);
    return Approved::failed(settled.problem.value_or(tryAgain));
}

QCoro::Task<ApprovalActions::Approved> ApprovalActions::approveOnce(Approval approval, bool holding) {
    QPointer<ApprovalActions> self(this);
    ChatClock* clock = &clock_;
    API api = api_;
    const int retryMs = timing_.retryMs;
    const double timeout = timing_.post;
    // Undo is asked for only from the card and only with a positive window: 10 seconds sets the
    // flag, while 0, a missing window or a missing design leaves it off.
    const bool holdFlag = holding && approval.design && approval.design->undoWindowS && *approval.design->undoWindowS > 0;

    // A failed post: its sentence, or for a 409 the outcome reached elsewhere.
    std::exception_ptr failure;
    DecideBody body;
    body.decision = QStringLiteral("approve");
    if (approval.needsBiometric()) {
        std::optional<ApprovalChallenge> challenge;
        try {
            const QString path = pathOf(approval.id, QStringLiteral("/challenge"));
            challenge = co_await postRetrying<ApprovalChallenge>(api, clock, self, path, QJsonObject(), timeout, retryMs);
        } catch (...) {
            failure = std::current_exception();
        }
        // This test comes before the failure is looked at, because both failedDecision and signer_
        // below belong to the object.
        if (!self) co_return Approved::failed(tryAgain);
        if (failure) co_return approvedAs(co_await self->failedDecision(failure, approval.id));
        std::optional<DecideBody> signedBody;
        bool noKey = false;
        try {
            signedBody = co_await signer_.sign(*challenge, approval);
        } catch (const ApprovalSignerFailure& error) {
            // Other signer failures end here with their own text. A missing key is only noted,
            // since renewing it needs a co_await and that cannot stand in the handler.
            if (error.kind() != ApprovalSignerFailure::Kind::noKey) co_return Approved::failed(error.text());
            noKey = true;
        } catch (...) {
            co_return Approved::failed(problemText(std::current_exception()).value_or(tryAgain));
        }
        if (!self) co_return Approved::failed(tryAgain);
        if (noKey) {
            // A key that is missing or cannot be used: offer the owner a new one, then ask to approve again.
            const QString word = co_await self->signer_.renewKey();
            // Both results are failures because the decision has not been posted. A new key does
            // not continue this attempt: the next approve fetches another challenge and signs
            // that.
            co_return Approved::failed(word == QLatin1String("stored")
                                           ? newKeyText
                                           : ApprovalSignerFailure(ApprovalSignerFailure::Kind::noKey).text());
        }
        // The signer ended without an error and without a body, which is taken as the person's
        // cancelling, so the decision is not sent.
        if (!signedBody) co_return Approved::cancelled();
        body = *signedBody;
    }
    // Device and undo are set after the signed body has replaced the plain one; set earlier, they
    // would be lost on the signed path.
    body.device = thisDevice();
    if (holdFlag) body.undo = true;

    std::optional<HoldAnswer> answer;
    const QString path = pathOf(approval.id);
    // Built once, so a repeat carries exactly the same body as the first attempt, signature
    // included.
    const QJsonObject json = body.toJson();
    try {
        if (holding)
            answer = co_await postRetrying<HoldAnswer>(api, clock, self, path, json, timeout, retryMs);
        else
            co_await postRetrying<JSONValue>(api, clock, self, path, json, timeout, retryMs);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return Approved::failed(tryAgain);
    if (failure) co_return approvedAs(co_await self->failedDecision(failure, approval.id));
    // Only the holding form fills the answer; a plain approve that did not fail ends here.
    if (!answer) co_return Approved::done();

    std::optional<ApprovalDesign> design = answer->design;
    // The design may come at the top level or inside the returned approval; the top-level one
    // wins.
    if (!design && answer->approval) design = answer->approval->design;
    // Either sign is enough: the held flag, or a design whose state is held. With neither, the
    // approval went through at once and there is no countdown to show.
    const bool held = answer->held.value_or(false) || (design && design->state == QLatin1String("held"));
    if (!held) co_return Approved::done();
    std::optional<QDateTime> end = design ? parseISODate(design->heldUntil) : std::nullopt;
    // The service's own end time is preferred. Without a readable one the window is counted from
    // this computer's clock: a window of 10 at 12:00:00 ends at 12:00:10. This is done only when
    // the undo flag was sent, which also guarantees that the design and its window exist.
    if (!end && holdFlag) end = self->clock_.now().addSecs(*approval.design->undoWindowS);
    if (!end) co_return Approved::done();
    co_return Approved::held(*end, design);
}

QCoro::Task<ApprovalActions::Decided> ApprovalActions::approve(Approval approval) {
    const Approved result = co_await approveOnce(std::move(approval), false);
    switch (result.kind) {
    // The held case only completes the switch: with holding false approveOnce reads no hold answer
    // and cannot return it.
    case Approved::Kind::held:
    case Approved::Kind::done: co_return Decided{};
    case Approved::Kind::failed: co_return Decided{result.text, std::nullopt};
    case Approved::Kind::cancelled: co_return Decided{cancelledText, std::nullopt};
    case Approved::Kind::elsewhere: co_return Decided{std::nullopt, result.outcome};
    }
    co_return Decided{};
}

QCoro::Task<ApprovalActions::Approved> ApprovalActions::approveHolding(Approval approval) {
    co_return co_await approveOnce(std::move(approval), true);
}

QCoro::Task<ApprovalActions::UndoResult> ApprovalActions::undo(QString id) {
    QPointer<ApprovalActions> self(this);
    try {
        const QString path = pathOf(id, QStringLiteral("/undo"));
        const QJsonObject body = deviceBody(*this);
        const DeviceAnswer answer = co_await postRetrying<DeviceAnswer>(api_, &clock_, self, path, body, timing_.post, timing_.retryMs);
        std::optional<QString> line = answer.words;
        // The service's words come first and the design's audit line stands in for them; with
        // neither, the undo still succeeded but has no line.
        if (!line && answer.design) line = answer.design->auditLine;
        co_return UndoResult{line, std::nullopt};
    } catch (const APIError& error) {
        // Unlike a decision, a conflict is not settled by a second read here; its text is shown as
        // it came.
        co_return UndoResult{std::nullopt, error.text()};
    } catch (...) {
        co_return UndoResult{std::nullopt, QStringLiteral("That did not undo. Try again.")};
    }
}

QCoro::Task<ApprovalActions::ReverseResult> ApprovalActions::reverse(QString id) {
    QPointer<ApprovalActions> self(this);
    try {
        const QString path = pathOf(id, QStringLiteral("/reverse"));
        const QJsonObject body = deviceBody(*this);
        const DeviceAnswer answer = co_await postRetrying<DeviceAnswer>(api_, &clock_, self, path, body, timing_.post, timing_.retryMs);
        // The design is passed on with the words, so the caller can show the approval's new state
        // without another read.
        co_return ReverseResult{answer.words, answer.design, std::nullopt};
    } catch (const APIError& error) {
        co_return ReverseResult{std::nullopt, std::nullopt, error.text()};
    } catch (...) {
        co_return ReverseResult{std::nullopt, std::nullopt, QStringLiteral("That was not taken back. Nothing changed.")};
    }
}

QCoro::Task<ApprovalActions::Decided> ApprovalActions::approveByID(QString id) {
    QPointer<ApprovalActions> self(this);
    std::optional<Approval> approval;
    std::exception_ptr failure;
    try {
        approval = co_await findApproval(id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) co_return Decided{problemText(failure), std::nullopt};
    if (!self) co_return Decided{tryAgain, std::nullopt};
    if (!approval) co_return Decided{QStringLiteral("This request is no longer waiting."), std::nullopt};
    // The record just read is what gets approved, so the need for a signature follows the
    // service's present state and not an older copy on screen.
    co_return co_await self->approve(*approval);
}

// Serves the decisions that need neither signature nor undo window. Their body carries just the
// decision word, with no device.
QCoro::Task<ApprovalActions::Decided> ApprovalActions::decideSimply(QString id, QString decision) {
    QPointer<ApprovalActions> self(this);
    DecideBody body;
    body.decision = decision;
    std::exception_ptr failure;
    try {
        const QString path = pathOf(id);
        const QJsonObject json = body.toJson();
        co_await postRetrying<JSONValue>(api_, &clock_, self, path, json, timing_.post, timing_.retryMs);
        co_return Decided{};
    } catch (...) {
        failure = std::current_exception();
    }
    // With the owner gone a conflict can no longer be settled by reading the list, and problemText
    // is empty for it, so tryAgain fills in.
    if (!self) co_return Decided{problemText(failure).value_or(tryAgain), std::nullopt};
    co_return co_await self->failedDecision(failure, id);
}

QCoro::Task<ApprovalActions::Decided> ApprovalActions::reject(QString id) {
    co_return co_await decideSimply(std::move(id), QStringLiteral("reject"));
}

QCoro::Task<ApprovalActions::Decided> ApprovalActions::notNow(QString id) {
    co_return co_await decideSimply(std::move(id), QStringLiteral("not_now"));
}

QCoro::Task<ApprovalActions::AnswerOutcome> ApprovalActions::answer(QString id, QString optionId) {
    QPointer<ApprovalActions> self(this);
    const bool opens = optionId == QLatin1String("open");
    std::exception_ptr failure;
    AnswerOutcome outcome;
    try {
        const QString path = pathOf(id, QStringLiteral("/answer"));
        const QJsonObject body{{QStringLiteral("optionId"), optionId}};
        const AnswerPayload payload =
            co_await postRetrying<AnswerPayload>(api_, &clock_, self, path, body, timing_.post, timing_.retryMs);
        outcome.words = payload.words;
        outcome.openURL = AppModel::extractLink(payload.words);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return AnswerOutcome{tryAgain, std::nullopt, std::nullopt, std::nullopt};
    if (!failure) {
        // The link in the service's words wins. Only for the open option, and only when they hold
        // none, is the approval read again to find its evidence.
        if (opens && !outcome.openURL) outcome.openURL = co_await self->evidenceURL(id);
        co_return outcome;
    }
    const Decided settled = co_await self->failedDecision(failure, id);
    outcome.problem = settled.problem;
    outcome.elsewhere = settled.elsewhere;
    // The evidence still opens, but a failed answer is never reported as an answered one.
    if (opens && self) outcome.openURL = co_await self->evidenceURL(id);
    co_return outcome;
}

QCoro::Task<ApprovalActions::OwnWordsResult> ApprovalActions::answerInOwnWords(QString id, QString question, QString words) {
    QPointer<ApprovalActions> self(this);
    std::exception_ptr failure;
    API api = api_;
    try {
        const QString path = pathOf(id, QStringLiteral("/answer"));
        const QJsonObject body{{QStringLiteral("optionId"), QStringLiteral("own")}, {QStringLiteral("text"), words}};
        co_await api.request<JSONValue>(post, path, body, timing_.post);
        co_return OwnWordsResult{};
    } catch (...) {
        failure = std::current_exception();
    }
    // Sorts refusals of this kind of answer from failures of the request. A refusal moves the
    // words to the chat: status 422 does, while a 500 or a timeout is reported as failed, since
    // the approval may still take the words later.
    const std::optional<APIError> error = apiErrorOf(failure);
    bool cannotTake = false;
    if (error) {
        switch (error->kind()) {
        case APIError::Kind::notFound:
        case APIError::Kind::conflict:
        case APIError::Kind::notOnServer: cannotTake = true; break;
        case APIError::Kind::server: {
            const int s = error->status();
            cannotTake = s == 400 || s == 404 || s == 409 || s == 422;
            break;
        }
        default: break;
        }
    }
    if (!cannotTake || !self) {
        const QString text = error ? error->text() : problemText(failure).value_or(tryAgain);
        co_return OwnWordsResult{OwnWordsResult::Kind::failed, text};
    }
    const std::optional<QString> problem = co_await self->answerInThread(question, words);
    if (problem) co_return OwnWordsResult{OwnWordsResult::Kind::failed, *problem};
    co_return OwnWordsResult{OwnWordsResult::Kind::sentToChat, {}};
}

QCoro::Task<std::optional<QString>> ApprovalActions::answerInThread(QString question, QString words) {
    QPointer<ApprovalActions> self(this);
    const QString message = QStringLiteral("Answer to \"") + question + QStringLiteral("\": ") + words;
    const QString path = QStringLiteral("/api/world/ask/thread");
    API api = api_;
    ChatClock* clock = &clock_;
    const double timeout = timing_.chat;
    const int retryMs = timing_.retryMs;
    // Each attempt is a new turn for the service: a new client id.
    auto bodyOf = [](const QString& text) {
        return QJsonObject{{QStringLiteral("message"), text},
                           {QStringLiteral("clientId"), QUuid::createUuid().toString(QUuid::WithoutBraces)}};
    };
    std::exception_ptr failure;
    bool again = false;
    try {
        const QJsonObject body = bodyOf(message);
        co_await api.request<JSONValue>(post, path, body, timeout);
        co_return std::nullopt;
    } catch (const APIError& error) {
        // Only a flag is set here, as the wait cannot run inside the handler; other failures are
        // kept for the sentence at the end.
        if (transient(error)) again = true;
        else failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    if (again) {
        co_await sleepOn(*clock, retryMs);
        if (!self) co_return tryAgain;
        try {
            const QJsonObject body = bodyOf(message);
            co_await api.request<JSONValue>(post, path, body, timeout);
            co_return std::nullopt;
        } catch (...) {
            failure = std::current_exception();
        }
    }
    co_return problemText(failure);
}

// A failed read and an approval without a link look the same to the caller: both give nothing,
// because the evidence is an extra to the answer.
QCoro::Task<std::optional<QUrl>> ApprovalActions::evidenceURL(QString id) {
    try {
        const std::optional<Approval> approval = co_await findApproval(id);
        if (approval) co_return evidenceLink(*approval);
    } catch (...) {
    }
    co_return std::nullopt;
}

std::optional<QUrl> ApprovalActions::evidenceLink(const Approval& approval) {
    if (auto link = AppModel::extractLink(approval.evidenceUrl)) return link;
    if (!approval.card || !approval.card->evidence) return std::nullopt;
    // Items are tried in list order, url before value within each, so a "Where to look" value in
    // the first item wins over a url in the second.
    for (const ApprovalCard::Evidence& item : *approval.card->evidence) {
        if (auto link = AppModel::extractLink(item.url)) return link;
        if (item.label == QStringLiteral("Where to look"))
            if (auto link = AppModel::extractLink(item.value)) return link;
    }
    return std::nullopt;
}

#include "moc_ApprovalActions.cpp"
