#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>

class ProcessGroup;
class QSocketNotifier;
class QTimer;
struct ComputerSessionFiles;

// The computer tools' process of one command-line job ("computer-serve"): the AI tool's tools reach the
// screen and the keys through it, and it alone (with the application) holds the key that the owner's
// answers are signed with, handed over on its standard input. It runs until the job's tail is finished:
// then its standard input is closed, which ends it (and it ends when the application goes away too).
class ComputerServe final : public QObject {
    Q_OBJECT
public:
    // Starts it for the folder and waits (10 s at most) until it listens; false when it did not.
    static QCoro::Task<bool> start(QString node, QString script, ComputerSessionFiles files, QString job, QString mode,
                                   QByteArray key);
    // Ends the folder's process, if any: its input is closed at once, and its tree is ended when it
    // still runs 3 seconds later.
    static void end(const QString& dir);
    [[nodiscard]] static bool running(const QString& dir);

    ~ComputerServe() override;

Q_SIGNALS:
    void listening();
    void ended();

private:
    ComputerServe(std::shared_ptr<ProcessGroup> program, QString dir);
    void drain(int fd, bool standardOutput);
    void checkEnded();
    void close();

    std::shared_ptr<ProcessGroup> program_;
    QString dir_;
    QByteArray output_;
    QByteArray errors_;  // the tail of its standard error
    QSocketNotifier* out_ = nullptr;
    QSocketNotifier* err_ = nullptr;
    QSocketNotifier* end_ = nullptr;
    QTimer* poll_ = nullptr;
    bool listening_ = false;
    bool ended_ = false;
    bool closing_ = false;
};
