#include "Quorlith/Bots/rows/BotComputerPage.h"

#include "Quorlith/Bots/rows/BotChoiceRow.h"
#include "Quorlith/Bots/rows/BotRowPageFrame.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Stores/Bots/BotPageStore.h"
#include "Quorlith/Stores/Computers/HomeBaseLoader.h"

#include <QPointer>
#include <QVBoxLayout>

BotComputerPage::BotComputerPage(BotPageStore& store, API api, QWidget* parent)
    : QWidget(parent), store_(store), api_(std::move(api)) {
    setWindowTitle(QStringLiteral("My computer"));
    frame_ = new BotRowPageFrame(QStringLiteral("My computer"), QStringLiteral("Where I work when a job needs a computer."),
                                 std::nullopt, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame_);
    connect(&store_, &BotPageStore::changed, this, &BotComputerPage::rebuild);
    rebuild();
}

std::optional<QString> BotComputerPage::current() const {
    const auto& page = store_.page();
    if (!page || !page->computer) return std::nullopt;
    return page->computer->name;
}

void BotComputerPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    loadMachines();
}

void BotComputerPage::loadMachines() {
    [](QPointer<BotComputerPage> self, API api, int load) -> QCoro::Task<> {
        std::optional<QList<WorldMachine>> machines;
        try {
            machines = co_await HomeBaseLoader::fetchWorldMachines(api);
        } catch (...) {
        }
        if (!self || load != self->loads_) co_return;
        self->machines_ = machines.value_or(QList<WorldMachine>());
        self->rebuild();
    }(this, api_, ++loads_);
}

void BotComputerPage::rebuild() {
    QVBoxLayout* list = frame_->freshRows();
    const auto now = current();
    auto* none = new BotChoiceRow(QStringLiteral("None"), QStringLiteral("I work without a computer."), [this] { chooseNone(); });
    none->setObjectName(QStringLiteral("botcomputer.none"));
    none->setPicked(!now);
    none->setBusy(busy_ == QString());
    list->addWidget(none);
    if (!machines_) {
        list->addWidget(new QLRowDivider(0));
        // A stand-in of a computer row's shape while the computers are on their way.
        auto* placeholder = new QLRow(QStringLiteral("Office Mac"), QStringLiteral("On"), 2, QFont::Normal, nullptr, nullptr);
        placeholder->setObjectName(QStringLiteral("botcomputer.placeholder"));
        placeholder->setEnabled(false);
        placeholder->setAccessibleName(QString());
        list->addWidget(placeholder);
    } else {
        for (const WorldMachine& machine : *machines_) {
            list->addWidget(new QLRowDivider(0));
            auto* row = new BotChoiceRow(machine.name, machine.online ? QStringLiteral("On") : QStringLiteral("Off"),
                                         [this, name = machine.name] { choose(name); });
            row->setPicked(now == machine.name);
            row->setBusy(busy_ == machine.name);
            list->addWidget(row);
        }
    }
    frame_->setProblem(problem_);
}

void BotComputerPage::chooseNone() {
    if (!current() || busy_) return;
    save(std::nullopt);
}

void BotComputerPage::choose(const QString& machineName) {
    if (current() == machineName || busy_) return;
    save(machineName);
}

void BotComputerPage::save(std::optional<QString> name) {
    busy_ = name.value_or(QString());
    rebuild();
    [](QPointer<BotComputerPage> self, QPointer<BotPageStore> store, std::optional<QString> name) -> QCoro::Task<> {
        std::optional<QString> words = BotPageStore::saveFailed;
        try {
            QList<BotChange> changes{BotChange::computer(name)};
            if (store) words = co_await store->save(std::move(changes));
        } catch (...) {
        }
        if (!self) co_return;
        self->problem_ = std::move(words);
        self->busy_.reset();
        self->rebuild();
    }(this, &store_, std::move(name));
}
