#pragma once

#include "tests/support/Waits.h"

#include <QObject>
#include <QTest>

// One test executable holds several QtTest classes; each registers itself with QL_TEST(Class) at the
// end of its file. Every class runs in a fresh temporary HOME with its own preferences and an
// in-memory secret store, so nothing leaks between classes or onto the machine.
using TestFactory = QObject* (*)();
int registerTestClass(const char* name, TestFactory factory);

// Starts a fresh environment for a class (called by the runner; tests may call it to start over).
void resetTestEnvironment();

// Said by a class that starts the system's media framework (a player, a decoder): its device watcher,
// one unnamed thread that serves the rest of the process, may then stay after the class.
void mediaFrameworkStarts();

#define QL_TEST(Class) \
    static const int qlRegistered##Class = registerTestClass(#Class, []() -> QObject* { return new Class; });

// Qt's waits for a state default to 5 s, which a busy machine overruns: every test waits as long as
// the bound above instead.
#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, QLTest::waitMs)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression) QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, QLTest::waitMs)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, QLTest::waitMs)
