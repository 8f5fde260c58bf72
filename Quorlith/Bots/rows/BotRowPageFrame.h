#pragma once

#include <QString>
#include <QWidget>
#include <optional>

class KeyedRows;
class QLText;
class QVBoxLayout;

// The frame most row pages of a bot's page share: a scrolling column at most 680 wide (insets
// included) centred across the page, with an explaining line, the page's own rows, the page's problem
// in red and a closing line, 16 apart; a part that is absent takes no room. The page's title is the
// widget's window title (the opener shows it; the page does not repeat it).
//
//   |        [ 20 | help        | 20 ]        |   box <= 680, centred
//   |        [ 20 | rows...     | 20 ]        |   12 above, 40 below
//   |        [ 20 | problem     | 20 ]        |
//   |        [ 20 | footer      | 20 ]        |
class BotRowPageFrame final : public QWidget {
    Q_OBJECT
public:
    BotRowPageFrame(const QString& title, const std::optional<QString>& help, const std::optional<QString>& footer,
                    QWidget* parent = nullptr);

    static constexpr int maxWidth = 680;
    static constexpr int spacing = 16;  // between the column's parts
    static constexpr int sideMargin = 20;  // the column's inset from either side

    // The page's rows go here, stacked with no space between them.
    [[nodiscard]] QVBoxLayout* content() const { return content_; }
    [[nodiscard]] QWidget* column() const { return column_; }
    // A page whose rows follow its store: one row per record, kept by key (KeyedRows), at the end of
    // the content, with hairlines `dividerInset` from the leading edge between them. Made on the first
    // call; later calls answer the same rows.
    [[nodiscard]] KeyedRows* keyedRows(qreal dividerInset);
    void setProblem(const std::optional<QString>& problem);
    void setFooter(const std::optional<QString>& footer);
    [[nodiscard]] QLText* problemText() const { return problem_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* column_;
    QVBoxLayout* content_;
    KeyedRows* rows_ = nullptr;
    QLText* problem_;
    QLText* footer_;
};
