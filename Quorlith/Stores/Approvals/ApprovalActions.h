#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Stores/Approvals/ApprovalOutcome.h"
#include "Quorlith/Wire/ApprovalRecords.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

class ApprovalSigner;
class ChatClock;

// The time limits of the approval requests.
struct ApprovalTiming {
    double post = 20;     // seconds, every approval POST and the list read
    double chat = 30;     // seconds, the chat post of an own-words answer
    int retryMs = 500;    // the wait before the one repeat
};

// Every decision on an approval, carried to the service: approve (signed when it needs confirmation),
// approve from the card with an undo window, undo, take back, deny, not now, answer a question with an
// option or in the owner's own words, and find the approval's evidence link.
//
// The account's store of them: a decision is work that outlives the screen where it was made. The
// operations keep no state and never throw; each gives success or one short sentence for the person.
// Their POSTs are sent once more after a short wait when the first attempt fails for the network or a
// timeout (the own-words answer is sent once). A 409 on a decision means someone decided elsewhere:
// the approval is read again and the result settles on its real status.
class ApprovalActions final : public QObject {
    Q_OBJECT
public:
    using Timing = ApprovalTiming;

    // The result of approve, approve by id, reject and not now: success, a sentence, or the outcome that
    // was reached elsewhere.
    struct Decided {
        std::optional<QString> problem;
        std::optional<ApprovalOutcome> elsewhere;
        [[nodiscard]] bool ok() const { return !problem; }
        friend bool operator==(const Decided&, const Decided&) = default;
    };

    // The result of approve from the card.
    struct Approved {
        enum class Kind { held, failed, done, cancelled, elsewhere };
        Kind kind = Kind::done;
        QDateTime until;                       // held
        std::optional<ApprovalDesign> design;  // held
        QString text;                          // failed
        std::optional<ApprovalOutcome> outcome;  // elsewhere

        static Approved held(QDateTime until, std::optional<ApprovalDesign> design) {
            return {Kind::held, std::move(until), std::move(design), {}, {}};
        }
        static Approved failed(QString text) { return {Kind::failed, {}, {}, std::move(text), {}}; }
        static Approved done() { return {}; }
        static Approved cancelled() { return {Kind::cancelled, {}, {}, {}, {}}; }
        static Approved decidedElsewhere(ApprovalOutcome outcome) { return {Kind::elsewhere, {}, {}, {}, outcome}; }
        friend bool operator==(const Approved&, const Approved&) = default;
    };

    struct UndoResult {
        std::optional<QString> line;
        std::optional<QString> problem;
    };
    struct ReverseResult {
        std::optional<QString> words;
        std::optional<ApprovalDesign> design;
        std::optional<QString> problem;
    };
    struct AnswerOutcome {
        std::optional<QString> problem;
        std::optional<QUrl> openURL;
        std::optional<QString> words;
        std::optional<ApprovalOutcome> elsewhere;
    };
    struct OwnWordsResult {
        enum class Kind { answeredOnApproval, sentToChat, failed };
        Kind kind = Kind::answeredOnApproval;
        QString text;  // failed
        friend bool operator==(const OwnWordsResult&, const OwnWordsResult&) = default;
    };

    static inline const QString cancelledText = QStringLiteral("The password check was cancelled. Nothing was approved.");
    static inline const QString newKeyText = QStringLiteral("This computer has a new approval key. Approve again.");

    ApprovalActions(API api, ApprovalSigner& signer, ChatClock& clock, Timing timing = {}, QObject* parent = nullptr);

    QCoro::Task<Decided> approve(Approval approval);
    QCoro::Task<Approved> approveHolding(Approval approval);
    QCoro::Task<UndoResult> undo(QString id);
    QCoro::Task<ReverseResult> reverse(QString id);
    QCoro::Task<Decided> approveByID(QString id);
    QCoro::Task<Decided> reject(QString id);
    QCoro::Task<Decided> notNow(QString id);

    QCoro::Task<AnswerOutcome> answer(QString id, QString optionId);
    QCoro::Task<OwnWordsResult> answerInOwnWords(QString id, QString question, QString words);
    // Posts `Answer to "question": words` to the chat; nothing on success, else the sentence.
    QCoro::Task<std::optional<QString>> answerInThread(QString question, QString words);
    QCoro::Task<std::optional<QUrl>> evidenceURL(QString id);

    // The approval's evidence link: its evidenceUrl, else the first card evidence item's url or, for an
    // item labelled "Where to look", its value. https only.
    [[nodiscard]] static std::optional<QUrl> evidenceLink(const Approval& approval);
    // The sentence of a failed decision: none for a conflict, a Failure's own text, else a fixed one.
    [[nodiscard]] static std::optional<QString> problemText(std::exception_ptr error);
    // The name this computer gives itself as a deciding device, read again for every request (a small
    // file), so a renamed computer decides under its new name.
    [[nodiscard]] QString deviceName() const { return deviceNameSource_(); }
    [[nodiscard]] DecideBody::Device thisDevice() const { return DecideBody::Device::named(deviceName()); }
    // Where the name is read (the system's by default).
    void setDeviceNameSource(std::function<QString()> source) { deviceNameSource_ = std::move(source); }

private:
    std::function<QString()> deviceNameSource_;
    // The approve of both forms: the decision post's answer read for a hold when `holding`.
    QCoro::Task<Approved> approveOnce(Approval approval, bool holding);
    // After a 409: the approval as the service now has it, as an outcome; else the conflict's sentence.
    QCoro::Task<Decided> settleConflict(QString id, QString conflictText);
    // A failed post as a decision: for a 409 the outcome reached elsewhere, else the failure's sentence.
    QCoro::Task<Decided> failedDecision(std::exception_ptr failure, QString id);
    [[nodiscard]] static Approved approvedAs(const Decided& settled);
    QCoro::Task<Decided> decideSimply(QString id, QString decision);
    QCoro::Task<std::optional<Approval>> findApproval(QString id);

    API api_;
    ApprovalSigner& signer_;
    ChatClock& clock_;
    Timing timing_;
};
