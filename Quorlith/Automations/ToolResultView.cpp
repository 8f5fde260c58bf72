#include "Quorlith/Automations/ToolResultView.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QLText* line(const QString& text, const QFont& font, QLText::Tone tone, QWidget* parent) {
    auto* label = new QLText(text, font, tone, 0, parent);
    label->setAccessibleName(text);
    return label;
}

}  // namespace

ToolResultView::ToolResultView(const QJsonValue& value, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tool.result"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    if (!value.isObject()) {
        column->addWidget(line(ToolResultText::text(value), QLFont::body(), QLText::Tone::primary, this));
        return;
    }
    const QJsonObject object = value.toObject();
    QStringList keys = object.keys();
    // Plain string order: upper-case letters before lower-case ones.
    std::sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseSensitive) < 0; });
    for (const QString& key : keys) {
        const QJsonValue member = object.value(key);
        auto* entry = new QWidget(this);
        entry->setObjectName(QStringLiteral("tool.entry.") + key);
        if (member.isArray()) {
            auto* list = new QVBoxLayout(entry);
            list->setContentsMargins(0, 0, 0, 0);
            list->setSpacing(4);
            list->addWidget(line(ToolResultText::label(key), QLFont::caption(QFont::DemiBold), QLText::Tone::secondary, entry));
            const QJsonArray array = member.toArray();
            if (array.isEmpty()) list->addWidget(line(QStringLiteral("None"), QLFont::callout(), QLText::Tone::primary, entry));
            for (const QJsonValue& element : array)
                list->addWidget(line(ToolResultText::text(element), QLFont::callout(), QLText::Tone::primary, entry));
        } else {
            // A labelled value: the label leading, the value trailing.
            auto* row = new QHBoxLayout(entry);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(12);
            row->addWidget(line(ToolResultText::label(key), QLFont::body(), QLText::Tone::primary, entry), 1);
            auto* shown = line(ToolResultText::text(member), QLFont::body(), QLText::Tone::secondary, entry);
            row->addWidget(shown, 0, Qt::AlignRight | Qt::AlignTop);
        }
        column->addWidget(entry);
    }
}

ToolRunAnswer::ToolRunAnswer(const ToolRunRecord& record, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tool.answer"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const std::optional<QStringList> findings = record.findings();
    auto* header = new QLSectionHeader(findings ? QStringLiteral("What to fix") : QStringLiteral("Answer"), std::nullopt, {}, this);
    header->setObjectName(QStringLiteral("tool.answer.header"));
    column->addWidget(header);
    column->addSpacing(4);
    auto* meta = line(record.metaLine(), QLFont::footnote(), QLText::Tone::secondary, this);
    meta->setObjectName(QStringLiteral("tool.answer.meta"));
    column->addWidget(meta);
    column->addSpacing(4);
    const auto glyph = [this](SymbolName symbol) {
        auto* icon = new QLGlyph(symbol, 16, false, this);
        icon->setColor(Color::secondary());
        return icon;
    };
    if (findings) {
        if (findings->isEmpty())
            column->addWidget(new QLRow(QStringLiteral("Nothing to fix on this page."), std::nullopt, 2, QFont::Normal,
                                        glyph("checkmark"), nullptr, this));
        for (qsizetype i = 0; i < findings->size(); ++i) {
            if (i > 0) column->addWidget(new QLRowDivider(36, this));
            auto* row = new QLRow(findings->at(i), std::nullopt, 4, QFont::Normal, glyph("exclamationmark.circle"), nullptr, this);
            row->setObjectName(QStringLiteral("tool.finding.") + QString::number(i));
            row->setAccessibleName(findings->at(i));
            column->addWidget(row);
        }
    } else {
        column->addWidget(new ToolResultView(record.data.json(), this));
    }
}
