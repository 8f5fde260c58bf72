#pragma once

#include "Quorlith/Navigation/MacPlace.h"

#include <QWidget>

class AppModel;
class QLabel;

// The screen of a place whose area made no screen for it: its title and an empty state that says so.
class PlaceScreen final : public QWidget {
    Q_OBJECT
public:
    PlaceScreen(MacPlace place, AppModel& model, QWidget* parent = nullptr);

    [[nodiscard]] MacPlace place() const { return place_; }
    [[nodiscard]] QString title() const;

    static inline const QString unavailable = QStringLiteral("This page could not be opened.");

private:
    void refresh();

    MacPlace place_;
    AppModel& model_;
    QLabel* title_ = nullptr;
};
