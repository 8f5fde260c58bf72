#pragma once

#include "Quorlith/Wire/Json.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// What a bot asks the owner to decide, as the service sends it, and what the application sends back.
// Moments stay the text the service wrote; nothing here parses them.

// One fixed answer of an approval's multiple-choice question.
struct ApprovalDecisionOption {
    QString id;
    QString label;
    std::optional<QString> detail;

    static ApprovalDecisionOption fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const ApprovalDecisionOption&, const ApprovalDecisionOption&) = default;
};

// A multiple-choice question, with its answer once given.
struct ApprovalDecision {
    struct Answer {
        QString optionId;
        QString label;
        std::optional<QString> by;
        std::optional<QString> at;

        static Answer fromJson(const QJsonValue& json);
        [[nodiscard]] QJsonObject toJson() const;
        friend bool operator==(const Answer&, const Answer&) = default;
    };

    QString question;
    QList<ApprovalDecisionOption> options;  // may be empty
    std::optional<Answer> answer;

    static ApprovalDecision fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const ApprovalDecision&, const ApprovalDecision&) = default;
};

// The finding as the approval card lays it out.
struct ApprovalCard {
    struct Change {
        QString summary;
        std::optional<QString> before;
        std::optional<QString> after;

        static Change fromJson(const QJsonValue& json);
        [[nodiscard]] QJsonObject toJson() const;
        friend bool operator==(const Change&, const Change&) = default;
    };
    // Stricter than the design's preview: kind and body are required here.
    struct Preview {
        QString kind;
        std::optional<QString> title;
        QString body;

        static Preview fromJson(const QJsonValue& json);
        [[nodiscard]] QJsonObject toJson() const;
        friend bool operator==(const Preview&, const Preview&) = default;
    };
    struct Option {
        QString id;
        QString label;
        std::optional<QString> detail;
        std::optional<bool> primary;

        static Option fromJson(const QJsonValue& json);
        [[nodiscard]] QJsonObject toJson() const;
        friend bool operator==(const Option&, const Option&) = default;
    };
    struct Evidence {
        std::optional<QString> label;  // "Where to look" marks the evidence link
        std::optional<QString> value;
        std::optional<QString> url;

        static Evidence fromJson(const QJsonValue& json);
        [[nodiscard]] QJsonObject toJson() const;
        friend bool operator==(const Evidence&, const Evidence&) = default;
    };

    std::optional<QString> source;
    QString finding;
    std::optional<QList<Evidence>> evidence;  // an empty list stays an empty list
    std::optional<Preview> preview;
    std::optional<Change> change;
    std::optional<QString> impact;
    std::optional<QList<Option>> options;

    static ApprovalCard fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    // Defined once, in the .cpp: the record is copied and compared in many files, and each of them
    // would otherwise compile its own copy of these members.
    // Defaulted here, so `ApprovalCard{}` still zeroes what has no initializer.
    ApprovalCard() = default;
    ApprovalCard(const ApprovalCard&);
    ApprovalCard(ApprovalCard&&) noexcept;
    ApprovalCard& operator=(const ApprovalCard&);
    ApprovalCard& operator=(ApprovalCard&&) noexcept;
    ~ApprovalCard();
    friend bool operator==(const ApprovalCard&, const ApprovalCard&);
};

// How the service wants a decision shown, held and audited. Read forgivingly: only a value that is
// not an object fails it; every bad part is simply absent. Its own eight texts are never empty.
struct ApprovalDesign {
    struct Preview {
        std::optional<QString> kind;
        std::optional<QString> title;
        std::optional<QString> body;

        static Preview fromJson(const QJsonValue& json);
        [[nodiscard]] QJsonObject toJson() const;
        friend bool operator==(const Preview&, const Preview&) = default;
    };
    struct Risk {
        std::optional<QString> level;
        std::optional<QString> line;
        std::optional<bool> reversible;

        static Risk fromJson(const QJsonValue& json);
        [[nodiscard]] QJsonObject toJson() const;
        friend bool operator==(const Risk&, const Risk&) = default;
    };
    struct Decider {
        std::optional<QString> name;
        std::optional<QString> email;
        std::optional<QString> device;
        std::optional<QString> deviceKind;
        std::optional<QString> at;
        std::optional<bool> biometric;

        static Decider fromJson(const QJsonValue& json);
        [[nodiscard]] QJsonObject toJson() const;
        friend bool operator==(const Decider&, const Decider&) = default;
    };
    struct Confirmation {
        std::optional<QString> kind;
        std::optional<QString> question;
        std::optional<QString> botId;

        static Confirmation fromJson(const QJsonValue& json);
        [[nodiscard]] QJsonObject toJson() const;
        friend bool operator==(const Confirmation&, const Confirmation&) = default;
    };
    struct TakeBack {
        std::optional<QString> label;
        std::optional<QString> line;

        static TakeBack fromJson(const QJsonValue& json);
        [[nodiscard]] QJsonObject toJson() const;
        friend bool operator==(const TakeBack&, const TakeBack&) = default;
    };

