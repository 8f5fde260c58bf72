#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

class AppModel;
class ChatTimelineModel;
class LiveTextBook;
struct AskThreadMessage;

// Paints the rows of the chat's timeline. A message row shows its speaker, its plain text (a reply's
// streamed text as far as it is revealed) and, when it is not done, its state; a note shows its
// symbol and text; the store's note and error, and the skeleton while the chat catches up. The
// "Earlier messages" row is a button the view places over it.
//
//   | 16 |  Speaker                                      | 16 |      22 between rows
//   |    |  The message's text, wrapped ...              |    |
//   |    |  State                                        |    |
class ChatRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    ChatRowDelegate(const ChatTimelineModel& rows, const AppModel& model, const LiveTextBook& live, QObject* parent = nullptr);
    // A status line as the timeline shows it: a hand-over as its sentence, anything else as it is.
    [[nodiscard]] static QString noteText(const AppModel& model, const QString& text);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // A row's widget fills its row.
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // What a message row shows.
    [[nodiscard]] QString speaker(const AskThreadMessage& message) const;
    [[nodiscard]] QString text(const AskThreadMessage& message) const;
    // "Working" while the reply is written or its text still being revealed, "Failed", "Stopped".
    [[nodiscard]] QString stateText(const AskThreadMessage& message) const;

    // The height of a plainly painted message row not measured yet is a guess from its length (a
    // layout of a long conversation asks every row's height, and shaping each text was most of the
    // first layout's cost). The list measures the rows it shows: `measure` shapes one row's text and
    // keeps its height, and says whether it differs from the guess the list was laid out with.
    bool measure(const QStyleOptionViewItem& option, const QModelIndex& index);

    // The message rows that have a widget of their own (the rows in view): the delegate leaves them
    // unpainted and takes their height from the widget.
    void setRowWidgets(std::function<QWidget*(int row)> widgetAt) { widgetAt_ = std::move(widgetAt); }
    // The space above a row: the top padding over the first, `spacing` between rows.
    [[nodiscard]] static int gapAbove(int row, int spacing = rowSpacing);
    // The space between rows this delegate lays out (the chat's 22 unless told).
    void setRowSpacing(int spacing) { spacing_ = spacing; }
    [[nodiscard]] int rowSpacingShown() const { return spacing_; }

    static constexpr int sidePadding = 16;
    static constexpr int rowSpacing = 22;
    static constexpr int userMaxWidth = 520;

private:
    int spacing_ = rowSpacing;
    struct Geometry {
        QRect speaker;
        QRect body;
        QRect state;
        int height = 0;
    };
    [[nodiscard]] Geometry messageGeometry(const AskThreadMessage& message, const QString& shown, int width) const;
    // The height of a plainly painted message row: measured once for what it shows, guessed until then.
    [[nodiscard]] int messageHeight(const AskThreadMessage& message, int width) const;
    // The guess: the text's lines from its length in average characters.
    [[nodiscard]] int guessedHeight(const AskThreadMessage& message, const QString& shown, bool hasState, int width) const;
    struct GuessMetrics {
        QFont body;
        QFont small;
        int averageCharWidth = 1;
        int lineHeight = 0;
        int leading = 0;
        QFontMetrics smallMetrics;
    };
    [[nodiscard]] const GuessMetrics& guessMetrics() const;
    mutable std::optional<GuessMetrics> guessMetrics_;
    // The message of a plainly painted message row, or none.
    [[nodiscard]] const AskThreadMessage* plainMessage(int row) const;

    // Every layout of the list asks each row's height, and shaping the texts again was most of what
    // a layout cost: the heights of the rows painted plainly are kept by message id, and hold while
    // the width, the text shown, the state line and the fonts (the application's) stay the same.
    struct Measured {
        int width = 0;
        bool user = false;
        QString shown;
        QString state;
        QFont font;
        int height = 0;
        bool guessed = false;  // the guess from the length, until the row shows
    };
    mutable QHash<QString, Measured> measured_;
    // The kept height of a message row while it shows the same, or none.
    [[nodiscard]] const Measured* kept(const AskThreadMessage& message, const QString& shown, const QString& state,
                                       int width) const;
    // In front of those, the height of each settled message row by its row's identity and width: a
    // layout of a long list asks every row, and telling the text, the state and the font again per
    // row was most of what it cost. A row leaves it when the model says it changed (its data, a row
    // inserted under its identity), all of them when the model is reset or the list's font (which
    // follows the application's) changes; a row with a state line (working, live, failed, stopped)
    // is never kept here.
    struct Settled {
        int width = 0;
        int height = 0;
    };
    mutable QHash<QString, Settled> settled_;
    mutable QFont settledFont_;
    void forgetRows(int first, int last);

    const ChatTimelineModel& rows_;
    const AppModel& model_;
    const LiveTextBook& live_;
    std::function<QWidget*(int row)> widgetAt_;
};
