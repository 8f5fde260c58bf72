#pragma once

#include <QObject>
#include <QPointer>

class QVariantAnimation;
class QWidget;

// The horizontal shake that marks a failed action: five cubic keyframes over 0.40 s,
//   -8 (0.07 s), 8 (0.08 s), -5 (0.08 s), 5 (0.08 s), 0 (0.09 s),
// ending at rest. The target reads offset() while painting. Under the desktop's reduce-motion setting
// a trigger does nothing.
class QLShake final : public QObject {
    Q_OBJECT
public:
    explicit QLShake(QWidget* target);

    void trigger();
    [[nodiscard]] qreal offset() const { return offset_; }
    [[nodiscard]] bool isRunning() const;

    // The keyframed offset at a time since the shake began (0 before and after).
    [[nodiscard]] static qreal offsetAt(qreal seconds);
    static constexpr int durationMs = 400;

Q_SIGNALS:
    void changed();

private:
    QPointer<QWidget> target_;
    QPointer<QVariantAnimation> running_;
    qreal offset_ = 0;
};
