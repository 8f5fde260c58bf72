#include "Quorlith/Cards/A2UIDetailRow.h"

#include "Quorlith/Cards/A2UIContext.h"
#include "Quorlith/Cards/A2UIFitLayout.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Design/Transitions.h"

#include <QFontMetricsF>
#include <QVBoxLayout>

#include <cmath>

A2UIDetailRow::A2UIDetailRow(A2UIContext* ctx, A2UIComponent component, QWidget* parent)
    : QWidget(parent), ctx_(ctx), component_(std::move(component)) {
    setObjectName(ctx_->prefix() + QLatin1Char('.') + component_.id);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    line_ = new QWidget(this);
    line_->setMinimumHeight(52);
    fit_ = new A2UIFitLayout(20, 2, line_);
    fit_->setContentsMargins(0, 12, 0, 12);
    label_ = new QLText(QString(), QLFont::body(), QLText::Tone::secondary, 0, line_);
    // The value's digits are of equal width, so amounts in a column of rows line up.
    value_ = new QLText(QString(), QLFont::monospacedDigits(QLFont::body()), QLText::Tone::primary, 0, line_);
    // Side by side when both fit with the label in the body style; stacked, the label is a footnote
    // over the value.
    fit_->setSideBySideTest([this](int width) {
        const int label = int(std::ceil(QFontMetricsF(QLFont::body()).horizontalAdvance(label_->text())));
        return label + 20 + value_->sizeHint().width() <= width;
    });
    fit_->setArranged([this](bool sideBySide) {
        const QFont wanted = sideBySide ? QLFont::body() : QLFont::footnote();
        if (label_->textFont() != wanted) label_->setTextFont(wanted);
        // Beside the label a wrapped value keeps to the trailing edge; under it, to the leading one.
        const Qt::Alignment align = (sideBySide ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop;
        if (value_->alignment() != align) value_->setAlignment(align);
    });
    value_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    label_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    fit_->addWidget(label_);
    fit_->addWidget(value_);
    layout->addWidget(line_);
    layout->addWidget(new QLRowDivider(0, this));
    refresh();
    connect(ctx_, &A2UIContext::dataChanged, this, &A2UIDetailRow::refresh);
}

bool A2UIDetailRow::sideBySide() const { return fit_->fitsSideBySide(line_->width()); }

void A2UIDetailRow::refresh() {
    const QString label = ctx_->textOf(component_, "label");
    const QString value = ctx_->textOf(component_, "value");
    // Sides that follow a pick cross-fade on the pick's spring.
    if (ctx_->picking() && (label != label_->text() || value != value_->text())) {
        QLTransition::swap(this, [this, label, value] {
            label_->setText(label);
            value_->setText(value);
        }, A2UIContext::pickMotion(), nullptr);
    } else {
        label_->setText(label);
        value_->setText(value);
    }
    setAccessibleName(label_->text() + QStringLiteral(", ") + value_->text());
}

#include "moc_A2UIDetailRow.cpp"
