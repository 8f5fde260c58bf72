#pragma once

#include <QMetaType>
#include <QString>

// What a row of the Inbox pushes on the Inbox's own stack: a list by its title ("Upcoming", "Anytime",
// "Logbook", "Done", "Library"), a bot's list by the bot's id, a task's page or an approval's page by id.
struct InboxPlace {
    enum class Kind { list, bot, task, approval };
    Kind kind = Kind::list;
    QString value;
    friend bool operator==(const InboxPlace&, const InboxPlace&) = default;
};
Q_DECLARE_METATYPE(InboxPlace)
