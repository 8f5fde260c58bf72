#pragma once

#include "Quorlith/Computers/DeskNeeds.h"

#include <QPointer>
#include <QWidget>

class DeskSheet;
class QAbstractButton;

// The main window's Computer place: the workspace's Computer screen with one addition for this
// computer, a toolbar button "This Mac" that opens the This Mac page in a sheet, whether or not this
// computer is connected. Built anew, with the sheet closed, each time the place is chosen.
//
//   |                                                 [💻 This Mac] |   toolbar, primary action
//   | the Computer screen (ComputerView, its root)                  |
class MacComputerPage final : public QWidget {
    Q_OBJECT
public:
    explicit MacComputerPage(DeskNeeds needs, QWidget* parent = nullptr);

    [[nodiscard]] QWidget* root() const { return root_; }
    [[nodiscard]] QAbstractButton* thisMacButton() const { return thisMac_; }
    [[nodiscard]] DeskSheet* sheet() const;

private:
    void openThisMac();

    DeskNeeds needs_;
    QAbstractButton* thisMac_;
    QWidget* root_;
    QPointer<DeskSheet> sheet_;
};
