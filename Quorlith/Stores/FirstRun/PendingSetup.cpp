/*
 * Turns the first run's answers into a JSON record and back, and keeps copies of the picked files
 * beside it on disk. The record and the copies are tied only by the stored names, so a change of
 * files must be followed by save(), or the saved record names copies that are gone. On the way
 * out, loadFiles() hands back the raw sources, while websiteURL() and linkURLs() sort the typed
 * text so that a social or maps address in the website field counts as a link.
 */
#include "Quorlith/Stores/FirstRun/PendingSetup.h"

#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Wire/FirstRunRecords.h"
#include "Quorlith/Wire/ServerText.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QUuid>

// The values fill the struct by position, so their order must match the field order in the header;
// swapping two of the strings would still compile.
PendingFile PendingFile::fromJson(const QJsonValue& json) {
    const JsonReader reader(json);
    return {reader.string(QStringLiteral("name")), reader.string(QStringLiteral("type")),
            reader.boolean(QStringLiteral("isPhoto")), reader.integer(QStringLiteral("bytes")),
            reader.string(QStringLiteral("stored"))};
}

QJsonObject PendingFile::toJson() const {
    return {{QStringLiteral("name"), name},
            {QStringLiteral("type"), type},
            {QStringLiteral("isPhoto"), isPhoto},
            {QStringLiteral("bytes"), bytes},
            {QStringLiteral("stored"), stored}};
}

PendingSetup PendingSetup::fromJson(const QJsonValue& json) {
    const JsonReader reader(json);
    PendingSetup setup;
    setup.business = reader.string(QStringLiteral("business"));
    setup.website = reader.string(QStringLiteral("website"));
    setup.researchId = reader.optString(QStringLiteral("researchId"));
    setup.team = reader.optStrings(QStringLiteral("team"));
    setup.brandColor = reader.optString(QStringLiteral("brandColor"));
    setup.botName = reader.string(QStringLiteral("botName"));
    setup.botShape = reader.string(QStringLiteral("botShape"));
    setup.botColor = reader.string(QStringLiteral("botColor"));
    setup.tool = reader.optString(QStringLiteral("tool"));
    setup.saidYes = reader.boolean(QStringLiteral("saidYes"));
    setup.brandSeen = reader.boolean(QStringLiteral("brandSeen"));
    setup.links = reader.optStrings(QStringLiteral("links"));
    setup.files = reader.optList<PendingFile>(QStringLiteral("files"));
    setup.about = reader.optString(QStringLiteral("about"));
    return setup;
}

// An unset optional is left out rather than written as null or empty, so only what the user
// answered appears in the record.
QJsonObject PendingSetup::toJson() const {
    QJsonObject object{{QStringLiteral("business"), business}, {QStringLiteral("website"), website},
                       {QStringLiteral("botName"), botName},   {QStringLiteral("botShape"), botShape},
                       {QStringLiteral("botColor"), botColor}, {QStringLiteral("saidYes"), saidYes},
                       {QStringLiteral("brandSeen"), brandSeen}};
    if (researchId) object.insert(QStringLiteral("researchId"), *researchId);
    if (team) object.insert(QStringLiteral("team"), QJsonArray::fromStringList(*team));
    if (brandColor) object.insert(QStringLiteral("brandColor"), *brandColor);
    if (tool) object.insert(QStringLiteral("tool"), *tool);
    if (links) object.insert(QStringLiteral("links"), QJsonArray::fromStringList(*links));
    if (files) object.insert(QStringLiteral("files"), Json::encodeList(*files));
    if (about) object.insert(QStringLiteral("about"), *about);
    return object;
}

