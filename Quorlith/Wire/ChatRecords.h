#pragma once

#include "Quorlith/Wire/Json.h"
#include "Quorlith/Wire/UiBlocks.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

// The chat between the owner and the bots: messages, thread pages, turns and their answers.

// One tool used by a step.
struct ToolStep {
    std::optional<QString> connectorId;
    QString toolName;
    QString displayName;
    QString logoUrl;
    QString verb;

    static ToolStep fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const ToolStep&, const ToolStep&) = default;
    // The record's keys, in field order.
    [[nodiscard]] static const QStringList& codingKeys();
};

// A picture or video a bot made for a message; identified by its url.
struct ChatMedia {
    QString kind;  // "video" marks a video; other kinds show as images
    QString url;
    std::optional<QString> contentType;
    std::optional<QString> name;

    static ChatMedia fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const ChatMedia&, const ChatMedia&) = default;
    // The record's keys, in field order.
    [[nodiscard]] static const QStringList& codingKeys();
};

// Where an answer was run. Every field is optional; one of the wrong type fails the whole record.
struct RanOn {
    struct Route {
        struct Computer {
            std::optional<QString> id;
            std::optional<QString> name;

            static Computer fromJson(const QJsonValue& json);
            friend bool operator==(const Computer&, const Computer&) = default;
            // The record's keys, in field order.
            [[nodiscard]] static const QStringList& codingKeys();
        };
        std::optional<QString> id;
        std::optional<QString> kind;
        std::optional<QString> title;
        std::optional<Computer> computer;

        static Route fromJson(const QJsonValue& json);
        friend bool operator==(const Route&, const Route&) = default;
        // The record's keys, in field order.
        [[nodiscard]] static const QStringList& codingKeys();
    };

    std::optional<QString> maker;
    std::optional<QString> makerName;
    std::optional<QString> model;
    std::optional<QString> modelName;
    std::optional<Route> route;
    std::optional<QString> fallbackReason;
    std::optional<QString> line;  // a footnote the service wrote itself

    static RanOn fromJson(const QJsonValue& json);
    friend bool operator==(const RanOn&, const RanOn&) = default;
    // The record's keys, in field order.
    [[nodiscard]] static const QStringList& codingKeys();

    // The footnote under an answer ("Ran on Claude 3.5 Sonnet, Studio."), given the maker and model
    // picked for the chat; nothing when it ran where the owner asked.
    [[nodiscard]] std::optional<QString> ranOnLine(const std::optional<QString>& chosenMaker,
                                                   const std::optional<QString>& chosenModel) const;
    // The model words and the route's title, joined with ", ".
    [[nodiscard]] QString modelAndRoute() const;
};

// A card on a message that acts on an approval.
struct AskActionCard {
    // The request a card names. It comes from a bot's output, so whoever runs it must hold its path
    // to the service's own origin; this record only carries it.
    struct Call {
        QString method;
        QString path;
        QMap<QString, QString> body;

        static Call fromJson(const QJsonValue& json);
        [[nodiscard]] QJsonObject toJson() const;
        friend bool operator==(const Call&, const Call&) = default;
        // The record's keys, in field order.
        [[nodiscard]] static const QStringList& codingKeys();
    };

    QString action;  // "approve", "skip", "open", "answer", ...
    QString label;
    QString approvalId;
    std::optional<QString> optionId;
    std::optional<Call> call;
    bool faceId = false;

    static AskActionCard fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const AskActionCard&, const AskActionCard&) = default;
    // The record's keys, in field order.
    [[nodiscard]] static const QStringList& codingKeys();
};

// A reply action offered under a message.
struct AskReplyAction {
    QString kind;  // "approval", "agent", "ask", ...
    std::optional<QString> id;
    QString label;
    std::optional<QString> path;
    std::optional<QString> summary;

    static AskReplyAction fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const AskReplyAction&, const AskReplyAction&) = default;
    // The record's keys, in field order.
    [[nodiscard]] static const QStringList& codingKeys();
};

// One message of a thread. Only a missing or mistyped "id" or "seq" fails it; every other field
// falls back to its default, and a few are also found in the older "data" and "refs" objects.
struct AskThreadMessage {
    QString id;
    qint64 seq = 0;
    QString at;
    QString role = QStringLiteral("system");  // "user", "assistant", "system"
    QString kind = QStringLiteral("notice");
    QString title;
    QString body;
    std::optional<QString> employeeId;
    std::optional<QString> approvalId;
    QList<AskActionCard> cards;
    std::optional<QString> approvalStatus;  // "pending" while the approval waits
    QString state = QStringLiteral("done");  // "working", "done", "failed", "stopped"
    std::optional<QString> replyTo;
    QList<AskReplyAction> actions;
    std::optional<QList<UiBlock>> ui;  // absent and empty differ
    QString updatedAt;
    std::optional<QString> step;
    std::optional<ToolStep> stepTool;
    std::optional<QList<ToolStep>> toolsUsed;
    std::optional<QString> jobId;
    std::optional<QString> modeChip;
    std::optional<QString> modeNote;
    std::optional<QString> quickPick;
    std::optional<QStringList> logos;
    std::optional<QString> reaction;
    std::optional<bool> reactionOnly;
    std::optional<bool> hasContext;
    QList<ChatMedia> media;
    std::optional<QString> mediaJob;
    std::optional<QString> mediaStatus;
    std::optional<RanOn> ranOn;
    std::optional<QString> clientId;
    // The agent-to-UI surfaces, each kept as the JSON object it came as.
    QList<JSONValue> surfaces;
    std::optional<QString> threadId;

