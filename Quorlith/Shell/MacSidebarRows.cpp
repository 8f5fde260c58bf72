// What the sidebar lists: the main bot, the places, the bots the owner made, the recent chats and the
// tools, as rows the list is built from.
#include "Quorlith/Shell/MacSidebar.h"
#include "Quorlith/Shell/MacSidebarRow.h"

#include "Quorlith/Shell/MacLink.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Chat/AskStore.h"
#include "Quorlith/Stores/Chat/ServerChats.h"
#include "Quorlith/Stores/DeskStatus.h"

QList<Agent> MacSidebar::listedBots(const QList<Agent>& agents) {
    QList<Agent> listed;
    for (const Agent& agent : agents) {
        const bool made = agent.kind == QStringLiteral("user") || agent.id.startsWith(QLatin1String("hire-"));
        if (made && agent.status != QLatin1String("retired")) listed.append(agent);
    }
    return listed;
}

QList<MacSidebar::Chat> MacSidebar::recentChats(QList<Chat> conversations) {
    // The newest chats, at most 20: the main chat ("Earlier") comes last in the store's list, so with
    // more than 20 chats on the service it is not among them (the chat search still lists it).
    if (conversations.size() <= chatLimit) return conversations;
    return conversations.mid(0, chatLimit);
}

QList<MacSidebar::Chat> MacSidebar::recentChats() const {
    QList<Chat> conversations;
    for (const AskStore::Conversation& conversation : chat_.conversations())
        conversations.append(Chat{conversation.id, conversation.title});
    return recentChats(std::move(conversations));
}

void MacSidebar::setMindDot(bool shown) {
    if (mindDot_ == shown) return;
    mindDot_ = shown;
    rebuild();
}

QList<MacSidebar::Row> MacSidebar::rows() const {
    QList<Row> rows;
    auto header = [&rows](const QString& title) {
        Row row;
        row.kind = Row::Kind::header;
        row.title = title;
        rows.append(row);
    };
    auto place = [&rows, this](MacPlace place, int badge) {
        Row row;
        row.kind = Row::Kind::place;
        row.link = QStringLiteral("place:") + MacPlaces::rawValue(place);
        row.identifier = QStringLiteral("sidebar.") + MacPlaces::rawValue(place);
        row.title = MacPlaces::title(place, model_);
        row.symbol = MacPlaces::symbol(place);
        row.badge = badge;
        rows.append(row);
    };

    Row main;
    main.kind = Row::Kind::mainBot;
    main.link = QStringLiteral("place:chat");
    main.identifier = QStringLiteral("sidebar.chat");
    main.title = MacPlaces::title(MacPlace::chat, model_);
    main.look = model_.mainBotLook();
    main.key = model_.mainBotKey();
    rows.append(main);

    header(QStringLiteral("Work"));
    place(MacPlace::home, 0);
    place(MacPlace::inbox, model_.needsYouCount());
    place(MacPlace::mind, 0);
    rows.last().dot = mindDot_;
    place(MacPlace::leads, 0);
    place(MacPlace::automations, 0);

    header(QStringLiteral("Bots"));
    for (const Agent& agent : listedBots(model_.agents())) {
        Row row;
        row.kind = Row::Kind::bot;
        row.link = QStringLiteral("bot:") + agent.id;
        row.identifier = QStringLiteral("sidebar.bot.") + agent.id;
        row.title = model_.displayName(agent);
        row.look = model_.lookForKey(agent.roleKey(), agent.id);
        row.key = agent.roleKey();
        rows.append(row);
    }
    Row make;
    make.kind = Row::Kind::make;
    make.link = QStringLiteral("make");
    make.identifier = QStringLiteral("sidebar.makebot");
    make.title = QStringLiteral("Make a bot");
    make.symbol = QStringLiteral("plus");
    rows.append(make);

    const QList<Chat> chats = recentChats();
    if (!chats.isEmpty()) {
        header(QStringLiteral("Chats"));
        for (const Chat& chat : chats) {
            Row row;
            row.kind = Row::Kind::chat;
            row.link = QStringLiteral("chat:") + chat.id;
            row.identifier = QStringLiteral("sidebar.serverchat.") + chat.id;
            row.title = chat.title;
            if (chats_.editing() == chat.id) {
                for (const ServerChat& listed : chats_.chats()) {
                    if (listed.id != chat.id) continue;
                    row.kind = Row::Kind::renaming;
                    row.title = listed.userTitle.value_or(listed.title);
                    break;
                }
            }
            rows.append(row);
        }
        if (chats_.message()) {
            Row note;
            note.kind = Row::Kind::note;
            note.identifier = QStringLiteral("sidebar.chats.message");
            note.title = *chats_.message();
            rows.append(note);
        }
    }

    header(QStringLiteral("Tools"));
    Row mac;
    mac.kind = Row::Kind::thisMac;
    mac.link = QStringLiteral("place:computer.mac");
    mac.identifier = QStringLiteral("sidebar.thismac");
    mac.title = QStringLiteral("This Mac");
    mac.detail = desk_.statusLine();
    mac.on = desk_.phase() == DeskStatus::Phase::online || desk_.phase() == DeskStatus::Phase::working;
    rows.append(mac);
    place(MacPlace::computer, 0);
    place(MacPlace::connectors, 0);
    return rows;
}
