#pragma once

#include "Quorlith/ChatScreen/MessageRow.h"
#include "Quorlith/Wire/ChatRecords.h"

#include <QHash>
#include <QList>
#include <QWidget>
#include <optional>

class UiKit;
class AppModel;
class AskStore;
class Notices;
class BotView;
class QLButton;
class QLSpinner;
class QLabel;
class QPlainTextEdit;
class QScrollArea;

// The quick-ask panel's content, 640 wide:
//
//   [face 30]  Ask <main bot> ......................  (spinner while sending)      14 apart, inset 18
//   +-------------------------------------------------+
//   | the answer to the question asked (<= 260 high)  |   only once there is one
//   +-------------------------------------------------+
//                                    [Open in quorlith]
//
// Return sends the field's words to the shared chat store's current chat, addressed to no bot; the
// panel then follows the answer to that question, also after the service's copy replaced the local
// question row.
class QuickAskView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 640;
    static constexpr int answerMaxHeight = 260;
    static constexpr int catchUpPauseMs = 300;

    // With `rowContext` the answer shows as a message row (rendered, with its cards and actions);
    // without it, as plain text in `answerLabel()`.
    QuickAskView(UiKit& kit, AppModel& model, AskStore& store, Notices& notices,
                 std::optional<MessageRowContext> rowContext = std::nullopt, QWidget* parent = nullptr);

    // Sends the field's words (Return in the field).
    void send();
    // "Open in quorlith": hides the panel, shows the main window on its chat.
    void openInApp();

    [[nodiscard]] QString words() const;
    void setWords(const QString& words);
    [[nodiscard]] const std::optional<QString>& askedID() const { return askedID_; }
    [[nodiscard]] bool sending() const { return sending_; }
    // The message shown under the field.
    [[nodiscard]] std::optional<AskThreadMessage> answer() const;
    // The answer rule: the first message after the asked question (found by id or by the local id its
    // stored copy replaced) that is not the user's.
    [[nodiscard]] static std::optional<AskThreadMessage> answerFor(const std::optional<QString>& askedID,
                                                                   const QList<AskThreadMessage>& messages,
                                                                   const QHash<QString, QString>& rowAlias);
    // The id of the newest question of the user, or none.
    [[nodiscard]] static std::optional<QString> newestQuestion(const QList<AskThreadMessage>& messages);
    // Whether a catch-up loop runs for the answer.
    [[nodiscard]] bool catchingUp() const { return catchingUp_; }
    // The longest a catch-up loop runs before it leaves the answer to the chat's own polling.
    static constexpr int catchUpCeilingMs = 3 * 60 * 1000;

    [[nodiscard]] QPlainTextEdit* field() const { return field_; }
    [[nodiscard]] QLabel* answerLabel() const { return answerText_; }
    // The answer's message row, when the panel shows one.
    [[nodiscard]] MessageRow* answerRow() const { return answerRow_; }
    [[nodiscard]] QLButton* openButton() const { return open_; }

Q_SIGNALS:
    // The panel should hide (Escape, "Open in quorlith").
    void hideRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void setupContent();
    void refresh();
    void refreshFace();
    void fitField();
    void setSending(bool sending);
    void startCatchUp();

    UiKit& kit_;
    AppModel& model_;
    AskStore& store_;
    Notices& notices_;
    std::optional<QString> askedID_;
    bool sending_ = false;
    bool catchingUp_ = false;

    BotView* face_ = nullptr;
    QPlainTextEdit* field_ = nullptr;
    QLSpinner* spinner_ = nullptr;
    QScrollArea* answerArea_ = nullptr;
    QLabel* answerText_ = nullptr;
    std::optional<MessageRowContext> rowContext_;
    MessageRow* answerRow_ = nullptr;
    QLSpinner* answerSpinner_ = nullptr;
    QWidget* openRow_ = nullptr;
    QLButton* open_ = nullptr;
};
