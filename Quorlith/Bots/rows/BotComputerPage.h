#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/MachineRecords.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class BotPageStore;
class BotRowPageFrame;

// "My computer": "None" or one of the workspace's computers, the current one checked. The computers
// are fetched each time the page comes on screen (a placeholder row until they arrive, only "None"
// when the fetch fails). One change at a time; a click on the current choice does nothing.
class BotComputerPage final : public QWidget {
    Q_OBJECT
public:
    BotComputerPage(BotPageStore& store, API api, QWidget* parent = nullptr);

    void loadMachines();
    void chooseNone();
    void choose(const QString& machineName);
    [[nodiscard]] const std::optional<QList<WorldMachine>>& machines() const { return machines_; }
    // The name being saved; the empty text while "None" is.
    [[nodiscard]] const std::optional<QString>& busy() const { return busy_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    [[nodiscard]] std::optional<QString> current() const;
    void rebuild();
    void save(std::optional<QString> name);

    BotPageStore& store_;
    API api_;
    BotRowPageFrame* frame_;
    std::optional<QList<WorldMachine>> machines_;
    std::optional<QString> problem_;
    std::optional<QString> busy_;
    int loads_ = 0;
};