    static AskThreadMessage fromJson(const QJsonValue& json);
    // Defined once, in the .cpp: the record is copied and compared in many files, and each of them
    // would otherwise compile its own copy of these members.
    // Defaulted here, so `AskThreadMessage{}` still zeroes what has no initializer.
    AskThreadMessage() = default;
    AskThreadMessage(const AskThreadMessage&);
    AskThreadMessage(AskThreadMessage&&) noexcept;
    AskThreadMessage& operator=(const AskThreadMessage&);
    AskThreadMessage& operator=(AskThreadMessage&&) noexcept;
    ~AskThreadMessage();
    friend bool operator==(const AskThreadMessage&, const AskThreadMessage&);

    // Whether the message becomes a line of the chat.
    [[nodiscard]] bool showsInChat() const;
    // The keys a message is read from, in the order they are read ("data" is read before "media"):
    // every field but the two found only inside "data", plus "homeJobId", "data" and "refs".
    [[nodiscard]] static const QStringList& codingKeys();
    // The state of a reply its bot is still writing.
    static constexpr QLatin1String workingState{"working"};
    [[nodiscard]] bool isWorking() const { return state == workingState; }
};

// Every field takes part, as in their equality.
[[nodiscard]] size_t qHash(const ToolStep& step, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const ChatMedia& media, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const RanOn::Route::Computer& computer, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const RanOn::Route& route, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const RanOn& ranOn, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const AskActionCard::Call& call, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const AskActionCard& card, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const AskReplyAction& action, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const AskThreadMessage& message, size_t seed = 0) noexcept;

// A page of a thread; one message that fails fails the page.
struct AskThreadView {
    bool stored = false;
    std::optional<QString> note;
    std::optional<QString> threadId;
    QList<AskThreadMessage> messages;
    qint64 cursor = 0;  // sent back as "since" for newer messages

    static AskThreadView fromJson(const QJsonValue& json);
    // The record's keys, in field order.
    [[nodiscard]] static const QStringList& codingKeys();
};

// One turn as the application posts it; written only.
struct AskTurnBody {
    struct File {
        QString name;
        QString type;  // from the name's extension, "application/octet-stream" when unknown
        QString data;  // Base64, standard alphabet, no line breaks

        // A file attached by its path (only the last part is sent as the name) and its bytes.
        [[nodiscard]] static File fromBytes(const QString& path, const QByteArray& bytes);
        [[nodiscard]] QJsonObject toJson() const;
    };

    // Longer words are cut to this many user-perceived characters when the body is written.
    static constexpr qsizetype messageLimit = 2000;

    QString message;
    QString clientId;  // a new UUID text per turn
    std::optional<QList<File>> attachments;
    std::optional<QString> agentId;
    std::optional<QString> engine;
    std::optional<QString> model;
    std::optional<QString> machine;
    std::optional<QString> permissionMode;
    std::optional<QString> effort;
    std::optional<QString> pick;
    std::optional<IsoTimestamp> sentAt;
    std::optional<QString> maker;
    std::optional<QString> threadId;

    [[nodiscard]] QJsonObject toJson() const;
    // The body's keys, in the order of its fields.
    [[nodiscard]] static const QStringList& codingKeys();
};

// The service's answer to a posted turn; read only.
struct AskTurnStarted {
    bool stored = false;
    std::optional<QString> note;
    std::optional<bool> duplicate;
    std::optional<AskThreadMessage> userMessage;
    std::optional<AskThreadMessage> assistantMessage;
    std::optional<qint64> cursor;
    std::optional<bool> streams;
    // Engine picks in the form "source:engine@computer" (see enginePickLabel).
    std::optional<QString> engineUsed;
    std::optional<QString> fallbackFrom;
    std::optional<QString> fallbackWhy;

    static AskTurnStarted fromJson(const QJsonValue& json);
    // The answer's keys, in the order of its fields.
    [[nodiscard]] static const QStringList& codingKeys();
};

// The note shown when another engine answered a turn than the one chosen. Picks are read with
// enginePickLabel; a reason that is a whole sentence stands alone.
[[nodiscard]] QString fallbackNotice(const std::optional<QString>& usedPick, const QString& chosenPick,
                                     const std::optional<QString>& reason);
