#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/BotRecords.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class KeyedRows;
class QLIconButton;
class QLSpinner;
class QLText;
class QPlainTextEdit;
class QVBoxLayout;

// The "Notes" pane of a bot's detail view: notes the people of the workspace leave each other about
// the bot (the bot does not read them). A composer on top saves a note to the bot's thread; the notes
// of the loaded thread follow, each with its author and time.
//
// The entry stops at 1000 graphemes, with a counter. Save needs words: an entry of spaces and line
// breaks alone keeps it disabled. A save sends the trimmed entry; on success the field is emptied only
// when it still holds what was sent (what the owner typed meanwhile stays), then the thread reloads.
class AgentNotesPane final : public QWidget {
    Q_OBJECT
public:
    // `reload` loads the view's thread again and ends when that load has.
    AgentNotesPane(API api, QString agentId, std::function<QCoro::Task<>()> reload, QWidget* parent = nullptr);

    void present(const std::optional<AgentThreadDetail>& detail);

    // Sends the entry (what the Save button does). Ignored while a save runs or without words.
    QCoro::Task<> save();

    [[nodiscard]] QString entry() const;
    void setEntry(const QString& text);
    [[nodiscard]] bool saving() const { return saving_; }
    [[nodiscard]] const std::optional<QString>& problem() const { return problem_; }
    [[nodiscard]] bool canSave() const;
    [[nodiscard]] QPlainTextEdit* field() const { return field_; }
    [[nodiscard]] QLIconButton* saveButton() const { return saveButton_; }
    [[nodiscard]] QLText* counter() const { return counter_; }
    // The notes shown, as their texts.
    [[nodiscard]] QStringList shownNotes() const;

    static constexpr int limit = 1000;
    static inline const QString prompt = QStringLiteral("Write a note for your team");
    static inline const QString caption = QStringLiteral("These notes are for people. I do not read them.");
    static inline const QString failedPrefix = QStringLiteral("The note was not saved. ");
    // The body: the entry trimmed of white space and line breaks, cut to 1000 graphemes.
    [[nodiscard]] static QJsonObject body(const QString& entry);

private:
    static QCoro::Task<> runSave(QPointer<AgentNotesPane> pane);
    void entryChanged();
    void fitField();
    void refresh();

    API api_;
    QString agentId_;
    std::function<QCoro::Task<>()> reload_;
    bool saving_ = false;
    std::optional<QString> problem_;
    QPlainTextEdit* field_;
    QLIconButton* saveButton_;
    QLText* counter_;
    QWidget* savingRow_;
    QLText* problemText_;
    // One row per note, kept by its id.
    KeyedRows* notes_;
};
