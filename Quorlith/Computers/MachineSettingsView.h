#pragma once

#include "Quorlith/Stores/Computers/MachinesModel.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <functional>
#include <optional>

class SignInAgainButton;

class QLForm;
class QVBoxLayout;

// One computer's page: what the service knows of it, the AI tools on it (with a sign-in-again control
// under each that is not signed in), its keys and folders, and the actions: make it the default, send
// it a first job, remove it. A failed action says so where the owner acted, also on an offline
// computer; removal is disabled while it runs and once it is done.
class MachineSettingsView final : public QDialog {
    Q_OBJECT
public:
    // The routing editor "Change routing" opens (none: the models' area is not in this build).
    using RoutingEditor = std::function<QWidget*(QWidget* parent)>;

    MachineSettingsView(KnownMachine machine, MachinesModel& model, std::optional<bool> hasOwnAI, API api,
                        RoutingEditor routingEditor = {}, QWidget* parent = nullptr);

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

    // "1.4.2" of "1.4.2+build.7".
    [[nodiscard]] static QString shownVersion(const QString& version);
    [[nodiscard]] static QString engineDisplayName(const QString& provider);

Q_SIGNALS:
    void stateChanged();

private:
    enum class Where { none, defaultSection, firstJob, remove };
    void rebuild();

    KnownMachine machine_;
    QPointer<MachinesModel> model_;
    std::optional<bool> hasOwnAI_;
    API api_;
    RoutingEditor routingEditor_;
    QPointer<QDialog> routing_;
    QVBoxLayout* host_;
    QLForm* form_ = nullptr;
    std::optional<QString> problem_;
    Where problemAt_ = Where::none;
    bool removed_ = false;
    bool removing_ = false;
    bool sending_ = false;
    std::optional<QString> sent_;
    std::optional<QString> copiedCommand_;
    bool routingIssue_ = false;
    // The sign-in buttons by engine: a sign-in being followed (its page, its one-time code) lives across
    // the page's rebuilds, which come with every reload of the machines.
    QHash<QString, QPointer<SignInAgainButton>> signIns_;
};
