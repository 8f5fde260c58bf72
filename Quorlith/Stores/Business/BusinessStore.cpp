#include "Quorlith/Stores/Business/BusinessStore.h"

#include <QPointer>

namespace {
const QString readFallback = QStringLiteral("I could not read that. Try again.");
const QString saveFallback = QStringLiteral("Not saved. Try again.");

QString sentenceOf(const Failure& failure, const QString& fallback) {
    const QString text = failure.text();
    return text.isEmpty() ? fallback : text;
}
}

BusinessStore::BusinessStore(API api, QObject* parent) : QObject(parent), api_(std::move(api)) {}

QJsonObject BusinessStore::readBody(const QString& website, const QStringList& links,
                                    const QList<BusinessSources::File>& files) {
    const ReadTargets targets = readTargets(website, links);
    QJsonObject body;
    if (targets.website) body.insert(QStringLiteral("website"), *targets.website);
    if (!targets.links.isEmpty()) body.insert(QStringLiteral("links"), QJsonArray::fromStringList(targets.links));
    if (!files.isEmpty()) {
        QJsonArray sent;
        for (const BusinessSources::File& file : files)
            sent.append(QJsonObject{{QStringLiteral("name"), file.name},
                                    {QStringLiteral("type"), file.type},
                                    {QStringLiteral("data"), QString::fromLatin1(file.data.toBase64())}});
        body.insert(QStringLiteral("files"), sent);
    }
    return body;
}

QCoro::Task<> BusinessStore::read(QString website, QStringList links, QList<BusinessSources::File> files) {
    QPointer<BusinessStore> self(this);
    const QJsonObject body = readBody(website, links, files);
    const quint64 run = ++reads_;
    setReading(true);
    setProblem(std::nullopt);
    API api = api_;
    std::optional<QString> failed;
    const QString method = QStringLiteral("POST");
    try {
        co_await api.request<JSONValue>(method, readPath, QJsonValue(body), 120);
    } catch (const Failure& failure) {
        failed = sentenceOf(failure, readFallback);
    } catch (...) {
        failed = readFallback;
    }
    // A later read owns the flags now.
    if (!self || run != self->reads_) co_return;
    self->setProblem(failed);
    self->setReading(false);
}

QCoro::Task<std::optional<QString>> BusinessStore::save(QString field, QJsonValue value) {
    API api = api_;
    const QJsonObject body{{QStringLiteral("field"), field}, {QStringLiteral("value"), value}};
    const QString method = QStringLiteral("PATCH");
    try {
        co_await api.request<JSONValue>(method, profilePath, QJsonValue(body), 20);
        co_return std::nullopt;
    } catch (const Failure& failure) {
        co_return sentenceOf(failure, saveFallback);
    } catch (...) {
        co_return saveFallback;
    }
}

void BusinessStore::setReading(bool reading) {
    if (reading_ == reading) return;
    reading_ = reading;
    Q_EMIT changed();
}

void BusinessStore::setProblem(std::optional<QString> problem) {
    if (problem_ == problem) return;
    problem_ = std::move(problem);
    Q_EMIT changed();
}
