#pragma once

#include "Quorlith/Bots/AgentFigures.h"

#include <QWidget>

class QGridLayout;
class QLText;

// The figures under a listed bot's header, in a grid 12 apart:
//
//   [ Confirmed today tile ] [ Spent this month tile ]
//   [ clock  schedule line, both columns             ]   when there is one
//   [ octagon  tripped line, both columns, red       ]   when the guard tripped
//
// A tile: value (title 2 semibold) or placeholder (headline, secondary), title (subheadline medium),
// note (caption 2, secondary); 14 inside, on the tile's colour at 0.09 in a rounded rectangle of 18.
class AgentFiguresGrid final : public QWidget {
    Q_OBJECT
public:
    explicit AgentFiguresGrid(QWidget* parent = nullptr);

    void present(const Agent& agent);

    [[nodiscard]] const AgentFigures::Tile& confirmations() const { return confirmations_; }
    [[nodiscard]] const AgentFigures::Tile& spend() const { return spend_; }
    // The texts of the schedule and tripped rows ("" when hidden).
    [[nodiscard]] QString scheduleText() const;
    [[nodiscard]] QString trippedText() const;

private:
    AgentFigures::Tile confirmations_;
    AgentFigures::Tile spend_;
    QWidget* confirmationsTile_;
    QWidget* spendTile_;
    QWidget* scheduleRow_;
    QLText* schedule_;
    QWidget* trippedRow_;
    QLText* tripped_;
};
