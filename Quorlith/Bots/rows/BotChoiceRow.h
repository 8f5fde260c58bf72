#pragma once

#include <QPointer>
#include <QVariantAnimation>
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
// The check mark grows from nothing and fades in when its option becomes the current one, and shrinks
// and fades out when it stops being it (a fade alone under reduced motion). The spinner takes its place
// at once when a save starts.
//
//   | 12 | title (body, ink)          | >= 8 | [24: mark] | 12 |   at least 52 high, top-aligned
//   |    | line (footnote, secondary) |      |            |    |
class BotChoiceRow final : public QWidget {
    Q_OBJECT
public:
    BotChoiceRow(const QString& title, const std::optional<QString>& line, std::function<void()> action,
                 QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setLine(const std::optional<QString>& line);
    void setPicked(bool picked);
    void setBusy(bool busy);
    // A stand-in row while the real ones are on their way: shapes where its words would stand.
    void setRedacted(bool redacted);
    [[nodiscard]] bool redacted() const { return redacted_; }
    [[nodiscard]] bool picked() const { return picked_; }
    [[nodiscard]] bool busy() const { return busy_; }
    [[nodiscard]] QLRowButton* button() const { return button_; }
    [[nodiscard]] QLText* lineText() const { return line_; }
    [[nodiscard]] QWidget* checkMark() const;
    [[nodiscard]] QWidget* spinner() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateMark();
    // Moves the check mark towards shown (1) or gone (0); `animated` false jumps there.
    void moveCheck(double target, bool animated);
    void setCheckProgress(double progress);

    QLRowButton* button_;
    QLText* title_;
    QLText* line_;
    QLGlyph* check_;
    QLSpinner* spinner_;
    QGraphicsOpacityEffect* checkFade_;
    QPointer<QVariantAnimation> checkMotion_;
    double checkProgress_ = 0;
    double checkTarget_ = 0;
    bool checkScales_ = true;
    bool picked_ = false;
    bool busy_ = false;
    bool redacted_ = false;
};
