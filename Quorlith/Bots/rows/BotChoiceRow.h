#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QGraphicsOpacityEffect;
class QLGlyph;
class QLRowButton;
class QLSpinner;
class QLText;

// One option of a row page: the whole row is a button with the option's title, an optional wrapping
// line under it and, in a 24-wide mark area that is always kept (so the text never moves), a check mark
// for the current option or a spinner while that option is saved. The row never disables itself; a
// page that refuses clicks during a save ignores them itself.
//
//   | 12 | title (body, ink)          | >= 8 | [24: mark] | 12 |   at least 52 high, top-aligned
//   |    | line (footnote, secondary) |      |            |    |
class BotChoiceRow final : public QWidget {
    Q_OBJECT
public:
    BotChoiceRow(const QString& title, const std::optional<QString>& line, std::function<void()> action,
                 QWidget* parent = nullptr);

    void setLine(const std::optional<QString>& line);
    void setPicked(bool picked);
    void setBusy(bool busy);
    [[nodiscard]] bool picked() const { return picked_; }
    [[nodiscard]] bool busy() const { return busy_; }
    [[nodiscard]] QLRowButton* button() const { return button_; }
    [[nodiscard]] QLText* lineText() const { return line_; }
    [[nodiscard]] QWidget* checkMark() const;
    [[nodiscard]] QWidget* spinner() const;

private:
    void updateMark();

    QLRowButton* button_;
    QLText* line_;
    QLGlyph* check_;
    QLSpinner* spinner_;
    bool picked_ = false;
    bool busy_ = false;
};
