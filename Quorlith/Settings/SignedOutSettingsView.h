#pragma once

#include <QWidget>

// The settings window's "General" tab while nobody is signed in: the settings there belong to an
// account and its workspace, so the tab says so instead of showing an empty page.
class SignedOutSettingsView final : public QWidget {
    Q_OBJECT
public:
    explicit SignedOutSettingsView(QWidget* parent = nullptr);

    static inline const QString line = QStringLiteral("Sign in to see the settings of your account and workspace.");
};
