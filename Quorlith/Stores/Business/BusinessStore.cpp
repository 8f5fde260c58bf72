/*
 * Keeps the business profile current through four requests: loading it, saving one field, reading
 * a website, links and files, and confirming proposals. Their answers all land in the same
 * profile_, and after an await each checks that the store still exists and its API is open before
 * writing to it. Failures travel two ways: load and read record them in the store, as failed_ and
 * problem_, while save and confirm return the words to their caller.
 */
#include "Quorlith/Stores/Business/BusinessStore.h"

#include "Quorlith/Platform/OnPool.h"

#include <QFuture>
#include <QPointer>
#include <memory>
#include <qcoro/qcorofuture.h>

namespace {
const QString readFallback = QStringLiteral("I could not read that. Try again.");
const QString saveFallback = QStringLiteral("Not saved. Try again.");
constexpr double businessTimeout = 20;
constexpr double businessReadTimeout = 120;

QString sentenceOf(const Failure& failure, const QString& fallback) {
    const QString text = failure.text();
    return text.isEmpty() ? fallback : text;
}

// A read carries up to 3,000,000 bytes of files as Base64 (about 4,000,000 characters): encoded on a
// worker thread, so the window keeps drawing while it is built.
QFuture<QJsonObject> readBodyOffThread(QString website, QStringList links, QList<BusinessSources::File> files) {
    // The lambda captures copies and readBody needs no store object, so the worker depends on
    // nothing that could be destroyed while it runs.
    return onPool([website, links, files] { return BusinessStore::readBody(website, links, files); });
}
}  // namespace

BusinessStore::BusinessStore(API api, QObject* parent) : QObject(parent), api_(std::move(api)) {}

QJsonObject BusinessStore::readBody(const QString& website, const QStringList& links,
                                    const QList<BusinessSources::File>& files) {
    // The website and links are sorted out together before anything is inserted. A key with
    // nothing to carry is left out, so no website, links or files gives an empty object.
    const ReadTargets targets = splitWebsiteAndLinks(website, links);
    QJsonObject body;
    if (targets.website) body.insert(QStringLiteral("website"), *targets.website);
    if (!targets.links.isEmpty()) body.insert(QStringLiteral("links"), QJsonArray::fromStringList(targets.links));
    if (!files.isEmpty()) {
        QJsonArray sent;
        // Base64 is plain ASCII, so fromLatin1 turns it into a string without loss.
        for (const BusinessSources::File& file : files)
            sent.append(QJsonObject{{QStringLiteral("name"), file.name},
                                    {QStringLiteral("type"), file.type},
                                    {QStringLiteral("data"), QString::fromLatin1(file.data.toBase64())}});
        body.insert(QStringLiteral("files"), sent);
    }
    return body;
}

QJsonObject BusinessStore::confirmBody(const QStringList& ids, const QMap<QString, QString>& edits) {
    QJsonObject sentEdits;
    // Edits are not checked against the ids, and the key is sent even when there are none: ids
    // ["a"] without edits gives {"ids":["a"],"edits":{}}.
    for (auto it = edits.begin(); it != edits.end(); ++it) sentEdits.insert(it.key(), it.value());
    return {{QStringLiteral("ids"), QJsonArray::fromStringList(ids)}, {QStringLiteral("edits"), sentEdits}};
}

QCoro::Task<> BusinessStore::load() {
    QPointer<BusinessStore> self(this);
    // With two loads out, the first holds 1 and the second raises loads_ to 2. Only the one whose
    // number still equals loads_ is applied, whichever answers first, and the same test guards the
    // failure branch.
    const quint64 generation = ++loads_;
    // The request runs on a copy held by the coroutine, so it does not depend on the store living
    // through the await.
    API api = api_;
    const QString path = profilePath;
    try {
        BusinessProfileView answer = co_await api.get<BusinessProfileView>(path, businessTimeout);
        // Gone, superseded by a later load, or the session closed under it.
        if (!self || generation != self->loads_ || !self->api_.open()) co_return;
        self->setProfile(std::move(answer));
        self->setFailed(false);
    } catch (...) {
        if (!self || generation != self->loads_ || !self->api_.open()) co_return;
        // A profile from an earlier load stays in place; only the flag changes.
        self->setFailed(true);
    }
}

