#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// The answer keys of the computer tools' runs, one per job folder: 32 random bytes that only the
// application and the tools it started hold, and that the owner's answers are signed with. Owned by
// the watch that signs those answers and passed by reference to what starts and ends the runs. On the
// GUI thread.
class ComputerAnswerKeys final {
public:
    // A new key for the folder's run (replacing any earlier one of it).
    QByteArray make(const QString& dir);
    // The folder's key, empty when it has none (never made, or its run is over).
    [[nodiscard]] QByteArray key(const QString& dir) const;
    // Ends the folder's run's key.
    void forget(const QString& dir);

private:
    QHash<QString, QByteArray> byFolder_;
};
