#pragma once

#include <QToolButton>

// The gear in a screen's bar that asks for the settings sheet of that screen ("Settings for this
// screen"); the screen connects `clicked` to whatever shows the sheet.
class ContextSettingsButton final : public QToolButton {
    Q_OBJECT
public:
    // `name` is the object name tests and scenarios find it by ("leads.settings").
    ContextSettingsButton(const QString& name, QWidget* parent = nullptr);
};
