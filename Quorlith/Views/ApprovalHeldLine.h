#pragma once

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class ChatClock;
class LowPower;
class QLText;
class QLTextButton;
class WindowOnScreen;

// What stands in place of an approval card while the service holds the approved action back: a check
// mark, "<word> in <n> s" counting down once a second, and Undo (also Ctrl+Z while no text field has
// the focus). When `until` passes, `onEnd` runs once; a line that is gone never reports it. The count
// only ticks while the line can be seen: hidden, or in a window off screen, it waits without waking
// and shows the right number again as soon as it is seen.
class ApprovalHeldLine final : public QWidget {
    Q_OBJECT
public:
    ApprovalHeldLine(ChatClock& clock, const LowPower* power, QString word, QDateTime until, std::optional<QString> problem,
                     std::function<QCoro::Task<>()> onUndo, std::function<void()> onEnd, QWidget* parent = nullptr);

    // Starts an undo; nothing while one runs.
    void undo();
    void setProblem(std::optional<QString> problem);

    [[nodiscard]] bool undoing() const { return undoing_; }
    [[nodiscard]] QString countText() const;
    // Whole seconds left, rounded up, never below 0.
    [[nodiscard]] static qint64 secondsLeft(const QDateTime& now, const QDateTime& until);

Q_SIGNALS:
    // The countdown's text changed (once a second).
    void ticked();

private:
    void tick();
    void resume();
    [[nodiscard]] bool seen() const;
    void showEvent(QShowEvent* event) override;
    void refreshButton();
    void undoFinished();
    static QCoro::Task<> runUndo(QPointer<ApprovalHeldLine> self, std::function<QCoro::Task<>()> onUndo);

    ChatClock& clock_;
    const LowPower* power_;
    QString word_;
    QDateTime until_;
    std::function<QCoro::Task<>()> onUndo_;
    std::function<void()> onEnd_;
    bool undoing_ = false;
    bool ended_ = false;
    bool ticking_ = false;
    WindowOnScreen* screen_ = nullptr;
    QLText* count_ = nullptr;
    QLTextButton* undoButton_ = nullptr;
    QLText* problem_ = nullptr;
};
