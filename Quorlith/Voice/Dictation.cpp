#include "Quorlith/Voice/Dictation.h"

#include "Quorlith/Platform/SpeechRecognizer.h"
#include "Quorlith/VoiceCore/Input/AudioInput.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QPointer>

#include <utility>

// What dictation does, never what was said: the counts of words only.
Q_LOGGING_CATEGORY(lcDictation, "com.kovsolutions.quorlith.dictation")

Dictation::Dictation(QObject* parent) : QObject(parent) {}

Dictation::Dictation(Parts parts, QObject* parent) : QObject(parent), parts_(std::move(parts)) {
    if (parts_.input) {
        parts_.input->setParent(nullptr);
        // A microphone plugged in or taken out: open it again with its new format.
        connect(parts_.input.get(), &AudioInput::configurationChanged, this, [this] {
            if (!userStopped_) restartEngine();
        });
        connect(parts_.input.get(), &AudioInput::started, this, &Dictation::microphoneAnswered);
    }
}

Dictation::~Dictation() {
    // Whatever the recogniser is still delivering must not reach a destroyed object; the microphone's
    // tap must not reach the box. The owners stop dictation themselves; this only lets go.
    if (parts_.input) {
        parts_.input->removeTap();
        parts_.input->stop();
    }
    if (request_) request_->cancel();
    if (parts_.recognizer) parts_.recognizer->unclaim(this);
}

float Dictation::level() const {
    if (!listening_) return 0;
    const QMutexLocker locker(&box_.lock);
    return box_.raw;
}

void Dictation::prepare() {
    if (parts_.input) parts_.input->prepare();
}

void Dictation::modelReady() {
    if (!std::exchange(modelLoading_, false)) return;
    Q_EMIT changed();
}

QDateTime Dictation::now() const { return parts_.now ? parts_.now() : QDateTime::currentDateTimeUtc(); }

QCoro::Task<> Dictation::toggle(QString prefix, std::function<void(QString)> onWords) {
    // A second toggle while the microphone is still opening stops too.
    if (listening_ || starting_ != Starting::none) {
        stop();
        co_return;
    }
    // Speech first; the microphone is asked only when speech is allowed.
    const bool allowed = (!parts_.speechAllowed || parts_.speechAllowed()) && (!parts_.microphoneAllowed || parts_.microphoneAllowed());
    if (!allowed) {
        setProblem(turnOnInSettings);
        co_return;
    }
    startDictation(std::move(prefix), std::move(onWords));
    co_return;
}

void Dictation::startDictation(QString prefix, std::function<void(QString)> onWords) {
    setProblem(std::nullopt);
    prefix_ = prefix.isEmpty() ? QString() : prefix + QLatin1Char(' ');
    committed_.clear();
    segment_.clear();
    failures_.clear();
    userStopped_ = false;
    onWords_ = std::move(onWords);
    if (!parts_.input) {
        setProblem(microphoneDidNotStart);
        stop();
        return;
    }
    installTap();
    // The microphone opens without holding the window; its answer (at once or later) goes on in
    // microphoneAnswered.
    starting_ = Starting::first;
    parts_.input->start();
}

void Dictation::microphoneAnswered(bool opened) {
    const Starting was = std::exchange(starting_, Starting::none);
    // Stopped (or never started) meanwhile: the answer is for nobody.
    if (was == Starting::none || userStopped_) return;
    if (!opened) {
        setProblem(was == Starting::first ? microphoneDidNotStart : microphoneStopped);
        stop();
        return;
    }
    if (was == Starting::again) {
        if (!segment_.isEmpty()) {
            committed_ += segment_ + QLatin1Char(' ');
            segment_.clear();
        }
        restartRecognition();
        return;
    }
    // One recognition at a time: another dictation listening now stops and keeps its words.
    if (parts_.recognizer) {
        QPointer<Dictation> self(this);
        parts_.recognizer->claim(this, [self] {
            if (self) self->stop();
        });
    }
    // A first dictation waits seconds for the recogniser's model: the listening row says so.
    if (parts_.recognizer && !parts_.recognizer->ready()) {
        modelLoading_ = true;
        QPointer<Dictation> self(this);
        parts_.recognizer->whenReady([self] {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self] {
                    if (self) self->modelReady();
                },
                Qt::QueuedConnection);
        });
    }
    setListening(true);
    startTask();
    qCInfo(lcDictation) << "dictation listening" << (parts_.recognizer ? "with a recogniser" : "without a recogniser");
}

