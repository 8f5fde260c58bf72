#pragma once

#include <QPointer>
#include <QVariantAnimation>
#include <QString>
#include <QWidget>

// The daily limit's stepper label, "Up to 45 actions a day", its digits of equal width. When the number
// changes while shown, the digits that differ roll: the old digit leaves upwards and the new one comes
// in from below when the number grows (the other way round when it shrinks), each fading as it goes.
// Under reduced motion they only cross-fade. Digits that stay the same do not move.
class BotLimitValueText final : public QWidget {
    Q_OBJECT
public:
    explicit BotLimitValueText(QWidget* parent = nullptr);

    // `animated` rolls the changed digits (only while shown); otherwise the value shows at once.
    void setValue(qint64 value, bool animated);
    [[nodiscard]] qint64 value() const { return value_; }
    [[nodiscard]] QString text() const;
    [[nodiscard]] static QString textOf(qint64 value);
    // How far the last change has come: 1 at rest.
    [[nodiscard]] double progress() const { return progress_; }
    [[nodiscard]] bool rolling() const { return progress_ < 1.0 || motion_; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setProgress(double progress);

    qint64 value_ = 0;
    qint64 from_ = 0;
    double progress_ = 1.0;
    bool rolls_ = true;
    QPointer<QVariantAnimation> motion_;
};
