#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

// What the user hands in for the service to learn the business from: a website, links, and files or
// photos held whole in memory.
struct BusinessSources {
    // A picked file or photo. `type` is its media type; a photo came from the photo picker.
    struct File {
        QUuid id = QUuid::createUuid();
        QString name;
        QString type;
        QByteArray data;
        bool isPhoto = false;
        friend bool operator==(const File&, const File&) = default;
    };

    QString website;
    QStringList links;
    QList<File> files;

    // Nothing handed in: a website of blanks, links that are all blank, and no files.
    [[nodiscard]] bool isEmpty() const;
    friend bool operator==(const BusinessSources&, const BusinessSources&) = default;

    // The most files, and the most bytes of all files together (decimal), one read takes.
    static constexpr qsizetype maximumFiles = 4;
    static constexpr qint64 maximumBytes = 3'000'000;
};

// Whether a typed link points at a social-network, listing, link-page or maps page: those are read as
// links, never as the business's own website.
[[nodiscard]] bool isSocialOrMapsLink(const QString& link);
// The typed links trimmed of blanks (tabs and spaces, never line breaks), empty ones dropped, order kept.
[[nodiscard]] QStringList cleanedLinks(const QStringList& links);
// The bytes of all the files together.
[[nodiscard]] qint64 totalFileBytes(const QList<BusinessSources::File>& files);

// What a business read sends: the website (none when empty or a social page, which moves to the front
// of the links instead) and the cleaned links.
struct ReadTargets {
    std::optional<QString> website;
    QStringList links;
    friend bool operator==(const ReadTargets&, const ReadTargets&) = default;
};
[[nodiscard]] ReadTargets splitWebsiteAndLinks(const QString& website, const QStringList& links);
