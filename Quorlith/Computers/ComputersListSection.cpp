#include "Quorlith/Computers/ComputersListSection.h"

#include "Quorlith/Computers/ConnectWindowsSheet.h"
#include "Quorlith/Computers/MachineSettingsView.h"
#include "Quorlith/Computers/MachinesSection.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Navigation/Navigator.h"
#include "Quorlith/Navigation/Route.h"
#include "Quorlith/Stores/Computers/MachinesModel.h"

#include <QVBoxLayout>

ComputersListSection::ComputersListSection(API api, Navigator& window, QWidget* parent)
    : QWidget(parent), api_(std::move(api)), window_(&window), machines_(new MachinesModel(api_, this)) {
    setObjectName(QStringLiteral("computers.list"));
    rows_ = new QVBoxLayout(this);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(4);
    connect(machines_, &MachinesModel::changed, this, &ComputersListSection::rebuild);
    rebuild();
}

ComputersListSection::~ComputersListSection() = default;

void ComputersListSection::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each time on screen: the lists may have changed since.
    machines_->load();
}

void ComputersListSection::rebuild() {
    while (QLayoutItem* item = rows_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    MachinesSection::Actions actions{[this](const QString& name) { openMachine(name); }, [this] {
                                         auto* sheet = new ConnectWindowsSheet(api_, this);
                                         sheet->setAttribute(Qt::WA_DeleteOnClose);
                                         sheet->open();
                                     }};
    rows_->addWidget(new QLSectionHeader(MachinesSection::header(), std::nullopt, {}, this));
    for (QWidget* row : MachinesSection::rows(*machines_, std::nullopt, actions)) {
        row->setParent(this);
        rows_->addWidget(row);
    }
    if (const std::optional<QString> footer = MachinesSection::footer(*machines_)) {
        auto* words = new QLText(*footer, QLFont::footnote(), QLText::Tone::secondary, 0, this);
        words->setAccessibleName(*footer);
        rows_->addWidget(words);
    }
}

void ComputersListSection::openMachine(const QString& name) {
    const std::optional<KnownMachine> machine = machines_->machine(name);
    if (!machine) return;
    auto routing = [window = window_](QWidget* parent) -> QWidget* {
        return window ? window->page(Route::of(Route::Kind::routing), parent) : nullptr;
    };
    auto* sheet = new MachineSettingsView(*machine, *machines_, std::nullopt, api_, routing, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

#include "moc_ComputersListSection.cpp"