std::optional<PendingSetup> PendingSetup::load(const Preferences& preferences) {
    const std::optional<QByteArray> data = preferences.data(key);
    if (!data) return std::nullopt;
    // A DecodingError from the parse and one from a missing required key end the same way, so the
    // caller sees no difference between a damaged record and none.
    try {
        return fromJson(Json::parse(*data));
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

void PendingSetup::save(Preferences& preferences) const { preferences.setData(key, Json::serialize(toJson())); }

QString PendingSetup::folder(const QString& dataFolder) {
    // An empty result means there is no place for copies, and each caller checks for it before
    // touching the disk.
    if (dataFolder.isEmpty()) return {};
    return dataFolder + QLatin1Char('/') + folderName;
}

void PendingSetup::clearFiles(const QString& dataFolder) {
    const QString path = folder(dataFolder);
    // The check matters: QDir takes an empty path as the current directory, which would then be
    // deleted with all it holds.
    if (!path.isEmpty()) QDir(path).removeRecursively();
}

std::optional<QList<PendingFile>> PendingSetup::writeFiles(const QList<BusinessSources::File>& files,
                                                           const QString& dataFolder) {
    // Clearing comes before the empty check, so passing no files also removes the earlier copies.
    clearFiles(dataFolder);
    if (files.isEmpty()) return std::nullopt;
    const QString path = folder(dataFolder);
    if (path.isEmpty()) return std::nullopt;
    // The user's files: a folder only the owner can enter, and files only the owner can read.
    if (QDir().mkpath(path))
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QList<PendingFile> written;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const BusinessSources::File& file = files.at(i);
        // A failed write still uses up its position, so the names keep the places of the list given.
        const QString stored = QString::number(i) + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        // QSaveFile writes to a temporary file and puts it in place on commit(), so a copy
        // abandoned by either `continue` leaves no half-written file under the stored name.
        QSaveFile copy(path + QLatin1Char('/') + stored);
        if (!copy.open(QIODevice::WriteOnly)) continue;
        // Set before the data is written, so the contents are not on disk under wider permissions
        // first.
        copy.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // A short write skips commit(). Only a committed copy gets a record, so the returned list
        // can be shorter than the one given.
        if (copy.write(file.data) != file.data.size() || !copy.commit()) continue;
        written.append({file.name, file.type, file.isPhoto, qint64(file.data.size()), stored});
    }
    if (written.isEmpty()) return std::nullopt;
    return written;
}

void PendingSetup::updateSources(const QString& typedWebsite, const QStringList& typedLinks,
                                 const QList<BusinessSources::File>& given, const QString& dataFolder) {
    website = typedWebsite;
    links = typedLinks.isEmpty() ? std::nullopt : std::optional<QStringList>(typedLinks);
    // Unset and empty count alike here: with nothing kept and nothing given the lists are equal
    // and the disk is left alone.
    const QList<PendingFile> kept = files.value_or(QList<PendingFile>());
    // If two of three copies were written last time, the counts 2 and 3 differ, so the same three
    // files are all written again.
    bool same = kept.size() == given.size();
    for (qsizetype i = 0; same && i < kept.size(); ++i) {
        const PendingFile& k = kept.at(i);
        const BusinessSources::File& g = given.at(i);
        same = k.name == g.name && k.type == g.type && k.isPhoto == g.isPhoto && k.bytes == g.data.size();
    }
    if (same) return;
    // This deletes the old copies and makes new stored names, which live only in this object until
    // it is saved.
    files = writeFiles(given, dataFolder);
}

BusinessSources PendingSetup::loadFiles(const QString& dataFolder) const {
    BusinessSources sources;
    sources.website = website;
    sources.links = links.value_or(QStringList());
    const QString path = folder(dataFolder);
    // The website and links are already filled in, so they are returned even without a data folder
    // or files.
    if (path.isEmpty() || !files) return sources;
    for (const PendingFile& kept : *files) {
        QFile copy(path + QLatin1Char('/') + kept.stored);
        if (!copy.open(QIODevice::ReadOnly)) continue;
        BusinessSources::File file;
        file.name = kept.name;
        file.type = kept.type;
        file.isPhoto = kept.isPhoto;
        file.data = copy.readAll();
        sources.files.append(file);
    }
    return sources;
}

// The typed texts are trimmed of blanks (any space separator and the tab) but never of line breaks.
std::optional<QUrl> PendingSetup::websiteURL() const {
    QString text = trimBlanks(website);
    if (text.isEmpty() || isSocialOrMapsLink(text)) return std::nullopt;
    if (!text.contains(QLatin1String("://"))) text.prepend(QStringLiteral("https://"));
    // Strict mode refuses malformed text instead of repairing it, so a typing slip gives no
    // website rather than a guessed one.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    return url;
}

QStringList PendingSetup::linkURLs() const {
    QStringList result;
    const QString site = trimBlanks(website);
    // This takes up what websiteURL() turns down, and puts it ahead of the typed links.
    if (!site.isEmpty() && isSocialOrMapsLink(site)) result.append(site);
    for (const QString& link : links.value_or(QStringList())) {
        const QString trimmed = trimBlanks(link);
        // Links are returned as typed, perhaps without a scheme, and repeats are kept.
        if (!trimmed.isEmpty()) result.append(trimmed);
    }
    return result;
}

bool PendingSetup::hasSomethingToRead() const {
    // Files count by their records; whether the copies can still be read is not checked.
    return websiteURL() || !linkURLs().isEmpty() || (files && !files->isEmpty()) || (about && !about->isEmpty());
}

std::optional<QString> PendingSetup::businessLabel() const {
    const QString name = trimBlanks(business);
    if (!name.isEmpty()) return name;
    if (const std::optional<QUrl> url = websiteURL()) {
        QString host = url->host(QUrl::FullyEncoded);
        if (!host.isEmpty()) {
            if (host.startsWith(QLatin1String("www."))) host = host.mid(4);
            return host;
        }
    }
    for (const QString& link : linkURLs()) {
        // linkURLs() may return a link without a scheme, and without one the host would be parsed
        // as part of the path.
        const QUrl url(link.contains(QLatin1String("://")) ? link : QStringLiteral("https://") + link, QUrl::StrictMode);
        if (!url.isValid()) continue;
        const QStringList segments = url.path().split(QLatin1Char('/'));
        // Walked from the end to skip the empty piece after a trailing slash: "example.com/@acme/"
        // splits into "", "@acme" and "", and gives "acme".
        for (auto it = segments.crbegin(); it != segments.crend(); ++it) {
            if (it->isEmpty()) continue;
            QString label = *it;
            while (label.startsWith(QLatin1Char('@'))) label.remove(0, 1);
            while (label.endsWith(QLatin1Char('@'))) label.chop(1);
            return label;
        }
        const QString host = url.host(QUrl::FullyEncoded);
        if (!host.isEmpty()) return host;
    }
    return std::nullopt;
}
