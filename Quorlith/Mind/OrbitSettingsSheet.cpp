/*
 * Lays out a sheet of switches, pickers, sliders and buttons over a view state that it borrows by
 * reference, so the state has to outlive the sheet. A control's handler writes its value into the
 * state, or calls one of the state's methods, and then calls apply(). That reads the whole state
 * back into the controls and tells the host through the callback. Because refresh() sets the same
 * controls whose signals lead to apply(), it blocks their signals while it does so; otherwise each
 * refresh could start another round.
 */
#include "Quorlith/Mind/OrbitSettingsSheet.h"

#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLSheetCard.h"
#include "Quorlith/Design/QLSwitch.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Views/OrbitFullState.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QSlider>
#include <QVBoxLayout>
#include <array>

namespace {

// Sliders run in hundredths.
constexpr float forceSliderUnit = 100;

using Forces = OrbitSim::Forces;
// Runs parallel to `sliders`: entry i here is the force that slider i edits. Both the constructor
// and refresh() pair them by index alone, so a reorder or an added force has to be made in both
// arrays.
constexpr std::array<float Forces::*, 4> fields{&Forces::center, &Forces::repel, &Forces::link, &Forces::distance};
// Title, lowest and highest value, in the force's own units. Repel force, 0.2 to 3, becomes a
// slider that runs from 20 to 300.
constexpr std::array<OrbitSettingsSheet::Slider, 4> sliders{{{"Center force", 0, 3}, {"Repel force", 0.2f, 3}, {"Link force", 0, 2}, {"Link distance", 0.3f, 3}}};

QLButton* actionButton(const QString& title, SymbolName symbol, QWidget* parent) {
    auto* button = new QLButton(title, QLButtonStyle{QLButtonKind::tertiary, QLButtonSize::regular, false}, parent);
    button->setSymbol(symbol);
    return button;
}

}

