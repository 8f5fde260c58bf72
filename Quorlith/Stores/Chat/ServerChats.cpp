/*
 * Holds the chat list and keeps it in step with the service: load replaces it, rename edits it at
 * once and then settles it by the answer, and putFirst and noteActivity bring a chat to the front.
 * The list, the message and the id being edited are shared state, and changed is emitted when one
 * of them is altered. Both coroutines may resume after the object is gone, so they check a
 * QPointer after the wait before they touch a member.
 */
#include "Quorlith/Stores/Chat/ServerChats.h"

#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Service/Network.h"
#include "Quorlith/Stores/Chat/ChatClock.h"
#include "Quorlith/Stores/Chat/Rename.h"
#include "Quorlith/Wire/ServerText.h"

#include <QPointer>

namespace {

const QString newChatTitle = QStringLiteral("New chat");

qsizetype indexOf(const QList<ServerChat>& chats, const QString& id) {
    for (qsizetype i = 0; i < chats.size(); ++i)
        if (chats.at(i).id == id) return i;
    return -1;
}

}

ServerChats::ServerChats(API api, ChatClock& clock, QObject* parent) : QObject(parent), api_(std::move(api)), clock_(clock) {}

ServerChats::~ServerChats() = default;

void ServerChats::setEditing(std::optional<QString> id) {
    if (editing_ == id) return;
    editing_ = std::move(id);
    Q_EMIT changed();
}

void ServerChats::setChats(QList<ServerChat> chats) {
    if (chats_ == chats) return;
    chats_ = std::move(chats);
    Q_EMIT changed();
}

void ServerChats::setMessage(std::optional<QString> message) {
    if (message_ == message) return;
    message_ = std::move(message);
    Q_EMIT changed();
}

QCoro::Task<> ServerChats::load() {
    QPointer<ServerChats> self(this);
    // A copy in the coroutine's frame, since api_ ends with the object while the request may still
    // be out.
    API api = api_;
    // A load asked while another is out goes out too (it is asked because something may have changed
    // since the other left); the answer of the one asked last stands.
    const quint64 read = reads_.leave();
    std::optional<ServerChatList> answer;
    try {
        answer = co_await api.get<ServerChatList>(QStringLiteral("/api/world/ask/chats"), timeout);
    } catch (...) {
        // A failed load is silent: the list stays, and loadedAt does not move, so the poll loop asks again.
    }
    if (!self) co_return;
    // The account session closed meanwhile: the answer belongs to nobody.
    if (!answer || !api.open() || !self->reads_.land(read)) co_return;
    QList<ServerChat> chats;
    chats.reserve(answer->chats.size());
    for (ServerChat& chat : answer->chats)
        if (chat.kind != QLatin1String("main")) chats.append(std::move(chat));
    setChats(std::move(chats));
    // Moves even when the list came back equal and setChats emitted nothing.
    loadedAt_ = clock_.now();
}

QCoro::Task<> ServerChats::rename(QString id, QString typed) {
    setEditing(std::nullopt);
    const qsizetype at = indexOf(chats_, id);
    if (at < 0) co_return;
    const std::optional<QString> name = Rename::cleanTitle(typed);
    // An emptied field for a chat without a userTitle compares nothing with nothing, so no request
    // goes out.
    if (name == chats_.at(at).userTitle) co_return;

    const ServerChat kept = chats_.at(at);
    ServerChat edited = kept;
    // When the name is cleared, the old title stays on show until the answer replaces the record.
    if (name) edited.title = *name;
    edited.userTitle = name;
    chats_[at] = edited;
    Q_EMIT changed();

    QPointer<ServerChats> self(this);
    API api = api_;
    std::optional<ServerChat> stored;
    QString failure;
    const QJsonObject body = Rename::Body{name, std::nullopt}.toJson();
    const QString path = QStringLiteral("/api/world/ask/chats/") + API::encodePathSegment(id);
    try {
        const ServerChatRenamed answer = co_await api.request<ServerChatRenamed>(
            QStringLiteral("PATCH"), path, body, timeout);
        stored = answer.chat;
    } catch (const Failure& error) {
        failure = error.text();
    } catch (...) {
    }
    if (!self || !api.open()) co_return;
    // The list may have been replaced or reordered during the wait, so the earlier index cannot be
    // reused. If the chat has left the list, only the message is updated.
    const qsizetype now = indexOf(chats_, id);
    if (stored) {
        if (now >= 0) {
            chats_[now] = *stored;
            Q_EMIT changed();
        }
        setMessage(std::nullopt);
    } else {
        if (now >= 0) {
            chats_[now] = kept;
            Q_EMIT changed();
        }
        // An exception other than Failure leaves this text empty, and notSaved is shown instead.
        setMessage(failure.isEmpty() ? notSaved : failure);
    }
}

void ServerChats::putFirst(const ServerChat& chat) {
    QList<ServerChat> chats = chats_;
    // Dropping an entry with the same id first keeps the id single in the list.
    chats.removeIf([&](const ServerChat& listed) { return listed.id == chat.id; });
    chats.prepend(chat);
    setChats(std::move(chats));
}

bool ServerChats::noteActivity(const QString& id, const QString& updatedAt, const std::optional<QString>& text) {
    const qsizetype at = indexOf(chats_, id);
    if (at < 0) return false;
    const ServerChat& chat = chats_.at(at);
    // A copy is needed because `chat` refers into chats_, and removeAt below would leave it
    // dangling.
    ServerChat copy = chat;
    copy.updatedAt = updatedAt;
    // Only a placeholder title is replaced: a name the user gave, or a title already derived,
    // stays.
    if (text && !chat.userTitle && chat.title == newChatTitle) {
        const QString title = titleFromMessage(*text);
        if (!title.isEmpty()) copy.title = title;
    }
    // A chat already in front and unchanged causes no signal, yet the answer is still true because
    // the id was found.
    if (at != 0 || copy != chat) {
        chats_.removeAt(at);
        chats_.prepend(copy);
        Q_EMIT changed();
    }
    return true;
}

QString ServerChats::titleFromMessage(const QString& text) {
    QString line;
    for (const QString& piece : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString trimmed = trimSpacesAndTabs(piece);
        if (!trimmed.isEmpty()) {
            line = trimmed;
            break;
        }
    }
    if (line.isEmpty()) return {};
    // Rebuilding the line from its words turns each run of white space into one space.
    QStringList words;
    QString word;
    for (const QChar c : line) {
        if (c.isSpace()) {
            if (!word.isEmpty()) words.append(std::exchange(word, QString()));
        } else {
            word.append(c);
        }
    }
    if (!word.isEmpty()) words.append(word);
    const QString title = words.join(QLatin1Char(' '));
    // A title of 60 graphemes is kept whole; one of 61 is cut to 57 plus three dots, again 60. A
    // space left at the cut is trimmed, so the dots follow a word directly.
    if (graphemeCount(title) <= 60) return title;
    return trimSpacesAndTabs(graphemePrefix(title, 57)) + QStringLiteral("...");
}

#include "moc_ServerChats.cpp"
