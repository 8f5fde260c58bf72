#pragma once

#include "Quorlith/Navigation/MacPlace.h"

#include <QWidget>

class AppModel;
class QLabel;

// The screen of a place whose own screen is not part of this build: its title and an empty state that
// says so. Each later screen replaces it for its place (MacMainView::screenFor).
class PlaceScreen final : public QWidget {
    Q_OBJECT
public:
    PlaceScreen(MacPlace place, AppModel& model, QWidget* parent = nullptr);

    [[nodiscard]] MacPlace place() const { return place_; }
    [[nodiscard]] QString title() const;

    static inline const QString notBuilt = QStringLiteral("This screen is not built yet.");

private:
    void refresh();

    MacPlace place_;
    AppModel& model_;
    QLabel* title_ = nullptr;
};
