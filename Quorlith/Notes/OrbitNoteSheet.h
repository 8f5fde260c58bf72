#pragma once

#include "Quorlith/Notes/OrbitNoteReader.h"

#include <QWidget>

class AccountSession;
class NavStack;

// What the full-screen graph shows in its note sheet: a stack whose root reads the opened node's note;
// linked notes and the editor go on top of it. A reader's Done closes the sheet, as Escape does; the
// graph view lets go of the opened node as it closes, and takes the sheet away when it lets go first.
class OrbitNoteSheet final : public QWidget {
    Q_OBJECT
public:
    OrbitNoteSheet(AccountSession& account, OrbitGraph::Node node, OrbitNoteReader::Related related, QWidget* parent = nullptr);

    [[nodiscard]] NavStack* stack() const { return stack_; }
    [[nodiscard]] OrbitNoteReader* root() const { return root_; }

private:
    OrbitNoteReader* root_;
    NavStack* stack_;
};
