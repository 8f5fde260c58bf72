#pragma once

#include <QDateTime>
#include <QHashFunctions>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One interactive card a bot put into a chat message: a tree of components, a JSON data model the
// components read and write through "@path" bindings, and the card's state. Decoding is strict about
// structure (a card the chat catalog cannot draw is refused whole) and lenient about optional keys.

// The nine component kinds of the chat catalog, with their wire names.
enum class A2UIKind { column, row, text, option, choicePicker, dateTimeInput, button, detailRow, divider };
[[nodiscard]] std::optional<A2UIKind> a2uiKindFromString(const QString& name);
[[nodiscard]] QString toString(A2UIKind kind);

// One validation rule of a component ("required", "length"); the card's data model tells whether it
// holds (A2UIDataModel::passes).
struct A2UICheck {
    QString call;
    QJsonObject args;
    QString message;  // kept, never shown

    friend bool operator==(const A2UICheck&, const A2UICheck&) = default;
};

// The name and context of a component's action event.
struct A2UIAction {
    QString name;
    QJsonObject context;
    friend bool operator==(const A2UIAction&, const A2UIAction&) = default;
};

struct A2UIComponent {
    QString id;
    A2UIKind kind = A2UIKind::column;
    QJsonObject props;  // every wire key but "id" and "component", untouched

    // The string entries of "children", in order ("child" is not among them).
    [[nodiscard]] QStringList childIDs() const;
    [[nodiscard]] std::optional<A2UIAction> action() const;
    [[nodiscard]] QList<A2UICheck> checks() const;
    // The "@path" of a "value" binding.
    [[nodiscard]] std::optional<QString> valuePath() const;
    friend bool operator==(const A2UIComponent&, const A2UIComponent&) = default;
};

// Why a surface was refused: "version", "catalog", "size", "components", "root" or "tree". It has no
// sentence for the user: a refused card is simply left out of its message.
class A2UIError final : public std::exception {
public:
    explicit A2UIError(QString reason) : reason_(std::move(reason)), what_(reason_.toUtf8()) {}
    [[nodiscard]] const QString& reason() const { return reason_; }
    [[nodiscard]] const char* what() const noexcept override { return what_.constData(); }

private:
    QString reason_;
    QByteArray what_;
};

struct A2UISurface {
    enum class State { open, submitted, expired };

    QString surfaceId;
    QList<A2UIComponent> components;
    QJsonObject dataModel;
    QString card;
    State state = State::expired;
    std::optional<QString> receipt;
    std::optional<QDateTime> expiresAt;

    static inline const QString supportedVersion = QStringLiteral("1.0");
    static constexpr int maxComponents = 60;
    static constexpr int maxDepth = 6;
    // The tree check and the drawing reach at most this many nodes (a component below several parents
    // counts each time it is reached), and a "children" array lists at most this many entries, each
    // id once. A card past either is refused like any card this client cannot draw.
    static constexpr int maxVisits = 200;
    static constexpr int maxChildren = 60;
    // The chat catalog's id on a site origin ("https://host", no trailing slash). Which origin names
    // it is the service configuration's to say; the records here are handed the id.
    [[nodiscard]] static QString chatCatalogID(const QString& siteOrigin);

    // Throws A2UIError for a card this client cannot draw (`catalogId` names the one catalog it can),
    // DecodingError for a missing or mistyped required key. Callers treat both alike.
    static A2UISurface decode(const QJsonValue& json, const QString& catalogId);
    // The surface, or nothing when it is refused.
    [[nodiscard]] static std::optional<A2UISurface> tryDecode(const QJsonValue& json, const QString& catalogId);

    // The cards of a message that this client can draw, in order; a refused one is left out quietly.
    [[nodiscard]] static QList<A2UISurface> decodeAll(const QList<QJsonValue>& surfaces, const QString& catalogId);

    // The stored state unless it is open; an open card is expired from its expiry instant on.
    [[nodiscard]] State effectiveState(const QDateTime& at) const;
    // The first component with the id (a linear search: a card holds at most 60).
    [[nodiscard]] const A2UIComponent* component(const QString& id) const;

    friend bool operator==(const A2UISurface&, const A2UISurface&) = default;
};

// Equal records hash alike, over every field, so cards and their parts can key sets and tables.
[[nodiscard]] size_t qHash(const A2UICheck& check, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const A2UIComponent& component, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const A2UISurface& surface, size_t seed = 0) noexcept;
