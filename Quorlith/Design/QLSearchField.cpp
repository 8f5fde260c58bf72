/*
 * Lays out a magnifying glass and a line edit in one row at most 240 wide, and gives callers the
 * edit itself through field_.
 */
#include "Quorlith/Design/QLSearchField.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLUnderlinedField.h"
#include "Quorlith/Design/Typography.h"

#include <QHBoxLayout>

QLSearchField::QLSearchField(const QString& placeholder, QWidget* parent) : QWidget(parent) {
    setMaximumWidth(240);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    auto* glass = new QLGlyph("magnifyingglass", 13, false, this);
    glass->setColor(Color::secondary());
    line->addWidget(glass, 0, Qt::AlignVCenter);
    auto* field = new QLUnderlinedField(QLUnderlinedField::Line::hairline, this);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(placeholder);
    field->setClearButtonEnabled(true);
    field->setFrame(false);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    // With the frame and the style's background off, whatever lies behind the box shows through
    // the field.
    field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    field->setFont(QLFont::body());
    field->setTextMargins(0, 4, 0, 4);
    line->addWidget(field, 1);
    // Focus given to the box goes on to the field, so callers can focus either.
    setFocusProxy(field);
    field_ = field;
}

#include "moc_QLSearchField.cpp"
