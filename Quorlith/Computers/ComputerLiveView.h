#pragma once

#include "Quorlith/Computers/LivePictureArea.h"
#include "Quorlith/Service/API.h"
#include "Quorlith/Stores/Computers/LiveScreenRecords.h"

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

class AccountSession;
class AppModel;
class FrameCache;
class LiveInputQueue;
class QDialog;
class QLabel;
class QLineEdit;
class QLCapsuleButton;
class QStackedWidget;
class QLMenuButton;
class QLText;
class UiKit;

// The waits of the live screen's loops: the picture while live and otherwise, and the steps.
struct LiveScreenTiming {
    int liveMs = 900;
    int idleMs = 3000;
    int stepsMs = 4000;
};

// The live screen of the workspace's computers: lists the machines that show their screen, polls the
// chosen one's picture (0.9 s while live, else 3 s) and the first running task's step (4 s), paints
// the picture with its status, and lets the user take control, click, type and press keys, and hand
// the computer back. The last picture per machine comes from the frame cache at once.
//
// Concurrency: each loop has one request in flight; switching machine or closing bumps the loop's
// generation, so an answer for an earlier machine or a closed view is dropped. Inputs go through one
// queue per machine with one in flight.
class ComputerLiveView final : public QWidget {
    Q_OBJECT
public:
    // The Computer screen, pushed inside the sheet by "Machines and runs" (none: no such button).
    using MachinesPage = std::function<QWidget*(QWidget* parent)>;
    using Timing = LiveScreenTiming;

    static inline const QString listPath = QStringLiteral("/api/world/computer/screen");

    // `kit` draws the main bot's face in the working chip (none: the chip shows no face).
    ComputerLiveView(API api, AppModel& model, FrameCache& cache, MachinesPage machinesPage = {}, Timing timing = {},
                     UiKit* kit = nullptr, QWidget* parent = nullptr);
    ~ComputerLiveView() override;

    // The sheet around the view, at least 560 by 560, for the account's service and stores.
    [[nodiscard]] static QDialog* sheet(AccountSession& account, MachinesPage machinesPage, UiKit* kit, QWidget* parent);

    // What is shown, for the sheet's title and for tests.
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString statusText() const;
    [[nodiscard]] const std::optional<QString>& machine() const { return machine_; }
    [[nodiscard]] const std::optional<ComputerScreenRow>& current() const { return current_; }
    [[nodiscard]] const QList<ComputerScreenRow>& screens() const { return screens_; }
    [[nodiscard]] const QImage& image() const { return image_; }
    [[nodiscard]] const std::optional<QString>& problem() const { return problem_; }
    [[nodiscard]] std::optional<bool> inputLive() const { return inputLive_; }
    [[nodiscard]] double zoom() const { return zoom_; }
    [[nodiscard]] bool hasControl() const { return current_ && current_->ownerDrives(); }
    [[nodiscard]] bool loaded() const { return loaded_; }
    [[nodiscard]] bool busy() const { return busy_; }
    [[nodiscard]] LivePictureArea* pictureArea() const { return picture_; }

    // The menu's choice of a machine; the zoom returns to 1x.
    void select(const QString& machine);
    void toggleControl();
    void sendKey(const QString& key);
    void sendTyped();
    // A single click on the picture area at `location` (from its top-left).
    void tapPicture(QPointF location);
    void toggleZoom();
    // A pinch step: the magnification since the pinch began; the end fixes the base of the next one.
    void pinch(double magnification);
    void pinchEnd();

Q_SIGNALS:
    void changed();
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setupContent();
    void loadScreens();
    void startFrames();
    void fetchFrame(int generation);
    void scheduleFrame(int generation);
    void fetchSteps();
    void setControl(QString action);
    // Gives who drives its new value on the control motion: the control area takes its new size and
    // the control button cross-fades to its new look.
    void changeControl(const std::function<void()>& change);
    void sendInput(LiveInput input);
    void inputDone(const LiveInput& input, int outcome, const QString& problem);
    void loadCached(const QString& machine, int generation);
    void setZoom(double zoom);
    void refresh();
    void rebuildMenu();

    API api_;
    AppModel& model_;
    FrameCache& cache_;
    MachinesPage machinesPage_;
    Timing timing_;
    UiKit* kit_ = nullptr;
    LiveInputQueue* inputs_ = nullptr;

    std::optional<QString> cachedAt_;
    std::optional<QString> step_;
    std::optional<QString> stepTitle_;
    QList<ComputerScreenRow> screens_;
    std::optional<QString> machine_;
    std::optional<ComputerScreenRow> current_;
    QImage image_;
    std::optional<QString> problem_;
    bool loaded_ = false;
    bool busy_ = false;
    // Who drove when the screen was last drawn: a change is felt.
    bool drew_ = false;
    bool drewWithControl_ = false;
    double zoom_ = 1.0;
    double baseZoom_ = 1.0;
    std::optional<bool> inputLive_;
    QString lastAt_;
    int frameGeneration_ = 0;
    bool closed_ = false;

    QTimer frameTimer_;
    QTimer stepTimer_;

    QStackedWidget* nav_ = nullptr;
    QWidget* machinesHolder_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QLMenuButton* more_ = nullptr;
    QStackedWidget* stage_ = nullptr;
    LivePictureArea* picture_ = nullptr;
    QLText* emptyText_ = nullptr;
    QWidget* controls_ = nullptr;
    QWidget* inputRow_ = nullptr;
    QLineEdit* typeField_ = nullptr;
    QLText* hint_ = nullptr;
    QWidget* relayNote_ = nullptr;
    QLCapsuleButton* controlButton_ = nullptr;
    QLText* problemLine_ = nullptr;
};
