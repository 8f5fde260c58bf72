#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// The workspace's answers as they change under a person, in a cycle of three: the answers as the
// stand-in gives them (0); then every title and every name of a record with an id marked, the first two records of each list swapped,
// one record added at the end of each list and a step added to each list of steps (1); then the marks
// gone, the order back, the added record settled (a to-do done, an approval answered) and one more step
// (2); then the stand-in's answers again, which removes the added record and the steps.
// Every record the stand-in has keeps its id all along: the only record that comes and goes is the added
// one, which the person never held (what a person holds is taken in the stand-in's answers).
namespace ChangedAnswers {

inline constexpr int variants = 3;
inline const QString mark = QStringLiteral(" again");
inline const QString addedSuffix = QStringLiteral("-added");

inline bool isRecord(const QJsonValue& value) {
    return value.isObject() && value.toObject().value(QStringLiteral("id")).isString();
}

inline bool isRecordList(const QJsonArray& array) {
    if (array.isEmpty()) return false;
    for (const QJsonValue& item : array)
        if (!isRecord(item)) return false;
    return true;
}

// A settled state for a record that waits: what a person's answer or a finished piece of work leaves.
inline QJsonObject settled(QJsonObject record) {
    const QString status = record.value(QStringLiteral("status")).toString();
    if (status == u"pending" || status == u"waiting") record.insert(QStringLiteral("status"), QStringLiteral("approved"));
    const QString state = record.value(QStringLiteral("state")).toString();
    if (state == u"open" || state == u"working" || state == u"needs_you" || state == u"claimed" || state == u"queued")
        record.insert(QStringLiteral("state"), QStringLiteral("done"));
    if (record.value(QStringLiteral("done")).isBool()) record.insert(QStringLiteral("done"), true);
    return record;
}

// A copy of a record under names of its own: its keys gain a suffix, so no row of the original is reused.
inline QJsonObject added(QJsonObject record, int variant) {
    for (const char* key : {"id", "slug", "key", "clientId"}) {
        const QString name = QString::fromLatin1(key);
        if (record.value(name).isString()) record.insert(name, QString(record.value(name).toString() + addedSuffix));
    }
    if (record.value(QStringLiteral("title")).isString())
        record.insert(QStringLiteral("title"), QString(QStringLiteral("Added ") + record.value(QStringLiteral("title")).toString()));
    return variant == 2 ? settled(record) : record;
}

// The steps of a piece of work with `count` more at their end, each after the last one's number.
inline QJsonArray withSteps(QJsonArray steps, int count) {
    if (steps.isEmpty() || !steps.last().isObject()) return steps;
    for (int i = 0; i < count; ++i) {
        QJsonObject step = steps.last().toObject();
        if (step.value(QStringLiteral("n")).isDouble()) step.insert(QStringLiteral("n"), step.value(QStringLiteral("n")).toInt() + 1);
        if (step.value(QStringLiteral("id")).isString())
            step.insert(QStringLiteral("id"), QString(step.value(QStringLiteral("id")).toString() + addedSuffix));
        step.insert(QStringLiteral("text"), QStringLiteral("An added step"));
        steps.append(step);
    }
    return steps;
}

// `adds`: whether a record may be added to a list found here. A decision's options take none: a fourth
// option folds the third into "More choices", which takes its button by design.
inline QJsonValue changed(const QJsonValue& value, int variant, bool adds = true) {
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue& item : value.toArray()) out.append(changed(item, variant));
        if (!isRecordList(out)) return out;
        if (variant == 1 && out.size() >= 2) {
            const QJsonValue first = out.at(0);
            out.replace(0, out.at(1));
            out.replace(1, first);
        }
        if (adds) out.append(added(value.toArray().first().toObject(), variant));
        return out;
    }
    if (!value.isObject()) return value;
    QJsonObject out = value.toObject();
    for (auto it = out.begin(); it != out.end(); ++it) {
        // A name beside an id is what the record is called; without one it may be the record's key.
        if ((it.key() == u"title" || (it.key() == u"name" && isRecord(value))) && it.value().isString()) {
            if (variant == 1) *it = QString(it.value().toString() + mark);
        } else if (it.key() == u"steps" && it.value().isArray()) {
            *it = withSteps(it.value().toArray(), variant);
        } else if (it.value().isObject() || it.value().isArray()) {
            *it = changed(it.value(), variant, it.key() != u"options");
        }
    }
    return out;
}

// The stand-in's answer `body` as variant `variant` of the cycle; not JSON: as it came.
inline QByteArray answer(const QByteArray& body, int variant) {
    if (variant == 0) return body;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) return body;
    const QJsonValue root = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    const QJsonValue out = changed(root, variant);
    return out.isArray() ? QJsonDocument(out.toArray()).toJson(QJsonDocument::Compact)
                         : QJsonDocument(out.toObject()).toJson(QJsonDocument::Compact);
}

}