QCoro::Task<std::optional<QString>> BusinessStore::save(QString field, QJsonValue value) {
    QPointer<BusinessStore> self(this);
    API api = api_;
    const QJsonObject body{{QStringLiteral("field"), field}, {QStringLiteral("value"), value}};
    const QString method = QStringLiteral("PATCH");
    const QString path = profilePath;
    try {
        BusinessProfileView answer = co_await api.request<BusinessProfileView>(method, path, QJsonValue(body), businessTimeout);
        // An answer without fields still counts as saved but must not replace the profile with an
        // empty one. The same success is returned when the store has gone, since the service has
        // already taken the change.
        if (self && self->api_.open() && !answer.fields.isEmpty()) self->setProfile(std::move(answer));
        co_return std::nullopt;
    } catch (const Failure& failure) {
        co_return sentenceOf(failure, saveFallback);
    } catch (...) {
        co_return saveFallback;
    }
}

QCoro::Task<> BusinessStore::read(QString website, QStringList links, QList<BusinessSources::File> files) {
    QPointer<BusinessStore> self(this);
    // This number does not drop older answers as the one in load does; it only decides who lowers
    // the reading flag. If read 1 ends while read 2 runs, its answer is applied, but reads_ is 2,
    // so the flag stays up until read 2 ends.
    const quint64 run = ++reads_;
    setReading(true);
    setProblem(std::nullopt);
    API api = api_;
    std::optional<QString> failed;
    std::optional<BusinessProfileView> answer;
    const QString method = QStringLiteral("POST");
    const QString path = readPath;
    try {
        const QJsonObject body = co_await readBodyOffThread(std::move(website), std::move(links), std::move(files));
        // The session may end while the body is being built; in that case nothing is sent.
        if (!self || !self->api_.open()) co_return;
        answer = co_await api.request<BusinessProfileView>(method, path, QJsonValue(body), businessReadTimeout);
    } catch (const Failure& failure) {
        failed = sentenceOf(failure, readFallback);
    } catch (...) {
        failed = readFallback;
    }
    if (!self || !self->api_.open()) co_return;
    if (answer) {
        const bool hasFields = !answer->fields.isEmpty();
        // The profile gets a copy because the answer is moved into lastRead_ next, so these two
        // steps cannot be swapped. An answer without fields is still recorded as the last read.
        if (hasFields) self->setProfile(answer);
        self->setLastRead(std::move(answer));
    } else {
        self->setProblem(failed);
    }
    // A later read owns the flag now.
    if (run == self->reads_) self->setReading(false);
}

QCoro::Task<std::optional<QString>> BusinessStore::confirm(QStringList ids, QMap<QString, QString> edits) {
    QPointer<BusinessStore> self(this);
    API api = api_;
    const QJsonObject body = confirmBody(ids, edits);
    const QString method = QStringLiteral("POST");
    const QString path = confirmPath;
    BusinessProfileView answer;
    try {
        answer = co_await api.request<BusinessProfileView>(method, path, QJsonValue(body), businessTimeout);
    } catch (const Failure& failure) {
        co_return sentenceOf(failure, saveFallback);
    } catch (...) {
        co_return saveFallback;
    }
    if (self && self->api_.open()) {
        // An answer with neither fields nor proposals has nothing to show, so the profile is
        // fetched again. That load handles its own failure, which therefore does not change what
        // confirm returns.
        if (answer.fields.isEmpty() && answer.proposals.isEmpty()) co_await self->load();
        else self->setProfile(answer);
    }
    // An accepted request can still carry problems, returned as one string: "A." and "B." become
    // "A. B.". The profile has been handled by then, so a returned sentence does not mean that
    // nothing changed.
    if (answer.problems && !answer.problems->isEmpty()) co_return answer.problems->join(QLatin1Char(' '));
    co_return std::nullopt;
}

// As in the setters below, an equal value returns before the signal, so reloading the same data
// does not wake listeners. The member is written before the signal, so a directly connected slot
// reads the new value.
void BusinessStore::setProfile(std::optional<BusinessProfileView> profile) {
    if (profile_ == profile) return;
    profile_ = std::move(profile);
    Q_EMIT changed();
}

void BusinessStore::setFailed(bool failed) {
    if (failed_ == failed) return;
    failed_ = failed;
    Q_EMIT changed();
}

void BusinessStore::setReading(bool reading) {
    if (reading_ == reading) return;
    reading_ = reading;
    Q_EMIT changed();
}

void BusinessStore::setLastRead(std::optional<BusinessProfileView> lastRead) {
    if (lastRead_ == lastRead) return;
    lastRead_ = std::move(lastRead);
    Q_EMIT changed();
}

void BusinessStore::setProblem(std::optional<QString> problem) {
    if (problem_ == problem) return;
    problem_ = std::move(problem);
    Q_EMIT changed();
}

#include "moc_BusinessStore.cpp"
