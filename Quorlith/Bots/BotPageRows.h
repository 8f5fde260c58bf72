#pragma once

#include "Quorlith/Design/SymbolName.h"
#include "Quorlith/Wire/BotPageRecords.h"

#include <QString>
#include <optional>

class QWidget;

// Row pieces of a bot's page that its row pages share: the learned row's label, the label of a row
// that opens a page, and the outcome symbol of a piece of work.
namespace BotPageRows {

inline constexpr qreal dividerInset = 38;

// A learned item: its sentence (2 lines at most), the relative time it changed (no meta line without
// one), a light bulb in front.
[[nodiscard]] QWidget* learnedLabel(const BotPageView::Learned& item, QWidget* parent = nullptr);
// A row that opens a page: symbol (24 wide), title, the value below it when present and not empty
// (one line), a chevron at the trailing end; at least 52 high.
[[nodiscard]] QWidget* pageRowLabel(SymbolName symbol, const QString& title, const std::optional<QString>& value,
                                    QWidget* parent = nullptr);
// The tools row's label: the wrench, "What I can use", and the logos of every tool in order (no value line).
[[nodiscard]] QWidget* toolsRowLabel(const QStringList& toolIds, QWidget* parent = nullptr);
// The placeholder row shown while the page loads: a row's shape with its words as grey bars, silent
// to accessibility tools.
[[nodiscard]] QWidget* placeholderRow(QWidget* parent = nullptr);
// The symbol for a work item's outcome, compared exactly.
[[nodiscard]] SymbolName workSymbol(const std::optional<QString>& outcome);

}  // namespace BotPageRows
