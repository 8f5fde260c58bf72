#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class Preferences;

// What the preferences keep of one account: each value is either kept under a key of its business
// (`forBusiness`) or removed when the account changes. The lists below are the whole set the
// account-changed notice clears here; stores that keep a value in memory as well clear it themselves
// on the same notice.
namespace AccountPreferences {

// `base` for an account without a business, else `base` + "." + the business id (percent-encoded: the
// preferences file reads "/" and "\" as group separators).
[[nodiscard]] QString forBusiness(const QString& base, const std::optional<QString>& business);

// Keys (each with every business's key made from it) removed at each end of a session: sign-out,
// an unauthorized end, the account's deletion.
inline const QStringList accountFamilies = {
    QStringLiteral("quorlith.drafts.v1"),         // unsent texts of the composer
    QStringLiteral("quorlith.mainBot.v1"),        // the main bot picked on this computer
    QStringLiteral("quorlith.chat.mode.v1"),      // chat modes, efforts and engine picks
    QStringLiteral("quorlith.chat.effort.v1"),
    QStringLiteral("quorlith.chat.pick.v1"),
    QStringLiteral("quorlith.businessNames.v1"),  // businesses' names an earlier version kept: still cleared
    QStringLiteral("quorlith.faces.v1"),          // the bots' face codes
    QStringLiteral("ql.mac.chat.bot"),            // the bot last open on the chat screen
    QStringLiteral("ql.toolruns."),               // the tool belt's last runs (subjects and answers)
    QStringLiteral("ql.profile.asked.v1"),        // the name question answered (the name goes too)
    QStringLiteral("quorlith.firstrun.later.v1"),    // the first run left for later
    QStringLiteral("quorlith.firstrun.arrival.v1"),  // what the first run read, for Home's first days
    QStringLiteral("quorlith.pendingSetup.v1"),      // the first run's answers waiting for the move-in
};

// Keys of the business being left that are not kept per business: removed at a business switch.
inline const QStringList businessFamilies = {
    QStringLiteral("ql.mac.chat.bot"),
    QStringLiteral("ql.toolruns."),
};

// Removes every key that begins with one of `families`. True when every removal reached the file.
bool forget(Preferences& preferences, const QStringList& families);

}
