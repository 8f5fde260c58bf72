#pragma once

#include <QObject>
#include <QString>

// True from the moment the first screen has shown content; never goes back. One per process, owned by
// the AppContext: work that the first screen does not need waits for it.
class LaunchGate final : public QObject {
    Q_OBJECT
public:
    explicit LaunchGate(QObject* parent = nullptr);

    [[nodiscard]] bool contentReady() const { return contentReady_; }
    void setContentReady(bool ready);

    // Logs, once, how long the launch took to show its first content, and opens the gate. The line
    // "QLLAUNCH first content (<label>) <N> ms" goes to the launch category and to standard output.
    void firstContent(const QString& label);

    // Milliseconds since this process started, as the kernel counts it; 0 when that cannot be read.
    [[nodiscard]] static qint64 processAgeMs();

Q_SIGNALS:
    void changed();

private:
    bool contentReady_ = false;
    bool logged_ = false;
};
