#pragma once

#include <QString>

// The states of a thread message as the service writes them ("working", "done", "failed", "stopped").
namespace MessageStates {
// A reply its bot is still writing.
inline const QString working = QStringLiteral("working");
}
