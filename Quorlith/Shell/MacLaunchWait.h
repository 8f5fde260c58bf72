#pragma once

#include <QTimer>
#include <QWidget>

class LowPower;
class QLabel;

// The stage of the launch wait: opening the saved sign-in, or, after a while, explaining the
// keyring's question.
enum class MacLaunchStage { opening, keychainHelp };

// Shown while the saved sign-in is read. Starts at "Opening quorlith"; after 3 s it says "Waiting
// for your computer" and explains that the desktop's keyring may be asking. It offers no button and no
// time-out: it goes when the session leaves loading.
class MacLaunchWait final : public QWidget {
    Q_OBJECT
public:
    // `power`: the computer's low-power state, which keeps the change of stage still (none: not known).
    explicit MacLaunchWait(const LowPower* power = nullptr, QWidget* parent = nullptr);

    [[nodiscard]] MacLaunchStage stage() const { return stage_; }
    [[nodiscard]] QString titleText() const;

    static constexpr int helpAfterMs = 3000;
    static constexpr double stageResponse = 0.25;
    static inline const QString openingTitle = QStringLiteral("Opening quorlith");
    static inline const QString helpTitle = QStringLiteral("Waiting for your computer");
    static inline const QString helpText = QStringLiteral(
        "Your keyring is asking whether quorlith may open its saved sign-in. Find the keyring's unlock prompt and "
        "unlock it with your password, then quorlith opens.");

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setStage(MacLaunchStage stage);

    MacLaunchStage stage_ = MacLaunchStage::opening;
    QTimer wait_;
    QLabel* title_ = nullptr;
    QLabel* help_ = nullptr;
    const LowPower* power_;
};

// The product's glyph, drawn in the ink colour at a size ("launch.logo").
class LaunchLogo final : public QWidget {
    Q_OBJECT
public:
    explicit LaunchLogo(int size, QWidget* parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override { return {size_, size_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int size_;
};
