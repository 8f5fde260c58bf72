#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

class ComputerServe;
struct ComputerSessionFiles;

// The computer tools' processes of one runner, one per job folder. They end with it: a runner that
// goes (sign-out, quit) leaves no tools acting on the screen. On the GUI thread.
class ComputerServes final : public QObject {
    Q_OBJECT
public:
    explicit ComputerServes(QObject* parent = nullptr);
    ~ComputerServes() override;

    // Starts the tools for the folder (ending any earlier ones of it) and waits (10 s at most) until
    // they listen; false when they did not.
    // The tools know the job by its folder's name; `unfenced` as Fence::Sight::unfencedAllowed.
    QCoro::Task<bool> start(QString node, QString script, ComputerSessionFiles files, QString mode, QByteArray key,
                            bool unfenced = false);
    // Ends the folder's tools, if any: their input is closed at once, and their tree is ended when it
    // still runs 3 seconds later.
    void end(const QString& dir);
    [[nodiscard]] bool running(const QString& dir) const;

private:
    QHash<QString, QPointer<ComputerServe>> byFolder_;
};
