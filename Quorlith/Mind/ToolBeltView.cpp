/*
 * Fills the page with a single line of secondary text taken from the class's own constant, and
 * puts a stretch below it that takes the spare height, so the line stays at the top.
 */
#include "Quorlith/Mind/ToolBeltView.h"

#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"

#include <QVBoxLayout>

ToolBeltView::ToolBeltView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("toolbelt.page"));
    setWindowTitle(QStringLiteral("Skills"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    auto* line = new QLText(notBuiltYet, QLFont::subheadline(), QLText::Tone::secondary, 0, this);
    line->setObjectName(QStringLiteral("toolbelt.notBuilt"));
    layout->addWidget(line, 0, Qt::AlignHCenter | Qt::AlignTop);
    layout->addStretch(1);
}

#include "moc_ToolBeltView.cpp"
