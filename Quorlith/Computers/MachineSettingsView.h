#pragma once

#include "Quorlith/Computers/ConnectSheetParts.h"
#include "Quorlith/Stores/Computers/MachinesModel.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class Haptics;
class KeyedRows;
class QLForm;
class QLText;
class QLTextButton;
class MachinePageButton;

// One computer's page: what the service knows of it, the AI tools on it (with a sign-in-again control
// under each that is not signed in), its keys and folders, and the actions: make it the default, send
// it a first job, remove it. A failed action says so in the first job's footer (nowhere while that
// section is hidden); removal is disabled while it runs and once it is done.
class MachineSettingsView final : public QDialog {
    Q_OBJECT
public:
    // The routing editor "Change routing" opens (none: the models' area is not in this build).
    using RoutingEditor = std::function<QWidget*(QWidget* parent)>;

    MachineSettingsView(KnownMachine machine, MachinesModel& model, std::optional<bool> hasOwnAI, API api,
                        RoutingEditor routingEditor = {}, QWidget* parent = nullptr);
    ~MachineSettingsView() override;

    [[nodiscard]] const KnownMachine& machine() const { return machine_; }
    [[nodiscard]] const std::optional<QString>& problem() const { return problem_; }
    [[nodiscard]] const std::optional<QString>& sent() const { return sent_; }
    [[nodiscard]] bool removed() const { return removed_; }
    [[nodiscard]] bool removing() const { return removing_; }
    [[nodiscard]] bool sending() const { return sending_; }
    [[nodiscard]] bool routingIssue() const { return routingIssue_; }
    [[nodiscard]] QLForm* form() const { return form_; }

    void makeDefault();
    void sendFirstJob();
    // Asks first; `removeComputer` is what the confirmation runs.
    void confirmRemove();
    void removeComputer();
    // The routing editor over the page, after a first job the routing refused.
    void openRouting();
    [[nodiscard]] QDialog* routingSheet() const { return routing_; }
    // The feedback a tool's sign-in plays when it comes through.
    void setHaptics(Haptics* haptics);

    // "1.4.2" of "1.4.2+build.7".
    [[nodiscard]] static QString shownVersion(const QString& version);
    [[nodiscard]] static QString engineDisplayName(const QString& provider);

Q_SIGNALS:
    void stateChanged();

private:
    // The page's sections and controls, made once with every row they can show; showState() sets
    // them from the computer and the page's state.
    void setupContent();
    void showState();

    KnownMachine machine_;
    QPointer<MachinesModel> model_;
    std::optional<bool> hasOwnAI_;
    API api_;
    RoutingEditor routingEditor_;
    QPointer<QDialog> routing_;
    QPointer<Haptics> haptics_;
    QLForm* form_ = nullptr;
    std::optional<QString> problem_;
    bool removed_ = false;
    bool removing_ = false;
    bool sending_ = false;
    std::optional<QString> sent_;
    std::optional<QString> copiedCommand_;
    bool routingIssue_ = false;
    ConnectSheetParts::KeyboardPlace keyboard_;

    // 1. Facts: each row shows while the computer has that fact.
    QWidget* status_ = nullptr;
    QWidget* lastSeenRow_ = nullptr;
    QLText* lastSeen_ = nullptr;
    QWidget* platformRow_ = nullptr;
    QLText* platform_ = nullptr;
    QWidget* versionRow_ = nullptr;
    QLText* version_ = nullptr;
    QWidget* mainRow_ = nullptr;
    QWidget* defaultRow_ = nullptr;
    // 2. Work here first.
    QWidget* defaultSection_ = nullptr;
    std::unique_ptr<MachinePageButton> useDefault_;
    // 3 and 4. The AI tools by their id, and a sign-in block for each one not signed in (a sign-in being
    // followed, its page and one-time code, lives as long as its tool needs it).
    QWidget* enginesSection_ = nullptr;
    KeyedRows* engines_ = nullptr;
    QWidget* signInSection_ = nullptr;
    KeyedRows* signIns_ = nullptr;
    // 5. Keys. 6. Folders, by their path.
    QWidget* keysSection_ = nullptr;
    QLText* keys_ = nullptr;
    QWidget* foldersSection_ = nullptr;
    KeyedRows* folders_ = nullptr;
    // 7. First job.
    QWidget* jobSection_ = nullptr;
    std::unique_ptr<MachinePageButton> sendJob_;
    QLText* jobNote_ = nullptr;
    QLTextButton* changeRouting_ = nullptr;
    // 8. Remove.
    QWidget* removeSection_ = nullptr;
    QLTextButton* remove_ = nullptr;
};
