#pragma once

#include <QString>
#include <QWidget>

// A page that could not be made: its title and one quiet line that says why, centred, and nothing that
// pretends to work.
class PlaceholderScreen final : public QWidget {
    Q_OBJECT
public:
    PlaceholderScreen(const QString& title, const QString& line, QWidget* parent = nullptr);

    // Why: no one is signed in, or the page's maker had nothing to make it from (a route without the
    // record it shows).
    static inline const QString signedOutLine = QStringLiteral("Sign in to see this page.");
    static inline const QString unavailableLine = QStringLiteral("This page could not be opened.");
};
