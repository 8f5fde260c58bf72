#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QLText;
class QVBoxLayout;

// The standard list row:
//
//   | 12 pad                                                          |
//   | [leading 24 wide, +1 top] 12 [title (body)      ] 12 [trailing] |
//   |                              [meta (footnote)   ]               |
//   | 12 pad                                                          |
//
// At least 52 high, top aligned. The title takes at most `titleLines` lines, the meta at most two; an
// absent or empty meta shows no second line. No background, no divider, no pressed look of its own
// (put it in a QLRowButton for that).
class QLRow final : public QWidget {
    Q_OBJECT
public:
    QLRow(const QString& title, const std::optional<QString>& meta, int titleLines, QFont::Weight titleWeight,
          QWidget* leading, QWidget* trailing, QWidget* parent = nullptr);

    [[nodiscard]] QLText* titleText() const { return title_; }
    // The meta line (null while the row never had one).
    [[nodiscard]] QLText* metaText() const { return meta_; }
    [[nodiscard]] QWidget* leadingColumn() const { return leadingColumn_; }
    // The leading accessory (null without one).
    [[nodiscard]] QWidget* leading() const { return leading_; }

    // A kept row takes what its record shows now: the title, the meta line (absent or empty: no second
    // line), the leading accessory (the row takes it; the one before goes; null: none).
    void setTitle(const QString& title);
    void setMeta(const std::optional<QString>& meta);
    void setLeading(QWidget* leading);
    [[nodiscard]] QWidget* trailing() const { return trailing_; }

    static constexpr int minimumRowHeight = 52;
    static constexpr int leadingWidth = 24;

private:
    QLText* title_;
    QLText* meta_ = nullptr;
    QWidget* leadingColumn_;
    QWidget* leading_ = nullptr;
    QVBoxLayout* texts_ = nullptr;
    QWidget* trailing_;
};

// The hairline between rows, starting `inset` from the leading edge; 0 spans the full width.
class QLRowDivider final : public QWidget {
    Q_OBJECT
public:
    explicit QLRowDivider(qreal inset, QWidget* parent = nullptr);
    [[nodiscard]] qreal inset() const { return inset_; }
    [[nodiscard]] QSize sizeHint() const override { return {0, 1}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal inset_;
};

// Rows stacked with no spacing and a divider (with the group's inset) between neighbours: none
// before the first row, none after the last.
class QLRowGroup final : public QWidget {
    Q_OBJECT
public:
    explicit QLRowGroup(qreal inset, QWidget* parent = nullptr);

    // Replaces the rows.
    void setRows(const QList<QWidget*>& rows);
    template <class Item, class MakeRow>
    void setItems(const QList<Item>& items, MakeRow makeRow) {
        QList<QWidget*> rows;
        rows.reserve(items.size());
        for (const Item& item : items) rows.append(makeRow(item));
        setRows(rows);
    }
    [[nodiscard]] const QList<QWidget*>& rows() const { return rows_; }
    [[nodiscard]] QList<QLRowDivider*> dividers() const;

private:
    qreal inset_;
    QList<QWidget*> rows_;
};

// A small status dot, 8 across, filled or a 1.5 ring inside the same circle, centred in a box x box
// square. Hidden from assistive technology.
class QLDot final : public QWidget {
    Q_OBJECT
public:
    QLDot(std::function<QColor()> color, qreal box, bool hollow, QWidget* parent = nullptr);
    QLDot(const QColor& color, qreal box, bool hollow, QWidget* parent = nullptr);

    [[nodiscard]] QRectF dotRect() const;
    [[nodiscard]] bool hollow() const { return hollow_; }
    [[nodiscard]] QSize sizeHint() const override;

    static constexpr qreal diameter = 8;
    static constexpr qreal ringWidth = 1.5;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<QColor()> color_;
    qreal box_;
    bool hollow_;
};
