/*
 * Keeps a list of machine rows and a footer line in step with a MachinesModel that the section
 * creates for itself. Coming on screen starts a load; the model's changed signal leads to
 * refresh(), which writes rows and footer from the model again. A click on a row goes the other
 * way, through openMachine(), which looks the name up in the model and presents a settings sheet.
 */
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Computers/ComputersListSection.h"

#include "Quorlith/Computers/ConnectWindowsSheet.h"
#include "Quorlith/Computers/MachineSettingsView.h"
#include "Quorlith/Computers/MachinesSection.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLSheetCard.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Navigation/Navigator.h"
#include "Quorlith/Navigation/Route.h"
#include "Quorlith/Stores/Computers/MachinesModel.h"

#include <QVBoxLayout>

// The model is built from the member api_, because the parameter has already been moved from. That
// relies on api_ being declared before machines_ in the class.
ComputersListSection::ComputersListSection(API api, Navigator& window, QWidget* parent)
    : QWidget(parent), api_(std::move(api)), window_(&window), machines_(new MachinesModel(api_, this)) {
    setObjectName(QStringLiteral("computers.list"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(new QLSectionHeader(MachinesSection::header(), std::nullopt, {}, this));
    MachinesSection::Actions actions{[this](const QString& name) { openMachine(name); }, [this] {
                                         // The section is the sheet's parent, and the
                                         // delete-on-close attribute frees the sheet as soon as it
                                         // closes, so repeated presses don't pile up closed
                                         // sheets.
                                         auto* sheet = new ConnectWindowsSheet(api_, this);
                                         sheet->setAttribute(Qt::WA_DeleteOnClose);
                                         QLSheetCard::present(*sheet);
                                     }};
    rows_ = new MachinesSection::MachineRows(std::move(actions), this);
    column->addWidget(rows_);
    footer_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0, this);
    column->addWidget(footer_);
    // Connected before the first load, which waits for showEvent(), so the result of that load
    // can't be missed.
    connect(machines_, &MachinesModel::changed, this, &ComputersListSection::refresh);
    // The rows' colours are the appearance's: a live switch sets them again.
    new AppearanceWatch(this, [this] { refresh(); });
    refresh();
}

ComputersListSection::~ComputersListSection() = default;

void ComputersListSection::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each time on screen: the lists may have changed since.
    machines_->load();
}

void ComputersListSection::refresh() {
    // The rows follow the model in place: a reload each time the section shows keeps the row with
    // the keyboard.
    rows_->set(*machines_, std::nullopt);
    // Without a value the label is hidden and its text emptied, so neither the layout nor a screen
    // reader keeps an old sentence.
    const std::optional<QString> footer = MachinesSection::footer(*machines_);
    footer_->setVisible(footer.has_value());
    footer_->setText(footer.value_or(QString()));
    footer_->setAccessibleName(footer.value_or(QString()));
    // A refresh that failed says so in orange; where work goes is plain footer text.
    footer_->setColor(machines_->stale() ? std::optional<QColor>(Color::caution()) : std::nullopt);
}

// The name is looked up at the moment of the click. A machine that has left the model since the
// row was drawn gives no value, and the click does nothing.
void ComputersListSection::openMachine(const QString& name) {
    const std::optional<KnownMachine> machine = machines_->machine(name);
    if (!machine) return;
    // Holds its own guarded pointer to the window, so a call made after the window is gone yields
    // null instead of touching a dead object.
    auto routing = [window = window_](QWidget* parent) -> QWidget* {
        return window ? window->page(Route::of(Route::Kind::routing), parent) : nullptr;
    };
    auto* sheet = new MachineSettingsView(*machine, *machines_, std::nullopt, api_, routing, this);
    if (window_) sheet->setHaptics(&window_->kit().haptics());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    QLSheetCard::present(*sheet);
}

#include "moc_ComputersListSection.cpp"
