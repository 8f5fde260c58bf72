#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QVariantAnimation>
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
//
// A kept row is brought up to date with the setters: the screens keep their rows across refreshes.
class ModelPickRow final : public QWidget {
    Q_OBJECT
public:
    ModelPickRow(QWidget* icon, int iconSlot, const QString& title, const std::optional<QString>& second, bool muted,
                 int minimumHeight, QWidget* parent = nullptr);

    // Adds a widget after the flexible space, before the checkmark (or after it, at the very end).
    void addTrailing(QWidget* widget, bool afterCheckmark = false);
    // Adds a widget on the title's line, right after the title, the row's spacing apart.
    void addAfterTitle(QWidget* widget);
    // The space between the row's parts (12 unless set).
    void setSpacing(int spacing);
    // `fade`: the checkmark comes and goes with a fade (the kit's tap motion, the 0.18 s curve under
    // reduced motion); else it shows and hides at once.
    void setChecked(bool checked, bool fade = false);
    // Whether the row is the current pick (also while its checkmark still fades out).
    [[nodiscard]] bool checked() const { return checked_; }
    [[nodiscard]] QLGlyph* checkmark() const { return check_; }
    void setTitle(const QString& title, bool muted);
    // No second line: none shows.
    void setSecond(const std::optional<QString>& second);
    // A new second line through the kit's content swap (the old words fade out as the new fade in); the
    // first words, and the same words again, are set at once.
    void swapSecond(const QString& second);
    // Puts `icon` in the icon slot in place of the one there; `key` names what it shows, so a caller
    // makes a new icon only when that changes.
    void setIcon(QWidget* icon, const QString& key = {});
    [[nodiscard]] const QString& iconKey() const { return iconKey_; }
    [[nodiscard]] QLText* titleText() const { return title_; }
    [[nodiscard]] QLText* secondText() const { return second_; }

    // Paints `glyph` in a colour of the appearance in force (a hierarchical style), asked again when
    // the appearance changes.
    static void tint(QLGlyph* glyph, QColor (*colour)());
    // Lays `page` on the page colour of the appearance in force, and again when it changes.
    static void usePaper(QWidget* page);

private:
    QHBoxLayout* row_;
    int iconSlot_;
    QWidget* slot_ = nullptr;
    QWidget* icon_ = nullptr;
    QString iconKey_;
    QLText* title_;
    QHBoxLayout* titleLine_ = nullptr;
    QLText* second_;
    QLGlyph* check_;
    bool checked_ = false;
    QPointer<QVariantAnimation> checkFade_;
};
