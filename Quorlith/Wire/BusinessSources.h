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
};

// Whether a typed link points at a social-network, listing, link-page or maps page: those are read as
// links, never as the business's own website.
[[nodiscard]] bool isSocialOrMapsLink(const QString& link);
// The typed links trimmed of spaces and tabs, empty ones dropped, order kept.
[[nodiscard]] QStringList cleanLinks(const QStringList& links);

// What a business read sends: the website (none when empty or a social page, which moves to the front
// of the links instead) and the cleaned links.
struct ReadTargets {
    std::optional<QString> website;
    QStringList links;
    friend bool operator==(const ReadTargets&, const ReadTargets&) = default;
};
[[nodiscard]] ReadTargets readTargets(const QString& website, const QStringList& links);
