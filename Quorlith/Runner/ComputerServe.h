#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class ProcessGroup;
class QSocketNotifier;
class QTimer;

// The computer tools' process of one command-line job ("computer-serve"): the AI tool's tools reach the
// screen and the keys through it, and it alone (with the application) holds the key that the owner's
// answers are signed with, handed over on its standard input. It runs until the job's tail is finished:
// then its standard input is closed, which ends it (and it ends when its owner, ComputerServes, goes).
class ComputerServe final : public QObject {
    Q_OBJECT
public:
    ComputerServe(std::shared_ptr<ProcessGroup> program, QString dir, QObject* parent);
    ~ComputerServe() override;

    // Closes its input at once; its tree is ended when it still runs 3 seconds later.
    void close();
    // Ends its whole tree now (its owner goes).
    void endNow();
    [[nodiscard]] bool hasEnded() const { return ended_; }

Q_SIGNALS:
    void listening();
    void ended();

private:
    void drain(int fd, bool standardOutput);
    void checkEnded();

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
