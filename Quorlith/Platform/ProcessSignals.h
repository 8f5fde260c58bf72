#pragma once

#include <QObject>

class QSocketNotifier;

// The signals of the process, read by the event loop: SIGTERM, SIGINT and SIGHUP come out as
// quitRequested (what is to end with the application ends as a quit ends it), and SIGCHLD reaps the
// processes handed to the application as their subreaper (ProcessGroup::reapAdopted). The handlers only
// write the signal's number into a pipe; an earlier SIGCHLD handler (Qt's own, where it has one) still
// runs. One per process, made on the GUI thread; the handlers go back to what they were when it goes.
class ProcessSignals final : public QObject {
    Q_OBJECT
public:
    explicit ProcessSignals(QObject* parent = nullptr);
    ~ProcessSignals() override;
    ProcessSignals(const ProcessSignals&) = delete;
    ProcessSignals& operator=(const ProcessSignals&) = delete;

    // Whether the handlers are in place (a second object, or no pipe, leaves them out).
    [[nodiscard]] bool installed() const { return notifier_ != nullptr; }

Q_SIGNALS:
    void quitRequested(int signal);

private:
    void readPipe();

    QSocketNotifier* notifier_ = nullptr;
};
