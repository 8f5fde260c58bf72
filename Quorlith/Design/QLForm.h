#pragma once

#include <QColor>
#include <QList>
#include <QScrollArea>
#include <QVariant>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLText;
class QLTextButton;
class QVBoxLayout;

// The application's form: sections stacked in one left-aligned column at most 680 wide (side
// padding 20 included), centred in the window, on the page colour, scrolling vertically.
//
//   section:  header   headline, ink, as written (never upper-cased), at least 28 high, 4 below
//             rows     each in a slot at least 44 high, 6 above and below, leading and centred,
//                      a full-width hairline between rows (none after the last)
//             footer   footnote, secondary, 6 above
//   32 between sections; 16 above and below the column.
//
// No cards or borders: only the hairlines separate rows. Text fields in a form have no bezel, and
// controls take ink as their accent colour.
class QLForm final : public QScrollArea {
    Q_OBJECT
public:
    explicit QLForm(QWidget* parent = nullptr);

    // Adds a section; an absent or empty header or footer takes no space.
    QWidget* addSection(const std::optional<QString>& header, const QList<QWidget*>& rows,
                        const std::optional<QString>& footer = std::nullopt);

    [[nodiscard]] QWidget* column() const { return column_; }
    [[nodiscard]] QList<QWidget*> sections() const;

    // Shows or hides a row of a section (a widget given to addSection) with its slot, and keeps the
    // section's hairlines only between the rows that show.
    static void showRow(QWidget* row, bool shown);
    // Shows the hairlines of `section` only between the rows that show; whether any row shows.
    static bool tidyHairlines(QWidget* section);

    static constexpr int maximumColumnWidth = 680;
    static constexpr int sidePadding = 20;
    static constexpr int sectionSpacing = 32;

private:
    void applyTint();

    QWidget* column_;
    QVBoxLayout* sectionsLayout_;
};

// A one-line labelled choice: the title on the left, the choices on the right, at least 8 apart on
// one baseline. The control shows no label of its own; the title is its accessible name.
class QLPicker final : public QWidget {
    Q_OBJECT
public:
    struct Choice {
        QString text;
        QVariant value;
    };

    QLPicker(const QString& title, const QList<Choice>& choices, const QVariant& selection, QWidget* parent = nullptr);

    [[nodiscard]] QVariant selection() const;
    void setSelection(const QVariant& value);
    [[nodiscard]] QComboBox* control() const { return control_; }
    [[nodiscard]] QLabel* titleLabel() const { return title_; }
    // The colour of the chosen value, read afresh on every change of appearance (the secondary ink
    // until one is given).
    void setTint(std::function<QColor()> tint);

Q_SIGNALS:
    void selectionChanged(const QVariant& value);

private:
    void applyTint();

    QLabel* title_;
    QComboBox* control_;
    std::function<QColor()> tint_;
};

// The header line above groups of rows: a headline title (a heading to assistive technology) and, at
// the trailing end, a note (subheadline, secondary) or, with an action, a quiet text button. At least
// 28 high. An action without a trailing text shows nothing.
class QLSectionHeader final : public QWidget {
    Q_OBJECT
public:
    QLSectionHeader(const QString& title, const std::optional<QString>& trailing, std::function<void()> action,
                    QWidget* parent = nullptr);

    [[nodiscard]] QLabel* titleLabel() const { return title_; }
    [[nodiscard]] QLTextButton* trailingButton() const { return button_; }
    [[nodiscard]] QLText* trailingNote() const { return note_; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Placement {
        qreal baseline = 0;  // from the top of the text pair
        int pair = 0;        // of the pair itself
        int height = 0;      // of the row: the pair's, at least 28
    };
    [[nodiscard]] Placement place() const;
    [[nodiscard]] QWidget* trailingWidget() const;

    QLabel* title_;
    QLTextButton* button_ = nullptr;
    QLText* note_ = nullptr;
};
