#pragma once

#include <QString>
#include <QWidget>

// A screen of an area that this build does not have yet: its title and one quiet line, centred, and
// nothing that pretends to work.
class PlaceholderScreen final : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderScreen(const QString& title, QWidget* parent = nullptr);

    static inline const QString line = QStringLiteral("This part of quorlith is not here yet.");
};
