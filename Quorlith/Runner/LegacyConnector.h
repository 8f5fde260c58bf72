#pragma once

#include <QString>

// Removes what the old background connector of this application left behind: its per-user launch agent
// (unloaded first, then its property list) and its script, machine token and log in the application's
// support folder. Every failure (nothing there, no launchctl, a file that will not go) is ignored. Runs
// on the caller's thread and waits for launchctl, which starts only when the agent's property list is
// there.
void removeLegacyConnector();

// The same with the folders and the launchctl program named: `home` is the user's home folder,
// `supportFolder` the user's application support folder (nothing is removed there when it is empty).
void removeLegacyConnector(const QString& home, const QString& supportFolder,
                           const QString& launchctl = QStringLiteral("/bin/launchctl"));
