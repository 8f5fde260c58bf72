#pragma once

#include "Quorlith/Platform/MediaKit.h"
#include "Quorlith/Platform/SpeechRecognizer.h"

#include <QList>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// A recogniser whose results the test scripts: each task records what reached it, and the test says
// what the recogniser heard. Results go through the task's handler as a real recogniser's would.
class ScriptedRecognizer final : public SpeechRecognizer {
public:
    struct Task final : SpeechTask {
        Handler handler;
        int frames = 0;
        int blocks = 0;
        bool ended = false;
        bool cancelled = false;
        void append(const float*, int count, int, double) override {
            frames += count;
            ++blocks;
        }
        void endAudio() override { ended = true; }
        void cancel() override { cancelled = true; }
    };

    std::shared_ptr<SpeechTask> startTask(Handler handler) override {
        auto task = std::make_shared<Task>();
        task->handler = std::move(handler);
        tasks.push_back(task);
        return task;
    }
    // A model that loads until finishLoading() (which the test calls from a thread of its own).
    bool ready() const override { return loaded; }
    void whenReady(std::function<void()> done) override {
        if (loaded)
            done();
        else
            waiting.push_back(std::move(done));
    }
    void finishLoading() {
        loaded = true;
        for (const std::function<void()>& done : std::exchange(waiting, {})) done();
    }
    std::atomic<bool> loaded = true;
    std::vector<std::function<void()>> waiting;

    // The newest task hears `text`.
    void hear(const QString& text, bool final = false) { say(int(tasks.size()) - 1, {text, final, false}); }
    // The newest task ends in an error.
    void fail() { say(int(tasks.size()) - 1, {QString(), true, true}); }
    void say(int task, SpeechResult result) { tasks.at(std::size_t(task))->handler(std::move(result)); }

    std::vector<std::shared_ptr<Task>> tasks;
};

// A microphone that opens when told to and hands over the blocks the test gives it, on the test's
// thread. It answers a start at once, or, with `answerLater`, when the test calls `answer`.
class FakeCapture final : public MediaKit::AudioCapture {
public:
    struct Shared {
        bool opens = true;
        int starts = 0;
        int channels = 1;
        double rate = 48000;
        Block block;
        std::function<void()> changed;
        bool running = false;
        bool answerLater = false;
        std::function<void(bool)> pendingAnswer;
        // Answers the start that waits, as the device would.
        void answer() {
            if (auto opened = std::exchange(pendingAnswer, nullptr)) {
                running = opens;
                opened(opens);
            }
        }
    };
    explicit FakeCapture(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

    void start(int, int, Block block, std::function<void(bool)> opened) override {
        stop();
        ++shared_->starts;
        if (shared_->opens) shared_->block = std::move(block);
        shared_->pendingAnswer = std::move(opened);
        if (!shared_->answerLater) shared_->answer();
    }
    void stop() override {
        shared_->running = false;
        shared_->block = nullptr;
        shared_->pendingAnswer = nullptr;
    }
    [[nodiscard]] bool isRunning() const override { return shared_->running; }
    [[nodiscard]] int channels() const override { return shared_->running ? shared_->channels : 0; }
    [[nodiscard]] double rate() const override { return shared_->running ? shared_->rate : 0; }
    void setInputsChanged(std::function<void()> changed) override { shared_->changed = std::move(changed); }

    // A block of `frames` frames of one value on every channel.
    static void feed(Shared& shared, float value, int frames = 1024, double rate = 48000) {
        if (!shared.block) return;
        std::vector<float> data(std::size_t(frames * shared.channels), value);
        shared.block(data.data(), frames, shared.channels, rate);
    }

private:
    std::shared_ptr<Shared> shared_;
};
