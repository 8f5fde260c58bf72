#pragma once

#include "Quorlith/Wire/ConnectorRecords.h"
#include "Quorlith/Wire/ConnectorStage.h"

#include <QAbstractButton>

class PressScale;

// One connector on the connectors screen: its logo, its name and, below, the stage with its dot (a
// catch-all tile says "Add a server" or "Add a service" instead). One press calls the screen's action.
// Painted as one control so a grid of many tiles lays out and draws quickly.
//
//   +--------------------------+   radius 22, padding 14
//   | [logo 32]                |
//   | Google Calendar          |   subheadline semibold, up to 3 lines
//   | o Needs sign-in          |   caption, dot 6
//   +--------------------------+
class ConnectorTile final : public QAbstractButton {
    Q_OBJECT
public:
    ConnectorTile(ConnectorStatus connector, bool catchAll, QWidget* parent = nullptr);

    [[nodiscard]] const ConnectorStatus& connector() const { return connector_; }
    // Shows the connector's latest state (the same id, kept on a refresh); repaints only on a change.
    void setConnector(ConnectorStatus connector, bool catchAll);
    [[nodiscard]] bool catchAll() const { return catchAll_; }
    // "Add a server" / "Add a service" for a catch-all tile, else the stage's title.
    [[nodiscard]] QString caption() const;
    // The stage's dot: green connected, orange to sign in again, faint for setup, else secondary.
    [[nodiscard]] static QColor dotColor(ConnectorStage stage);

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // The click lands only inside the tile's rounded shape.
    [[nodiscard]] bool hitButton(const QPoint& position) const override;

private:
    PressScale* press_ = nullptr;
    ConnectorStatus connector_;
    bool catchAll_;
};
