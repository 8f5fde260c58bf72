#pragma once

#include <QMutex>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// The hand-off between the audio thread and the recogniser: the latest microphone level, written by
// the audio side and read by the screens under the lock.
struct DictationRequestBox {
    mutable QMutex lock;
    float raw = 0;
};

// Speech to text over the microphone. The composer and the voice mode sheet use only this surface:
// toggle, stop, listening, problem and the level. This build has no speech recogniser on this
// platform yet, so starting fails honestly with the problem "The microphone did not start.". The
// methods are virtual so another recogniser can take its place behind the same surface.
class Dictation : public QObject {
    Q_OBJECT
public:
    explicit Dictation(QObject* parent = nullptr);
    ~Dictation() override;

    [[nodiscard]] bool listening() const { return listening_; }
    [[nodiscard]] const std::optional<QString>& problem() const { return problem_; }
    [[nodiscard]] DictationRequestBox& box() const { return box_; }
    // The latest level, read under the box's lock; 0 while not listening.
    [[nodiscard]] float level() const;

    // Stops when listening; otherwise starts and calls `onWords` with the whole text each time it
    // changes: the prefix, a space when the prefix is not empty, then the words heard so far. A start
    // that fails sets `problem`.
    virtual QCoro::Task<> toggle(QString prefix, std::function<void(QString)> onWords);
    // Stops at once; harmless when not listening.
    virtual void stop();

    static inline const QString microphoneDidNotStart = QStringLiteral("The microphone did not start.");

Q_SIGNALS:
    void changed();

protected:
    void setListening(bool listening);
    void setProblem(std::optional<QString> problem);

private:
    bool listening_ = false;
    std::optional<QString> problem_;
    mutable DictationRequestBox box_;
};
