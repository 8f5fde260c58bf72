#pragma once

#include "Quorlith/Wire/Json.h"
#include "tests/support/Sorted.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTest>

// Small helpers shared by the record tests. Raw-string JSON in test classes must not hold "#" or
// "//" (moc's preprocessor takes them for a directive or a comment): write "\/" for "/" there.
namespace WireTest {

inline QJsonValue json(const QByteArray& text) {
    return Json::parse(text);
}
inline QJsonValue json(const char* text) {
    return Json::parse(QByteArray(text));
}

// The path of the decoding failure, or "ok" when the value decoded.
template <class T>
QString outcome(const QJsonValue& value) {
    try {
        (void)T::fromJson(value);
        return QStringLiteral("ok");
    } catch (const DecodingError& error) {
        return error.path();
    }
}

template <class T>
T decode(const QByteArray& text) {
    return T::fromJson(json(text));
}

// The keys of an encoded object, sorted.
inline QStringList keys(const QJsonObject& object) {
    QStringList names = object.keys();
    names.sort();
    return names;
}

// A recorded answer next to these tests.
inline QJsonValue fixture(const QString& name) {
    // The test source folder, absolute whatever folder the compiler was started from.
    const QString path = QStringLiteral(QT_TESTCASE_SOURCEDIR "/Wire/fixtures/") + name;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) qFatal("missing fixture %s", qPrintable(path));
    return Json::parse(file.readAll());
}

}
