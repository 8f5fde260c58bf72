#pragma once

#include <QStringList>

// The same names in order, for comparing sets whose order the code does not promise.
inline QStringList sorted(QStringList names) {
    names.sort();
    return names;
}
