#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QLGlyph;
class QLText;
class QHBoxLayout;

// The content of a row of the model catalog screens:
//
//   [icon slot] 12 [title          ] >=8 [trailing...] [checkmark]
//                  [second line    ]
//
// At least `minimumHeight` high, vertically centred. The title is ink, or secondary when muted; the
// second line is footnote, secondary, one line. The checkmark (body, semibold, ink) shows only for the
// current pick. Put it in a QLRowButton to make it pickable.
class ModelPickRow final : public QWidget {
    Q_OBJECT
public:
    ModelPickRow(QWidget* icon, int iconSlot, const QString& title, const std::optional<QString>& second, bool muted,
                 int minimumHeight, QWidget* parent = nullptr);

    // Adds a widget after the flexible space, before the checkmark (or after it, at the very end).
    void addTrailing(QWidget* widget, bool afterCheckmark = false);
    void setChecked(bool checked);
    [[nodiscard]] bool checked() const;
    [[nodiscard]] QLText* titleText() const { return title_; }
    [[nodiscard]] QLText* secondText() const { return second_; }

private:
    QHBoxLayout* row_;
    QLText* title_;
    QLText* second_ = nullptr;
    QLGlyph* check_;
};
