#pragma once

#include "Quorlith/Computers/DeskHooks.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class DeskSheet;
class QAbstractButton;

// The main window's Computer place: the workspace's Computer screen with one addition for this
// computer, a toolbar button "This Mac" that opens the This Mac page in a sheet, whether or not this
// computer is connected. Built anew, with the sheet closed, each time the place is chosen.
//
//   |                                                 [💻 This Mac] |   toolbar, primary action
//   | the Computer screen (its root)                                |
class MacComputerPage final : public QWidget {
    Q_OBJECT
public:
    // The Computer screen of the workspace, given the page's needs; none: this build has none yet.
    using Root = std::function<QWidget*(const DeskNeeds& needs, QWidget* parent)>;

    MacComputerPage(DeskNeeds needs, const Root& root, QWidget* parent = nullptr);

    [[nodiscard]] QWidget* root() const { return root_; }
    [[nodiscard]] QAbstractButton* thisMacButton() const { return thisMac_; }
    [[nodiscard]] DeskSheet* sheet() const;

    // What the root shows until the Computer screen is built: the place's title, the line of every
    // unbuilt screen, and this computer's permissions section.
    [[nodiscard]] static QWidget* unbuiltRoot(const DeskNeeds& needs, QWidget* parent);

private:
    void openThisMac();

    DeskNeeds needs_;
    QAbstractButton* thisMac_;
    QWidget* root_;
    QPointer<DeskSheet> sheet_;
};
