#pragma once

class QString;
class QVBoxLayout;
class QWidget;

// What the tool, fix and audit pages share: a scrolling column and rows made again on each change.
namespace ToolPagePieces {

// A vertical scroll area filling `owner`, holding a column at most 680 wide (20 in on each side) at the
// leading edge; returns the column's layout (its parent widget holds the rows). `name`: the scroll
// area's accessible name (the page's title).
QVBoxLayout* scrollingColumn(QWidget* owner, int top, const QString& name);

}  // namespace ToolPagePieces
