#pragma once

#include "Quorlith/Wire/Json.h"
#include "Quorlith/Wire/SpiritRecords.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The wire records of the notes: the brain listing (strict), one note (lenient), and the bring-in
// requests and answers. A note itself travels as a QLMemoryFact, the memory list as a QLMemoryView.

// One note of the brain listing.
struct NotesCard {
    QString slug;
    std::optional<QString> name;
    std::optional<QString> description;
    std::optional<QString> source;
    std::optional<QString> origin;       // "you", "chat", "job", "import", or another maker
    std::optional<QString> updatedAt;
    std::optional<qint64> degree;
    std::optional<bool> stale;
    std::optional<QStringList> conflictsWith;
    std::optional<bool> orphan;
    std::optional<QString> importId;

    static NotesCard fromJson(const QJsonValue& value);
    // Stale, in conflict with another note, or linked from nowhere.
    [[nodiscard]] bool needsLook() const;
    friend bool operator==(const NotesCard&, const NotesCard&) = default;
};

// GET /api/world/brain with a query: one page of the listing.
struct NotesPage {
    struct Info {
        std::optional<qint64> limit;
        std::optional<qint64> total;
        std::optional<QString> next;    // an opaque cursor
        static Info fromJson(const QJsonValue& value);
    };
    std::optional<QList<NotesCard>> facts;
    std::optional<Info> page;
    static NotesPage fromJson(const QJsonValue& value);
};

// GET /api/world/brain/{slug}: one note, read leniently (a wrong type only leaves a value absent).
// The body is the wrapped one ("doc") when it reads as text, else the top-level one.
struct BrainNote {
    std::optional<QString> body;
    std::optional<QString> type;
    std::optional<QString> name;
    std::optional<QString> title;
    static BrainNote fromJson(const QJsonValue& value);
};

// Bringing notes in: one file, one request body, one answer.
struct ImportFile {
    QString path;
    QString text;
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const ImportFile&, const ImportFile&) = default;
};

struct ImportAnswer {
    std::optional<QString> summary;
    std::optional<qint64> found;
    std::optional<qint64> fresh;        // "new"
    std::optional<qint64> changed;
    std::optional<qint64> unchanged;
    std::optional<qint64> duplicates;
    std::optional<qint64> written;
    std::optional<QString> importId;

    static ImportAnswer fromJson(const QJsonValue& value);
    // The running total with the next batch's answer: texts from the newer answer when it has one,
    // counts summed (none as 0) once the total has one.
    [[nodiscard]] ImportAnswer merged(const ImportAnswer& next) const;
    friend bool operator==(const ImportAnswer&, const ImportAnswer&) = default;
};
