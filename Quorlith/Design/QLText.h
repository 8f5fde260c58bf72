#pragma once

#include <QColor>
#include <QList>
#include <QStringList>
#include <QFont>
#include <QWidget>

#include <optional>
#include <utility>

// Verbatim text in a font and a tone, wrapped to at most `maxLines` lines (0: no limit), every line
// break starting a line; text that needs more lines, or more than the box it was given holds, ends in
// an ellipsis and shows whole in its tooltip, on hover and when the keyboard brings the focus to the
// control it stands in. The tone is resolved while painting, so it follows the
// appearance live.
class QLText final : public QWidget {
    Q_OBJECT
public:
    enum class Tone { primary, secondary, tertiary, red, paper };

    QLText(const QString& text, const QFont& font, Tone tone, int maxLines, QWidget* parent = nullptr);

    void setText(const QString& text);
    [[nodiscard]] const QString& text() const { return text_; }
    void setTone(Tone tone);
    // A fixed colour in place of the tone (a tinted figure).
    void setColor(std::optional<QColor> color);
    [[nodiscard]] QColor color() const;
    // Strikes every line through in a tone of its own (a done title in ink, struck in a quieter tone);
    // none: no line of its own (a font with strike-out strikes in the text's colour).
    void setStrikeTone(std::optional<Tone> tone);
    [[nodiscard]] std::optional<Tone> strikeTone() const { return strikeTone_; }
    void setMaxLines(int lines);
    [[nodiscard]] int maxLines() const { return maxLines_; }
    void setAlignment(Qt::Alignment alignment);
    [[nodiscard]] Qt::Alignment alignment() const { return alignment_; }
    // Shrinks the font down to this fraction of its size before cutting one line short (1 = never).
    void setMinimumScaleFactor(qreal factor);
    void setTextFont(const QFont& font);
    [[nodiscard]] const QFont& textFont() const { return font_; }
    // The font it draws in at its current width (smaller than textFont() when it had to shrink).
    [[nodiscard]] QFont shownFont() const { return fittedFont(width()); }

    // The lines shown at a width, after the limit and the ellipsis.
    [[nodiscard]] QStringList shownLines(qreal width) const;
    [[nodiscard]] bool isTruncated(qreal width) const;
    // Cut at its current size (its whole text is then its tooltip).
    [[nodiscard]] bool isCut() const { return !shownTip_.isEmpty(); }
    // The lines painted at the current size: the shown lines, or as many as its height holds with the
    // last of them cut.
    [[nodiscard]] QStringList paintedLines() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

    static QColor toneColor(Tone tone);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Laid {
        QStringList lines;
        bool truncated = false;
    };
    [[nodiscard]] QFont fittedFont(qreal width) const;
    // The text laid out at a width, kept for the last two widths asked: a layout asks a text's height
    // many times as it settles, and every paint needs its lines.
    [[nodiscard]] const Laid& laidAt(qreal width) const;
    // Called by every change of what the lines depend on.
    void forgetLaid();
    // A cut text carries the whole as its tooltip.
    void showWholeWhenCut();

    QString text_;
    QFont font_;
    Tone tone_;
    std::optional<QColor> color_;
    std::optional<Tone> strikeTone_;
    int maxLines_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignTop;
    qreal minimumScale_ = 1.0;
    mutable QList<std::pair<qreal, Laid>> laid_;
    QString shownTip_;
};
