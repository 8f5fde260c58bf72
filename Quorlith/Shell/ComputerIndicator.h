#pragma once

#include <QPointer>
#include <QWidget>

class ControlWatch;
class KeyedRows;
class QLabel;

// The small floating panel at the top of the screen while a bot controls this computer: a red dot,
// "quorlith is controlling this computer", the latest action (or the job's title), Stop, and a row with
// Approve and Deny for each question that waits. It stays above other windows, on every desktop, and
// never takes the keyboard focus from the program the owner works in. It follows one control watch: shown
// when a job begins or a question comes, hidden when the job ends. Owned beside its watch (one per
// account session), and its panel goes with it.
class ComputerIndicator final : public QObject {
    Q_OBJECT
public:
    explicit ComputerIndicator(ControlWatch& watch, QObject* parent = nullptr);
    ~ComputerIndicator() override;

    // Makes the panel the first time; sizes it to its content and puts it back at the top centre of the
    // screen, 10 pixels below the top of the free area; shows it without activating it.
    void show();
    // Hides the panel; the same panel serves the next show.
    void hide();
    // Asks the desktop to draw the owner's attention to the application.
    void requestAttention();

    [[nodiscard]] QWidget* panel() const { return panel_; }
    [[nodiscard]] int attentionRequests() const { return attentionRequests_; }

private:
    ControlWatch& watch_;
    QPointer<QWidget> panel_;
    int attentionRequests_ = 0;
};

// The panel's content, drawn from the control watch.
class ComputerIndicatorView final : public QWidget {
    Q_OBJECT
public:
    explicit ComputerIndicatorView(ControlWatch& watch, QWidget* parent = nullptr);

    // The second line of the top row: the latest action, else the title (empty: none).
    [[nodiscard]] QString detailLine() const;
    [[nodiscard]] KeyedRows* asks() const { return asks_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    ControlWatch& watch_;
    QLabel* detail_ = nullptr;
    KeyedRows* asks_ = nullptr;
};
