#pragma once

#include "Quorlith/Computers/ConnectSheetParts.h"
#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/MachineRecords.h"

#include <QDialog>
#include <QSet>
#include <optional>

class MachineWatch;
class QLForm;
class QLabel;
class QLTextButton;
class QLineEdit;

// Connects the owner's own Linux server: name it, get a one-time install command to paste over SSH,
// then the sheet watches the machine list until a computer of that name comes online.
//
//   naming:   [Name: My VPS]  [Make the install command]   footer: the description or the problem
//   waiting:  Install command  <command>  [Copy command] ;  ⌛ Waiting for your server
//   online:   ✓ <name> is online.
class ConnectServerSheet final : public QDialog {
    Q_OBJECT
public:
    explicit ConnectServerSheet(API api, QWidget* parent = nullptr, int pollMs = 3000);

    [[nodiscard]] const std::optional<QString>& command() const { return command_; }
    [[nodiscard]] const std::optional<QString>& problem() const { return problem_; }
    [[nodiscard]] bool busy() const { return busy_; }
    [[nodiscard]] bool online() const { return online_; }
    [[nodiscard]] bool copied() const { return copied_; }
    [[nodiscard]] QLineEdit* nameField() const { return name_; }
    [[nodiscard]] QLForm* form() const { return form_; }

    void makeCommand();
    void copyCommand();

    static constexpr double timeoutSeconds = 20;

Q_SIGNALS:
    void stateChanged();

private:
    void seen(const QList<WorldMachine>& machines);
    // The sheet's controls, made once; showState() sets them from the state.
    void setupContent();
    void showState();

    API api_;
    QLForm* form_ = nullptr;
    QLineEdit* name_;
    QLTextButton* make_ = nullptr;
    QWidget* naming_ = nullptr;
    QWidget* commandSection_ = nullptr;
    QLabel* commandText_ = nullptr;
    QLTextButton* copy_ = nullptr;
    QWidget* statusSection_ = nullptr;
    QWidget* status_ = nullptr;
    ConnectSheetParts::KeyboardPlace keyboard_;
    MachineWatch* watch_;
    QString commandName_;
    std::optional<QString> command_;
    bool busy_ = false;
    bool waiting_ = false;
    bool online_ = false;
    std::optional<QString> problem_;
    bool copied_ = false;
};
