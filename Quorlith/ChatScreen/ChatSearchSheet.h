#pragma once

#include "Quorlith/Stores/Chat/AskStore.h"

#include <QDialog>
#include <functional>

class AppModel;
class QLineEdit;
class QListWidget;
class QLabel;

// Searches the user's chats by name and the open chat's loaded messages by text, entirely on what the
// chat store holds. A tapped row is handed back; the chat screen closes the sheet.
class ChatSearchSheet final : public QDialog {
    Q_OBJECT
public:
    using OpenMessage = std::function<void(const AskThreadMessage&)>;
    using OpenConversation = std::function<void(const AskStore::Conversation&)>;

    ChatSearchSheet(const AskStore& store, const AppModel& model, OpenMessage openMessage,
                    OpenConversation openConversation, QWidget* parent = nullptr);

    // The rules, on plain values (the sheet sets its rows from them at every change, keeping the rows
    // it already shows).
    [[nodiscard]] static QList<AskStore::Conversation> chatResults(const QList<AskStore::Conversation>& all, const QString& query);
    [[nodiscard]] static QList<AskThreadMessage> messageResults(const QList<AskThreadMessage>& messages, const QString& query);
    [[nodiscard]] static QString speaker(const AskThreadMessage& message, const QString& mainBotName);
    // The message's plain text as rich text, the first occurrence of the query as typed in bold.
    [[nodiscard]] static QString snippetHtml(const AskThreadMessage& message, const QString& query);
    // The snippet's lines as a row of that width shows them: wrapped, at most three, the third cut with
    // "…" when the words go on.
    [[nodiscard]] static QStringList snippetLines(const AskThreadMessage& message, const QString& query, qreal width);
    [[nodiscard]] static QString emptyLine(const QString& query);

    [[nodiscard]] QLineEdit* field() const { return field_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    const AskStore& store_;
    const AppModel& model_;
    OpenMessage openMessage_;
    OpenConversation openConversation_;
    QLineEdit* field_ = nullptr;
    QListWidget* list_ = nullptr;
    QList<AskStore::Conversation> shownChats_;
    QList<AskThreadMessage> shownMessages_;
};
