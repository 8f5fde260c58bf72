#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QThread;

// Watches the GUI thread for pauses a person would feel. A worker thread sends the GUI thread a small
// probe every `probeMs`; a probe answered `reportMs` or more after it was sent is a stall, logged as
// "QLSTALL <N> ms in <place>" (the category com.kovsolutions.quorlith.stalls, debug level) and
// signalled. One probe is out at a time, so a long stall is reported once, with its whole length.
// Off unless asked for: the application makes one only while that category is on.
class StallMonitor final : public QObject {
    Q_OBJECT
public:
    struct Timing {
        int probeMs = 10;
        int reportMs = 50;
    };
    // `place` names what the window shows; it is asked on the GUI thread when a stall is reported.
    explicit StallMonitor(std::function<QString()> place, QObject* parent = nullptr);
    StallMonitor(std::function<QString()> place, Timing timing, QObject* parent = nullptr);
    ~StallMonitor() override;

    // Whether the log category that turns the monitor on is on.
    [[nodiscard]] static bool wanted();
    // The longest stall seen so far, in milliseconds (0: none).
    [[nodiscard]] int longestMs() const { return longest_; }

Q_SIGNALS:
    void stalled(int milliseconds, const QString& place);

private:
    void answered(qint64 sentAtNs);

    struct Probe;
    std::function<QString()> place_;
    Timing timing_;
    std::shared_ptr<Probe> probe_;
    QThread* worker_ = nullptr;
    int longest_ = 0;
};