    std::optional<QString> willDo;
    std::optional<QString> found;
    std::optional<Preview> preview;
    std::optional<QString> was;
    std::optional<QString> now;
    std::optional<QString> impact;
    std::optional<Risk> risk;
    std::optional<QStringList> tools;
    std::optional<bool> requiresBiometric;
    std::optional<qint64> undoWindowS;
    std::optional<QString> state;  // "held" while an approved action waits out its undo window
    std::optional<QString> heldUntil;
    std::optional<Decider> decider;
    std::optional<QString> auditLine;
    std::optional<Confirmation> confirmation;
    std::optional<TakeBack> takeBack;

    static ApprovalDesign fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    // Defined once, in the .cpp: the record is copied and compared in many files, and each of them
    // would otherwise compile its own copy of these members.
    // Defaulted here, so `ApprovalDesign{}` still zeroes what has no initializer.
    ApprovalDesign() = default;
    ApprovalDesign(const ApprovalDesign&);
    ApprovalDesign(ApprovalDesign&&) noexcept;
    ApprovalDesign& operator=(const ApprovalDesign&);
    ApprovalDesign& operator=(ApprovalDesign&&) noexcept;
    ~ApprovalDesign();
    friend bool operator==(const ApprovalDesign&, const ApprovalDesign&);

    // "Sending" for a previewed item that goes out or a 30-second undo window, else "Running".
    [[nodiscard]] QString progressWord() const;

    // The declared keys of a design, in the order they are written.
    [[nodiscard]] static const QStringList& codingKeys();
};

struct Approval {
    QString id;
    QString agentId;  // may also be "role:" and a role word
    QString actionClass;  // "owner_notice" needs no approve or deny
    QString title;
    QString detail;
    std::optional<QString> tier;
    bool dangerous = false;
    QString createdAt;
    std::optional<QString> expiresAt;
    QString status;  // "pending" while it waits
    std::optional<QString> evidenceUrl;
    std::optional<QString> approvalType;
    std::optional<QString> payloadHash;
    std::optional<QString> snoozedUntil;
    std::optional<QString> decidedBy;
    std::optional<QString> decidedAt;
    std::optional<ApprovalDecision> decision;
    std::optional<ApprovalCard> card;
    std::optional<bool> sendsOnApprove;
    std::optional<QStringList> logos;
    std::optional<ApprovalDesign> design;

    static Approval fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    // Defined once, in the .cpp: the record is copied and compared in many files, and each of them
    // would otherwise compile its own copy of these members.
    // Defaulted here, so `Approval{}` still zeroes what has no initializer.
    Approval() = default;
    Approval(const Approval&);
    Approval(Approval&&) noexcept;
    Approval& operator=(const Approval&);
    Approval& operator=(Approval&&) noexcept;
    ~Approval();
    friend bool operator==(const Approval&, const Approval&);

    // Whether approving must be signed with the device key behind the owner's confirmation.
    [[nodiscard]] bool needsBiometric() const;
    // The approval types that always need that confirmation and count as high risk (one set for both).
    [[nodiscard]] static const QSet<QString>& highRiskTypes();
    // Whether it waits for approve or deny against a deadline.
    [[nodiscard]] bool awaitsDecision() const;
    // Whether it is a multiple-choice question (also with no options).
    [[nodiscard]] bool asksQuestion() const { return decision.has_value(); }
};

// Every field takes part, as in their equality.
[[nodiscard]] size_t qHash(const ApprovalDecisionOption& option, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const ApprovalDecision::Answer& answer, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const ApprovalDecision& decision, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const ApprovalCard::Change& change, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const ApprovalCard::Preview& preview, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const ApprovalCard::Option& option, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const ApprovalCard::Evidence& evidence, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const ApprovalCard& card, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const ApprovalDesign::Preview& preview, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const ApprovalDesign::Risk& risk, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const ApprovalDesign::Decider& decider, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const ApprovalDesign::Confirmation& confirmation, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const ApprovalDesign::TakeBack& takeBack, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const ApprovalDesign& design, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const Approval& approval, size_t seed = 0) noexcept;

// What this device must sign before an approve goes through.
struct ApprovalChallenge {
    QString challengeId;
    QString approvalId;
    QString nonce;
    QString payloadHash;
    QString expiresAt;
    QString mode;  // "device_key" or "nonce"

    static ApprovalChallenge fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
};

// The body that decides an approval; written only.
struct DecideBody {
    struct Device {
        QString name;
        QString kind;

        // This computer as the service knows deciding devices: its host name cut to 60 characters
        // ("Mac" when there is none) and the kind "mac".
        [[nodiscard]] static Device named(const QString& hostName);
        [[nodiscard]] QJsonObject toJson() const;
        friend bool operator==(const Device&, const Device&) = default;
    };

    QString decision;  // "approve", "reject" or "not_now"
    std::optional<QString> until;
    std::optional<QString> challengeId;
    std::optional<QString> signedHash;  // lower-case hexadecimal
    std::optional<QString> deviceId;
    std::optional<bool> undo;
    std::optional<Device> device;

    [[nodiscard]] QJsonObject toJson() const;
};

// The one-line record of a decision: "Approved by Ana, 9:41, from Studio", "Undone by you, 9:41.
// Nothing was sent.", "Taken back by you, 9:41.". The time is the time of day in the locale's short
// style.
[[nodiscard]] QString decisionAuditLine(const QString& verb, const std::optional<QString>& who, const QDateTime& at,
                                        const std::optional<QString>& device);
