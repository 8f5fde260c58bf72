#pragma once

#include <QHash>
#include <QSizePolicy>
#include <QWidget>
#include <functional>
#include <optional>

namespace QLMotion {
struct Animation;
}

class MarkdownMemo;
class MarkdownView;
class QStackedLayout;
class QLText;
class QLTextButton;

// A note's text in one of four states, drawn from what it is given (it reads nothing itself):
//   loading   words absent, not failed: six placeholder lines
//   failed    words absent, failed: the fallback, "I could not open this note." and "Try again"
//   empty     words whose readable text is empty: "This note is empty." and "Write it"
//   text      the readable text (front matter gone, links as words) drawn as Markdown, selectable
class NoteBody final : public QWidget {
    Q_OBJECT
public:
    enum class State { loading, failed, empty, text };

    explicit NoteBody(MarkdownMemo& memo, QWidget* parent = nullptr);

    // `write` and `retry` may be empty: their buttons are then not offered.
    void setActions(std::function<void()> write, std::function<void()> retry);
    void present(std::optional<QString> words, bool failed, std::optional<QString> fallback);

    [[nodiscard]] State state() const { return state_; }
    // The size of the state shown, not of the tallest of them.
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override;
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] static State stateOf(const std::optional<QString>& words, bool failed);
    // The spring a change of the words is drawn on (the 0.18 s curve under reduced motion).
    [[nodiscard]] static QLMotion::Animation wordsAnimation();

private:
    State state_ = State::loading;
    std::optional<QString> words_;
    QHash<QWidget*, QSizePolicy> policies_;  // each state's own size policy, while another shows
    std::function<void()> write_;
    std::function<void()> retry_;
    QStackedLayout* stack_ = nullptr;
    QWidget* loading_ = nullptr;
    QWidget* failedPage_ = nullptr;
    QLText* fallback_ = nullptr;
    QLTextButton* retryButton_ = nullptr;
    QWidget* emptyPage_ = nullptr;
    QLTextButton* writeButton_ = nullptr;
    MarkdownView* markdown_ = nullptr;
};