void Dictation::installTap() {
    DictationRequestBox* box = &box_;
    parts_.input->installTap([box](const float* frames, int count, int channels, double rate) {
        std::shared_ptr<SpeechTask> request;
        {
            const QMutexLocker locker(&box->lock);
            request = box->request;
        }
        if (request) request->append(frames, count, channels, rate);
        if (const std::optional<float> level = AudioInput::level(frames, count, channels)) {
            const QMutexLocker locker(&box->lock);
            box->raw = *level;
        }
    });
}

void Dictation::startTask() {
    const int number = ++generation_;
    std::shared_ptr<SpeechTask> request;
    if (parts_.recognizer) {
        QPointer<Dictation> self(this);
        request = parts_.recognizer->startTask([self, number](SpeechResult result) {
            // On the recogniser's thread: the result goes over to the GUI thread with its task's number.
            QMetaObject::invokeMethod(self.data(), [self, number, result] {
                if (self) self->handleResult(number, result.text, result.finished || result.failed, result.failed);
            }, Qt::QueuedConnection);
        });
    }
    {
        const QMutexLocker locker(&box_.lock);
        box_.request = request;
    }
    request_ = std::move(request);
}

void Dictation::handleResult(int generation, QString text, bool finished, bool failed) {
    // Results of replaced or cancelled tasks, their closing errors included, never touch the text.
    if (generation != generation_ || userStopped_) return;
    if (!text.isEmpty()) {
        if (segment_.isEmpty()) qCInfo(lcDictation) << "dictation hears words";
        segment_ = text;
        failures_.clear();
        if (onWords_) onWords_(prefix_ + committed_ + segment_);
    }
    if (!finished) return;
    // Only a task that failed while no words were heard counts: a recogniser ends an utterance with an
    // empty final on any noise (a cough, a door), and that is no failure.
    if (failed && segment_.isEmpty()) {
        const QDateTime at = now();
        QList<QDateTime> recent;
        for (const QDateTime& when : std::as_const(failures_))
            if (when.msecsTo(at) < 2000) recent.append(when);
        recent.append(at);
        failures_ = recent;
        if (failures_.size() >= 3) {
            qCInfo(lcDictation) << "dictation stopped after three failures with no words";
            setProblem(voiceStoppedWorking);
            stop();
            return;
        }
    }
    if (!segment_.isEmpty()) {
        committed_ += segment_ + QLatin1Char(' ');
        qCInfo(lcDictation).noquote() << QStringLiteral("dictation heard a sentence: %1 words").arg(segment_.split(QLatin1Char(' '), Qt::SkipEmptyParts).size());
    }
    segment_.clear();
    restartRecognition();
}

void Dictation::restartRecognition() {
    // The next task takes the microphone's blocks at once: the old request is swapped out in the box
    // before it is told the audio ended, so no block of speech falls between the two.
    const std::shared_ptr<SpeechTask> old = request_;
    if (old) old->cancel();
    startTask();
    if (old) old->endAudio();
}

void Dictation::restartEngine() {
    parts_.input->stop();
    installTap();
    // A first start still opening stays the first: its answer sets up the listening.
    if (starting_ != Starting::first) starting_ = Starting::again;
    parts_.input->start();
}

void Dictation::stop() {
    userStopped_ = true;
    const bool starting = std::exchange(starting_, Starting::none) != Starting::none;
    if (listening_ || request_ || starting || (parts_.input && parts_.input->isRunning())) {
        if (parts_.input) {
            parts_.input->stop();
            parts_.input->removeTap();
        }
        {
            const QMutexLocker locker(&box_.lock);
            box_.request.reset();
        }
        {
            const QMutexLocker locker(&box_.lock);
            box_.raw = 0;
        }
        if (request_) {
            request_->endAudio();
            request_->cancel();
        }
        request_.reset();
    }
    if (parts_.recognizer) parts_.recognizer->unclaim(this);
    setListening(false);
}

void Dictation::setListening(bool listening) {
    if (listening_ == listening) return;
    listening_ = listening;
    Q_EMIT changed();
}

void Dictation::setProblem(std::optional<QString> problem) {
    if (problem_ == problem) return;
    problem_ = std::move(problem);
    Q_EMIT changed();
}
