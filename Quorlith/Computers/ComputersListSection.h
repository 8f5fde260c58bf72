#pragma once

#include "Quorlith/Computers/MachinesSection.h"
#include "Quorlith/Service/API.h"

#include <QPointer>
#include <QWidget>

class MachinesModel;
class Navigator;
class QLText;

// The workspace's computers as a section of another screen's list (the Computer screen's settings
// sheet): the "Computers" rows over a machines model of its own, read again each time the section
// comes on screen. A row opens the computer's settings; an ended install line offers a new one.
class ComputersListSection final : public QWidget {
    Q_OBJECT
public:
    ComputersListSection(API api, Navigator& window, QWidget* parent = nullptr);
    ~ComputersListSection() override;

    [[nodiscard]] MachinesModel& machines() const { return *machines_; }
    [[nodiscard]] MachinesSection::MachineRows* rows() const { return rows_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void openMachine(const QString& name);

    API api_;
    QPointer<Navigator> window_;
    MachinesModel* machines_;
    MachinesSection::MachineRows* rows_;
    QLText* footer_;
};
