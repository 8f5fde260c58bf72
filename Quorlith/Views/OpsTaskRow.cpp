#include "Quorlith/Views/OpsTaskRow.h"

#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"

#include <QVBoxLayout>

QString OpsTaskRow::caption(const OpsTaskItem& item) {
    // An empty step is still the step: the fallbacks apply only when it is missing.
    if (item.step) return *item.step;
    if (item.receipt) return *item.receipt;
    return item.kindWords;
}

OpsTaskRow::OpsTaskRow(OpsTaskItem item, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(new QLText(item.title, QLFont::body(), QLText::Tone::primary, 2, this));
    caption_ = new QLText(caption(item), QLFont::caption(), QLText::Tone::secondary, 1, this);
    column->addWidget(caption_);
}

#include "moc_OpsTaskRow.cpp"
