#pragma once

#include "Quorlith/Design/SymbolName.h"
#include "Quorlith/Wire/BotPageRecords.h"

#include <QColor>
#include <QLabel>
#include <QString>
#include <optional>

class QLRow;
class QWidget;

// Row pieces of a bot's page: the labels of its rows, made once per row and brought up to date in
// place when the page changes (the row around a label, and the keyboard on it, stay).
namespace BotPageRows {

inline constexpr qreal dividerInset = 38;
// The rows' chevrons stand at the footnote size, as a symbol set in that text style does.
inline constexpr qreal chevronSide = 10;

// A symbol drawn as a picture in one of the appearance's colours. Pictures do not follow a new
// appearance on their own: `redrawSymbols` draws every one under a widget again.
class SymbolPicture final : public QLabel {
    Q_OBJECT
public:
    SymbolPicture(SymbolName symbol, qreal side, QColor (*color)(), QWidget* parent = nullptr);
    void setSymbol(SymbolName symbol);
    void redraw();

private:
    SymbolName symbol_;
    qreal side_;
    QColor (*color_)();
};
void redrawSymbols(QWidget* root);

// A learned item: its sentence (2 lines at most), the relative time it changed (no meta line without
// one), a light bulb in front. `showLearned` brings the time up to date; the sentence is the row's identity.
[[nodiscard]] QLRow* learnedLabel(const BotPageView::Learned& item, QWidget* parent = nullptr);
void showLearned(QLRow* label, const BotPageView::Learned& item);
// A piece of work: its outcome's symbol, its title (2 lines at most) and its subtitle (no meta line
// without one). `showWork` sets all three again.
[[nodiscard]] QLRow* workLabel(const BotPageView::Work& item, QWidget* parent = nullptr);
void showWork(QLRow* label, const BotPageView::Work& item);
// A row that opens a page: symbol (24 wide), title, the value below it when present and not empty
// (one line), a chevron at the trailing end; at least 52 high. `setPageRowValue` changes the value.
[[nodiscard]] QWidget* pageRowLabel(SymbolName symbol, const QString& title, const std::optional<QString>& value,
                                    QWidget* parent = nullptr);
void setPageRowValue(QWidget* label, const std::optional<QString>& value);
// The tools row's label: the wrench, "What I can use", and the logos of every tool in order (no value
// line). `setToolsRowTools` shows other tools.
[[nodiscard]] QWidget* toolsRowLabel(const QStringList& toolIds, QWidget* parent = nullptr);
void setToolsRowTools(QWidget* label, const QStringList& toolIds);
// The placeholder row shown while the page loads: a row's shape with its words as grey bars, silent
// to accessibility tools.
[[nodiscard]] QWidget* placeholderRow(QWidget* parent = nullptr);
// The symbol for a work item's outcome, compared exactly.
[[nodiscard]] SymbolName workSymbol(const std::optional<QString>& outcome);

}  // namespace BotPageRows
