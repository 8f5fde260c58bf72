#pragma once

#include "Quorlith/Wire/BusinessSources.h"
#include "Quorlith/Wire/Json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

class Preferences;

// One kept copy of a picked file, in the pending setup's folder under `stored`.
struct PendingFile {
    QString name;
    QString type;
    bool isPhoto = false;
    qint64 bytes = 0;
    QString stored;

    static PendingFile fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const PendingFile&, const PendingFile&) = default;
};

// The first run's answers kept while the user has no account yet, until the move-in after sign-in
// sends them: a JSON record in the preferences and copies of the picked files in a private folder of
// the data folder. A stored record lacking a required key is no pending setup at all.
struct PendingSetup {
    QString business;
    QString website;
    std::optional<QString> researchId;
    std::optional<QStringList> team;
    std::optional<QString> brandColor;
    QString botName = QStringLiteral("Nova");
    QString botShape = QStringLiteral("squircle");
    QString botColor = QStringLiteral("blue");
    std::optional<QString> tool;
    bool saidYes = false;
    bool brandSeen = false;
    std::optional<QStringList> links;
    std::optional<QList<PendingFile>> files;
    std::optional<QString> about;

    static PendingSetup fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const PendingSetup&, const PendingSetup&) = default;

    static inline const QString key = QStringLiteral("quorlith.pendingSetup.v1");
    static inline const QString folderName = QStringLiteral("quorlith-pending-setup");

    [[nodiscard]] QString id() const { return business + website; }
    // The record in `preferences`, or none when nothing is stored or it does not decode.
    [[nodiscard]] static std::optional<PendingSetup> load(const Preferences& preferences);
    void save(Preferences& preferences) const;

    // The kept copies live in "<dataFolder>/quorlith-pending-setup" (none without a data folder).
    [[nodiscard]] static QString folder(const QString& dataFolder);
    static void clearFiles(const QString& dataFolder);
    // Replaces the kept copies with `files`; the records of the copies written, or none.
    [[nodiscard]] static std::optional<QList<PendingFile>> writeFiles(const QList<BusinessSources::File>& files,
                                                                      const QString& dataFolder);
    // Takes the typed website and links, and rewrites the copies only when the files differ in name,
    // type, photo mark or size from the kept ones.
    void updateSources(const QString& website, const QStringList& links, const QList<BusinessSources::File>& files,
                       const QString& dataFolder);
    // The kept sources, with the copies read back (an unreadable copy left out).
    [[nodiscard]] BusinessSources loadFiles(const QString& dataFolder) const;

    // The website to read (never a social page), the links to read, and whether anything is to read.
    [[nodiscard]] std::optional<QUrl> websiteURL() const;
    [[nodiscard]] QStringList linkURLs() const;
    [[nodiscard]] bool hasSomethingToRead() const;
    // The business's display name: the name, else the website's host, else a link's last path segment
    // (at signs trimmed) or host.
    [[nodiscard]] std::optional<QString> businessLabel() const;
};
