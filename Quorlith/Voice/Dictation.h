#pragma once

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class AudioInput;
class SpeechRecognizer;
class SpeechTask;

// The hand-off between the microphone's thread and the GUI thread: the task the audio goes to and the
// latest microphone level (0 to 1). Every read and write holds the lock for one assignment or read.
struct DictationRequestBox {
    mutable QMutex lock;
    std::shared_ptr<SpeechTask> request;
    float raw = 0;
};

// Speech to text over the microphone for the composer and the voice mode sheet: toggle, stop,
// listening, problem and the level. Recognition runs as a chain of short tasks over one open
// microphone: each final result or error ends a task, the text so far is committed and the next task
// starts, so the user can talk as long as they like. The whole text (what was in the field, the
// finished sentences and the words heard now) goes to the caller after every result with words.
//
// A Dictation made without parts has no microphone: every start fails with "The microphone did not
// start.". The methods are virtual so a test can stand in for the whole.
class Dictation : public QObject {
    Q_OBJECT
public:
    struct Parts {
        // The recogniser (null: none for this language; the microphone runs and no words come).
        SpeechRecognizer* recognizer = nullptr;
        // The microphone; null: it never starts.
        std::unique_ptr<AudioInput> input;
        // Whether speech recognition, then the microphone, may be used. Empty: allowed (the desktop
        // asks no permission for either).
        std::function<bool()> speechAllowed;
        std::function<bool()> microphoneAllowed;
        // The current time (tests); empty: the clock.
        std::function<QDateTime()> now;
    };

    explicit Dictation(QObject* parent = nullptr);
    explicit Dictation(Parts parts, QObject* parent = nullptr);
    ~Dictation() override;

    [[nodiscard]] bool listening() const { return listening_; }
    [[nodiscard]] const std::optional<QString>& problem() const { return problem_; }
    [[nodiscard]] DictationRequestBox& box() const { return box_; }
    // The latest level, read under the box's lock; 0 while not listening.
    [[nodiscard]] float level() const;
    // Listening while the recogniser's model still loads: its words come once it has.
    [[nodiscard]] bool modelLoading() const { return listening_ && modelLoading_; }
    // Starts what the microphone needs (the media module, the audio backend) on a worker now, so the
    // first start does not wait for it; harmless after.
    void prepare();
    // How many recognition tasks were started since this object was made.
    [[nodiscard]] int generation() const { return generation_; }

    // Stops when listening; otherwise starts and calls `onWords` with the whole text after each result
    // that has words. A start that fails sets `problem`.
    virtual QCoro::Task<> toggle(QString prefix, std::function<void(QString)> onWords);
    // Stops at once; harmless when not listening. The words delivered so far stay with the caller.
    virtual void stop();

    static inline const QString microphoneDidNotStart = QStringLiteral("The microphone did not start.");
    static inline const QString turnOnInSettings =
        QStringLiteral("Turn on the microphone and speech recognition for quorlith in Settings.");
    static inline const QString voiceStoppedWorking = QStringLiteral("Voice stopped working. Click to talk again.");
    static inline const QString microphoneStopped = QStringLiteral("The microphone stopped. Click to talk again.");

Q_SIGNALS:
    void changed();

protected:
    void setListening(bool listening);
    void setProblem(std::optional<QString> problem);

private:
    enum class Starting { none, first, again };
    void startDictation(QString prefix, std::function<void(QString)> onWords);
    void microphoneAnswered(bool opened);
    void modelReady();
    void installTap();
    void startTask();
    void handleResult(int generation, QString text, bool finished, bool failed);
    void restartRecognition();
    void restartEngine();
    [[nodiscard]] QDateTime now() const;

    bool listening_ = false;
    bool modelLoading_ = false;
    std::optional<QString> problem_;
    mutable DictationRequestBox box_;
    Parts parts_;
    std::shared_ptr<SpeechTask> request_;
    QString prefix_;
    QString committed_;
    QString segment_;
    bool userStopped_ = true;
    // The microphone is opening: for the first time in this dictation, or again after a change of input.
    Starting starting_ = Starting::none;
    int generation_ = 0;
    QList<QDateTime> failures_;
    std::function<void(QString)> onWords_;
};
