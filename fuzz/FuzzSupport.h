#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// What the harnesses share: how a broken oracle stops the run, and how one input is cut into the
// several texts a reader takes (NUL bytes separate them; a text reader never sees a NUL of the cut).
namespace FuzzSupport {

// A broken oracle: stops the run with the input kept, as a crash would.
[[noreturn]] inline void broken(const char* target, const char* what) {
    std::fprintf(stderr, "%s fuzz: %s\n", target, what);
    std::abort();
}

inline QByteArray bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// The input cut at its NUL bytes into at least `count` pieces (missing ones empty).
inline QList<QByteArray> pieces(const QByteArray& input, qsizetype count) {
    QList<QByteArray> parts = input.split('\0');
    while (parts.size() < count) parts.append(QByteArray());
    return parts;
}

}
