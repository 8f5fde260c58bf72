#pragma once

#include "Quorlith/Computers/DeskNeeds.h"
#include "Quorlith/Runner/EngineSearch.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPointer>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class DeskBadge;
class QAbstractButton;
class QLGlyph;
class QLCapsuleButton;
class QLText;
class QStackedWidget;
class QTimer;

// Walks the owner through making this computer one of the bots' computers, one step at a time:
// connect it, the permissions, the folders and apps the bots may use, and only when no AI is
// available at all, adding one. Every change goes through the desk model; the sheet keeps its step,
// when "Allow" was pressed, and the once-asked flag ("ql.mac.connectAsked.v2"), set when it finishes.
//
//   (symbol) Title                         "Connect this computer", "Permissions", …
//            Step 1 of 3 / Last step
//   body of the step
//   [Not now]                      [Primary]   Escape is "Not now", Return the primary button
//
// There is no way back and no close button: the sheet closes after the folders step when some AI is
// there, or after the AI step.
class ConnectMacSheet final : public QDialog {
    Q_OBJECT
public:
    enum class Step { connect = 0, permissions = 1, folders = 2, ai = 3 };
    // Milliseconds on a steady clock: the 12-second wait of a permission row is measured on it.
    using Clock = std::function<qint64()>;

    explicit ConnectMacSheet(DeskNeeds needs, Clock clock = {}, QWidget* parent = nullptr);
    ~ConnectMacSheet() override;

    [[nodiscard]] Step step() const { return step_; }
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString subtitle() const;
    [[nodiscard]] QAbstractButton* primaryButton() const;
    [[nodiscard]] QAbstractButton* notNowButton() const { return notNow_; }
    // The tools found at the end of the folders step.
    [[nodiscard]] const QList<Engine>& cliEngines() const { return cliEngines_; }
    // What a permission row shows on its right ("Allowed", "Allow", the waiting or refused words).
    [[nodiscard]] QString permissionState(const QString& key) const;
    // The names of the signed-in tools, as the AI step lists them.
    [[nodiscard]] static QString signedInNames(const QList<Engine>& engines);

    // Set once the owner went through the sheet (or passed it by): the window stops offering it.
    static inline const QString askedKey = QStringLiteral("ql.mac.connectAsked.v2");

    static constexpr int sheetWidth = 560;
    static constexpr int sheetHeight = 520;
    static constexpr int tickMs = 1000;
    static constexpr qint64 waitMs = 12000;

Q_SIGNALS:
    void stepChanged(ConnectMacSheet::Step step);
    // A finish check ended (it moved to the AI step or closed the sheet).
    void finishChecked();

public Q_SLOTS:
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct PermissionRow;

    void setupContent();
    QWidget* makeConnectStep();
    QWidget* makePermissionsStep();
    QWidget* makeFoldersStep();
    QWidget* makeAIStep();
    QWidget* makePermissionRow(const QString& key, const QString& title, const QString& detail, const QString& pane);
    void setStep(Step step);
    void update();
    void pressPrimary();
    void notNow();
    void allow(const QString& key);
    void tick();
    void finish();
    void openAddAI();
    [[nodiscard]] bool granted(const QString& key) const;
    static QCoro::Task<> finishCheck(QPointer<ConnectMacSheet> self);

    DeskNeeds needs_;
    Clock clock_;
    Step step_ = Step::connect;
    QHash<QString, qint64> asked_;
    qint64 tick_ = 0;
    QList<Engine> cliEngines_;
    bool hadMachine_ = false;
    int checks_ = 0;

    QLGlyph* symbol_ = nullptr;
    QLText* title_ = nullptr;
    QLText* subtitle_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QAbstractButton* notNow_ = nullptr;
    QLCapsuleButton* primary_ = nullptr;
    // Connect step.
    DeskBadge* connected_ = nullptr;
    QWidget* problem_ = nullptr;
    QLText* problemText_ = nullptr;
    // Permissions step.
    QList<PermissionRow*> rows_;
    QWidget* reopen_ = nullptr;
    QAbstractButton* loginToggle_ = nullptr;
    QTimer* ticker_ = nullptr;
    // Folders step.
    QLText* folders_ = nullptr;
    QLText* apps_ = nullptr;
    // AI step.
    QLText* signedIn_ = nullptr;
    QAbstractButton* addAI_ = nullptr;
    QPointer<QDialog> addAISheet_;
};
