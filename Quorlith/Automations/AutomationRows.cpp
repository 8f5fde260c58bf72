#include "Quorlith/Automations/AutomationRows.h"

#include "Quorlith/Design/QLMenuButton.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QMenu>

namespace AutomationRows {

QWidget* labelled(const QString& label, const QString& value) {
    auto* row = new QWidget;
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(new QLText(label, QLFont::body(), QLText::Tone::primary, 1));
    line->addStretch(1);
    auto* shown = new QLText(value, QLFont::body(), QLText::Tone::secondary, 1);
    shown->setAlignment(Qt::AlignRight | Qt::AlignTop);
    line->addWidget(shown);
    row->setAccessibleName(label + QStringLiteral(": ") + value);
    return row;
}

void opensMenu(QLMenuButton* button, QMenu* menu) { button->setPopup(menu); }

}  // namespace AutomationRows
