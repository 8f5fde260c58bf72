#pragma once

#include "Quorlith/Wire/Json.h"

#include <QLocale>
#include <cstddef>
#include <QString>
#include <QStringList>
#include <optional>

// The business profile as the service renders it: the one answer of every business request (load,
// save, read, confirm). The profile is read leniently, key by key and element by element, so a part
// the service got wrong never hides the rest; the records inside it are read strictly and then kept
// or dropped by the rule of the place that holds them. Only an answer that is no JSON object fails.

// Where a fact came from. The one record here that is also written: only the keys that have a value.
struct BusinessSource {
    std::optional<QString> kind;
    std::optional<QString> ref;
    std::optional<QString> label;
    std::optional<QString> logo;

    static BusinessSource fromJson(const QJsonValue& value);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const BusinessSource&, const BusinessSource&) = default;
};

// One field of the profile. `value`'s shape depends on `key` (see BusinessFieldValues); a JSON null
// reads as no value.
struct BusinessField {
    QString key;
    QString title;
    std::optional<QString> group;
    std::optional<JSONValue> value;
    std::optional<QString> words;
    std::optional<BusinessSource> source;
    std::optional<QString> confirmedAt;

    static BusinessField fromJson(const QJsonValue& value);
    friend bool operator==(const BusinessField&, const BusinessField&) = default;
};

// A value the service found for a field and proposes; a confirm names it by `id`.
struct BusinessProposal {
    QString id;
    QString field;
    std::optional<JSONValue> value;
    std::optional<BusinessSource> source;
    std::optional<QString> title;
    std::optional<QString> words;

    static BusinessProposal fromJson(const QJsonValue& value);
    friend bool operator==(const BusinessProposal&, const BusinessProposal&) = default;
};

struct BusinessProfileView {
    struct Filled {
        std::optional<qint64> filled;
        std::optional<qint64> total;
        std::optional<QString> words;
        static Filled fromJson(const QJsonValue& value);
        friend bool operator==(const Filled&, const Filled&) = default;
    };
    struct CheckLine {
        std::optional<QString> field;
        QString words;
        std::optional<BusinessSource> source;
        static CheckLine fromJson(const QJsonValue& value);
        friend bool operator==(const CheckLine&, const CheckLine&) = default;
    };
    struct ToCheck {
        std::optional<qint64> count;
        std::optional<QString> title;
        // Strict: one line that fails fails the whole ToCheck.
        std::optional<QList<CheckLine>> lines;
        static ToCheck fromJson(const QJsonValue& value);
        friend bool operator==(const ToCheck&, const ToCheck&) = default;
    };
    struct Document {
        QString id;
        QString name;
        std::optional<QString> addedAt;
        static Document fromJson(const QJsonValue& value);
        friend bool operator==(const Document&, const Document&) = default;
    };
    struct FillFrom {
        QString kind;
        QString title;
        std::optional<QString> lastRead;
        static FillFrom fromJson(const QJsonValue& value);
        friend bool operator==(const FillFrom&, const FillFrom&) = default;
    };
    struct LinkResult {
        QString url;
        std::optional<bool> ok;
        std::optional<QString> words;
        // What the user can do about a link that failed: "check_address" or "add_screenshot".
        std::optional<QString> action;
        std::optional<qint64> found;
        static LinkResult fromJson(const QJsonValue& value);
        friend bool operator==(const LinkResult&, const LinkResult&) = default;
    };
    struct FileResult {
        QString name;
        std::optional<bool> ok;
        std::optional<QString> words;
        std::optional<qint64> found;
        static FileResult fromJson(const QJsonValue& value);
        friend bool operator==(const FileResult&, const FileResult&) = default;
    };
    struct Section {
        QString title;
        QList<BusinessField> fields;
        friend bool operator==(const Section&, const Section&) = default;
    };

    std::optional<QString> header;
    std::optional<Filled> filled;
    QList<BusinessField> fields;
    std::optional<ToCheck> toCheck;
    QList<BusinessProposal> proposals;
    QList<Document> documents;
    QList<FillFrom> fillFrom;
    std::optional<bool> empty;
    std::optional<QString> emptyWords;
    std::optional<QString> words;
    std::optional<qint64> found;
    // Absent and empty differ here: an answer without them says nothing per link or file.
    std::optional<QList<LinkResult>> links;
    std::optional<QList<FileResult>> files;
    std::optional<QString> note;
    std::optional<QStringList> problems;

    // The profile's keys, one per field above and in their order; `key` gives each one's JSON name.
    enum class K { header, filled, fields, toCheck, proposals, documents, fillFrom, empty, emptyWords, words, found, links, files, note, problems };
    [[nodiscard]] static QString key(K k);

    // Fails only when the value is no JSON object.
    static BusinessProfileView fromJson(const QJsonValue& value);
    friend bool operator==(const BusinessProfileView&, const BusinessProfileView&) = default;

    // The fields grouped by their group into "Basics", "What you sell", "When and where", "People",
    // "Voice and goals", "Links" and "Files" (no group: "Basics"), then "More" for any other group; each
    // in profile order, empty sections left out. Groups match exactly, case included.
    [[nodiscard]] QList<Section> sections() const;
    // How many found things wait for the user: toCheck's count when it has one (0 stays 0), else the
    // number of proposals.
    [[nodiscard]] qint64 checkCount() const;
    // The places the profile was filled from, with when each was last read ("Website, last read Mar 4.
    // Menu, last read Mar 5"); "Links, files or photos" when none has a readable date.
    [[nodiscard]] QString fillFromSummary(const QLocale& locale = QLocale()) const;
};

// Equal records hash alike, over every field, so they can key sets and tables. A value hashes as its
// equality reads it: numbers by their numeric value, objects by their members in any order.
[[nodiscard]] size_t qHash(const BusinessSource& source, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const BusinessField& field, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const BusinessProposal& proposal, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const BusinessProfileView::CheckLine& line, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const BusinessProfileView::Document& document, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const BusinessProfileView::LinkResult& link, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const BusinessProfileView::FileResult& file, size_t seed = 0) noexcept;
