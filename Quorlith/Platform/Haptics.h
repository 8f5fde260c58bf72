#pragma once

#include <QObject>

// Touch feedback. Desktops have no haptic engine to drive, so every call only counts; the counters
// let tests see that a view asked for the feedback it should.
class Haptics final : public QObject {
    Q_OBJECT
public:
    enum class Impact { Light, Medium, Soft };

    explicit Haptics(QObject* parent = nullptr);

    void selection();
    void impact(Impact kind, double intensity);
    void success();
    // The feedback of something that did not go through.
    void error();

    [[nodiscard]] int selectionCount() const { return selections_; }
    [[nodiscard]] int lightImpactCount() const { return lightImpacts_; }
    [[nodiscard]] int mediumImpactCount() const { return mediumImpacts_; }
    [[nodiscard]] int softImpactCount() const { return softImpacts_; }
    [[nodiscard]] int successCount() const { return successes_; }
    [[nodiscard]] int errorCount() const { return errors_; }
    void resetCounters();

Q_SIGNALS:
    void played();

private:
    int selections_ = 0;
    int lightImpacts_ = 0;
    int mediumImpacts_ = 0;
    int softImpacts_ = 0;
    int successes_ = 0;
    int errors_ = 0;
};