OrbitSettingsSheet::OrbitSettingsSheet(OrbitFullState& state, std::function<void()> changed, QWidget* parent)
    : QDialog(parent), state_(state), changed_(std::move(changed)) {
    setObjectName(QStringLiteral("orbit.settingsSheet"));
    setWindowTitle(QStringLiteral("Orbit"));
    setWindowModality(Qt::WindowModal);
    resize(460, 640);
    QLSheetCard::dress(*this);

    auto* form = new QLForm(this);

    // The counts, and the way into what needs a look.
    counts_ = new QLText({}, QLFont::monospacedDigits(QLFont::body()), QLText::Tone::primary, 1, this);
    counts_->setObjectName(QStringLiteral("orbit.counts"));
    needs_ = new QLTextButton({}, QLTextButtonStyle{false, QLFont::body()}, this);
    needs_->setObjectName(QStringLiteral("orbit.needslook"));
    // The button is hidden by refresh() whenever the text for the count comes back empty, so it
    // can be clicked only while there is something to say.
    connect(needs_, &QAbstractButton::clicked, this, [this] {
        state_.lookAtNeeds();
        apply();
    });
    form->addSection(std::nullopt, {counts_, needs_});

    // Filters.
    skills_ = new QLSwitch(QStringLiteral("Skills"), this);
    skills_->setObjectName(QStringLiteral("orbit.skills"));
    connect(skills_, &QAbstractButton::toggled, this, [this](bool on) {
        state_.setShowSkills(on);
        apply();
    });
    plumbing_ = new QLSwitch(QStringLiteral("Apps and computers"), this);
    plumbing_->setObjectName(QStringLiteral("orbit.plumbing"));
    connect(plumbing_, &QAbstractButton::toggled, this, [this](bool on) {
        state_.showPlumbing = on;
        apply();
    });
    // "Everyone" is the empty id: no bot has one.
    QList<QLPicker::Choice> whose{{QStringLiteral("Everyone"), QString()}};
    // The bots are read once, when the sheet is built; refresh() moves the selection but does not
    // rebuild this list.
    for (const auto& bot : state_.botChoices()) whose.append({bot.name, bot.id});
    whose_ = new QLPicker(QStringLiteral("Whose"), whose, QString(), this);
    whose_->setObjectName(QStringLiteral("orbit.whose"));
    // The picker holds a plain string while the state holds an optional. An empty id is turned
    // into no value here, and refresh() turns no value back into the empty id, so the two
    // directions have to stay in step.
    connect(whose_, &QLPicker::selectionChanged, this, [this](const QVariant& value) {
        state_.whose = value.toString().isEmpty() ? std::nullopt : std::optional<QString>(value.toString());
        apply();
    });
    form->addSection(QStringLiteral("Filters"), {skills_, plumbing_, whose_});

    // Groups.
    group_ = new QLPicker(QStringLiteral("Group by"),
                          {{QStringLiteral("Links"), int(OrbitLayout::Group::topic)},
                           {QStringLiteral("Kind"), int(OrbitLayout::Group::kind)},
                           {QStringLiteral("Bot"), int(OrbitLayout::Group::bot)}},
                          int(state_.group), this);
    group_->setObjectName(QStringLiteral("orbit.group"));
    // The choices carry the enum's values as ints, so the cast back yields one of the three groups
    // offered above.
    connect(group_, &QLPicker::selectionChanged, this, [this](const QVariant& value) {
        state_.group = OrbitLayout::Group(value.toInt());
        apply();
    });
    form->addSection(QStringLiteral("Groups"), {group_});

    // Forces: each a title over a continuous slider, taking effect at once.
    QList<QWidget*> forceRows;
    for (std::size_t i = 0; i < sliders.size(); ++i) {
        auto* row = new QWidget(this);
        auto* column = new QVBoxLayout(row);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        column->addWidget(new QLText(QString::fromLatin1(sliders[i].title), QLFont::subheadline(), QLText::Tone::primary, 1, row));
        auto* slider = new QSlider(Qt::Horizontal, row);
        slider->setObjectName(QStringLiteral("orbit.force.%1").arg(i));
        slider->setAccessibleName(QString::fromLatin1(sliders[i].title));
        // The range is set before the signal is connected. A new slider stands at 0, so a range of
        // 20 to 300 moves it to 20 and emits valueChanged; with the handler already in place, that
        // would write 0.2 into the state and run apply() before the sheet is complete.
        slider->setRange(qRound(sliders[i].min * forceSliderUnit), qRound(sliders[i].max * forceSliderUnit));
        // `i` is captured by value because the handler runs long after the loop has ended. A
        // slider at 150 writes 1.5 into the force.
        connect(slider, &QSlider::valueChanged, this, [this, i](int value) {
            state_.forces.*fields[i] = float(value) / forceSliderUnit;
            apply();
        });
        column->addWidget(slider);
        // Appended in loop order, since refresh() looks the slider up by the same index as its
        // force.
        sliders_.append(slider);
        forceRows.append(row);
    }
    auto* reset = new QLTextButton(QStringLiteral("Reset forces"), QLTextButtonStyle{false, QLFont::body()}, this);
    reset->setObjectName(QStringLiteral("orbit.resetForces"));
    connect(reset, &QAbstractButton::clicked, this, [this] {
        state_.resetForces();
        apply();
    });
    forceRows.append(reset);
    form->addSection(QStringLiteral("Forces"), forceRows);

    // Actions.
    auto* fit = actionButton(QStringLiteral("Fit to screen"), "arrow.up.left.and.arrow.down.right", this);
    fit->setObjectName(QStringLiteral("orbit.fit"));
    connect(fit, &QAbstractButton::clicked, this, [this] {
        state_.fitToScreen();
        apply();
    });
    auto* replay = actionButton(QStringLiteral("Replay"), "play", this);
    replay->setObjectName(QStringLiteral("orbit.replayAction"));
    connect(replay, &QAbstractButton::clicked, this, [this] {
        state_.startReplay();
        apply();
    });
    auto* list = actionButton(QStringLiteral("List"), "list.bullet", this);
    list->setObjectName(QStringLiteral("orbit.list"));
    connect(list, &QAbstractButton::clicked, this, [this] {
        state_.showList();
        apply();
    });
    form->addSection(std::nullopt, {fit, replay, list});

    // The bar with its confirmation: "Done".
    auto* bar = new QHBoxLayout();
    bar->setContentsMargins(20, 12, 20, 4);
    auto* title = new QLText(QStringLiteral("Orbit"), QLFont::headline(), QLText::Tone::primary, 1, this);
    auto* done = new QLTextButton(QStringLiteral("Done"), QLTextButtonStyle{false, QLFont::body(QFont::DemiBold)}, this);
    done->setObjectName(QStringLiteral("orbit.settings.done"));
    // Done does not close the dialog itself: it clears the flag in the state and reports the
    // change, and the host acts on that flag.
    connect(done, &QAbstractButton::clicked, this, [this] {
        state_.settings = false;
        apply();
    });
    bar->addWidget(title, 1, Qt::AlignVCenter);
    bar->addWidget(done, 0, Qt::AlignVCenter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addWidget(form, 1);
    // Comes last because it touches every control made above. It also replaces the placeholder
    // values, such as the empty counts and the "Everyone" selection, with what the state holds.
    refresh();
}

void OrbitSettingsSheet::refresh() {
    counts_->setText(state_.countsText());
    const QString needs = OrbitFullState::needsText(state_.needsItems().size());
    needs_->setText(needs);
    needs_->setVisible(!needs.isEmpty());
    // Without the blockers, setting a control to a changed value would run its handler, which
    // writes to the state and calls apply(), which calls this method again. They last until the
    // method returns.
    const QSignalBlocker a(skills_), b(plumbing_), c(whose_), d(group_);
    skills_->setChecked(state_.showSkills());
    plumbing_->setChecked(state_.showPlumbing);
    whose_->setSelection(state_.whose.value_or(QString()));
    group_->setSelection(int(state_.group));
    for (std::size_t i = 0; i < sliders.size(); ++i) {
        const QSignalBlocker quiet(sliders_.at(qsizetype(i)));
        // The value is rounded to a whole hundredth, so a force of 1.234 shows as 123. With
        // signals let through, that would come back as 1.23 and change a force nobody had touched.
        sliders_.at(qsizetype(i))->setValue(qRound(state_.forces.*fields[i] * forceSliderUnit));
    }
}

// The controls are brought up to date before the host is told, so whatever the host does in the
// callback, it finds the sheet already matching the state. An empty callback is allowed.
void OrbitSettingsSheet::apply() {
    refresh();
    if (changed_) changed_();
}

#include "moc_OrbitSettingsSheet.cpp"
