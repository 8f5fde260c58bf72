/*
 * Builds the note reader first, then the navigation stack around it, and lets the stack fill the
 * widget.
 */
#include "Quorlith/Notes/OrbitNoteSheet.h"

#include "Quorlith/Design/NavStack.h"

#include <QVBoxLayout>

// Members initialise in declaration order, so root_ must stay declared before stack_, which takes
// it as its root.
OrbitNoteSheet::OrbitNoteSheet(AccountSession& account, OrbitGraph::Node node, OrbitNoteReader::Related related, QWidget* parent)
    : QWidget(parent), root_(new OrbitNoteReader(account, std::move(node), std::move(related))), stack_(new NavStack(root_, this)) {
    setObjectName(QStringLiteral("orbit.noteSheetContent"));
    stack_->setBarShown(false);  // each note page carries its own Back
    OrbitNoteReader::addDestinations(*stack_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stack_);
}

#include "moc_OrbitNoteSheet.cpp"
