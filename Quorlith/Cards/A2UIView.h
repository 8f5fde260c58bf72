#pragma once

#include "Quorlith/Cards/A2UIDataModel.h"
#include "Quorlith/Stores/Chat/A2UIActionResult.h"
#include "Quorlith/Stores/Chat/CardWork.h"
#include "Quorlith/Wire/A2UISurface.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class A2UIContext;
class QVBoxLayout;

// One card inside a chat message. It keeps the card's working data model, turns a press on a
// component into one answer request, collapses to the answer line at once, and then settles, comes
// back with the failure's words and "Try again", or turns too old:
//
//   open --press--> sending (answer line) --ok / answered elsewhere--> settled
//                                          --failed(words)--> open with failure --Try again--> sending
//                                          --expired--> too old (for good)
//   any --surface comes back submitted--> recorded (receipt, else the answer line)
//
// Without an answer callback every input is disabled and nothing is sent. At most one answer is in
// flight. The answer's task holds copies of the callback and the request and touches the view only
// while it lives.
class A2UIView final : public QWidget {
    Q_OBJECT
public:
    using OnAnswer = std::function<QCoro::Task<A2UIActionResult>(A2UIActionRequest)>;
    using Clock = std::function<QDateTime()>;

    struct Failure {
        A2UIActionRequest request;
        QString words;
        friend bool operator==(const Failure&, const Failure&) = default;
    };

    A2UIView(A2UISurface surface, QString messageId, OnAnswer onAnswer, std::optional<QString> leadIn,
             QWidget* parent = nullptr, Clock now = &QDateTime::currentDateTime);
    ~A2UIView() override;

    // Keeps what the user enters in `draft` (the chat's record of this card): a draft already there is
    // shown now, and every change is written to it.
    void keepDraftIn(std::shared_ptr<CardDraft> draft);
    // The same card (same surface id) as the chat store now holds it; what the user entered stays.
    // The drawn card is kept in place (focus, caret and values included); components that changed are
    // drawn anew where they stand.
    void setSurface(A2UISurface surface);
    [[nodiscard]] const A2UISurface& surface() const { return surface_; }
    [[nodiscard]] const A2UIDataModel& data() const;
    [[nodiscard]] A2UIContext* context() const { return ctx_; }

    [[nodiscard]] std::optional<QString> settledLine() const;
    [[nodiscard]] bool isTooOld() const;
    [[nodiscard]] const std::optional<Failure>& failure() const { return failed_; }
    // Whether the components are drawn (neither settled nor too old).
    [[nodiscard]] bool isOpen() const { return !settledLine() && !isTooOld(); }

    // The press of a component with the model to answer with (the context's press).
    void press(const A2UIComponent& component, const A2UIDataModel& model);
    void send(const A2UIActionRequest& request);
    void retry();

Q_SIGNALS:
    // The drawn state changed (open, settled, too old, failure shown).
    void shownChanged();
    // The settled line was told to assistive technology (it changed after the card was first shown).
    void settledLineAnnounced(const QString& line);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();
    void refreshOpen(const A2UISurface& before);
    [[nodiscard]] QString focusedControl() const;
    void restoreFocus(const QString& control);
    void melt(QWidget* shown);
    void handle(const A2UIActionResult& result, const A2UIActionRequest& request);
    static QCoro::Task<> answer(QPointer<A2UIView> self, OnAnswer onAnswer, A2UIActionRequest request);

    A2UISurface surface_;
    QString messageId_;
    OnAnswer onAnswer_;
    Clock now_;
    A2UIContext* ctx_;
    std::shared_ptr<CardDraft> draft_;
    std::optional<QString> settledAt_;
    bool tooOld_ = false;
    std::optional<Failure> failed_;
    QVBoxLayout* layout_;
    QWidget* shown_ = nullptr;
    bool shownOpen_ = false;
    bool shownOnce_ = false;
    bool answerChange_ = false;  // the next drawing shows what an answer brought back
};
