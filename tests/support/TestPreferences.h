#pragma once

#include "Quorlith/Platform/Preferences.h"

#include <QStringList>
#include <memory>

// The preferences of a test, opened on the test's HOME the way the application opens them at launch:
// the standard store and, with "-QLTestPrefs" among `arguments`, the suite seeded from it. Make it once
// the test's HOME is in place: a member of the test class (each class is made on its own fresh HOME)
// or a local of the test.
class TestPreferences final {
public:
    explicit TestPreferences(const QStringList& arguments = {})
        : standard_(Preferences::openStandard()), appSuite_(Preferences::openAppSuite(*standard_, arguments)) {}

    [[nodiscard]] Preferences& standard() const { return *standard_; }
    // The store most areas keep their keys in (the suite under "-QLTestPrefs").
    [[nodiscard]] Preferences& app() const { return appSuite_ ? *appSuite_ : *standard_; }

private:
    std::unique_ptr<Preferences> standard_;
    std::unique_ptr<Preferences> appSuite_;
};
