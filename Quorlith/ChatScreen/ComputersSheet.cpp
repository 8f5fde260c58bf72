/*
 * Shows the workspace's computers in a window-modal dialog and lets the user pick one for the chat
 * or switch its work on and off. The setters store what the model store hands over and call
 * refresh(), which updates the rows by computer name. Neither user action changes the shown state
 * directly: a pick goes out as a signal and its mark moves when the selected name is set, while
 * the switch sends a request, asks for a reload and changes when the new list arrives. The save
 * can outlast the dialog, so it works on its own copies.
 */
#include "Quorlith/ChatScreen/ComputersSheet.h"

#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLSwitch.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/ScrollColumn.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Wire/ServerText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The computer's symbol with its status dot at the bottom-right corner:
//
//   +--------+
//   | symbol |     24 x 24, the dot 8 x 8 ringed 1.5 in the background colour,
//   |       (o)    moved 3 right and 3 down from the corner
//   +--------+
class MachineGlyph final : public QWidget {
public:
    MachineGlyph(SymbolName name, bool online, QWidget* parent) : QWidget(parent), name_(name), online_(online) {
        // The dot spans 19 to 27 and its 1.5 pen reaches 0.75 further, to 27.75, so it fits within
        // 28; a 24 x 24 widget would cut it off.
        setFixedSize(28, 28);
        // Lets clicks through to the row button around it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void set(SymbolName name, bool online) {
        if (name_ == name && online_ == online) return;
        name_ = name;
        online_ = online;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLGlyph::paint(painter, QRectF(0, 0, 24, 24), name_, false, adaptiveLabel());
        // At the symbol's bottom-right corner, then 3 right and 3 down (inside the 28 x 28 widget).
        const QRectF dot(24 - 8 + 3, 24 - 8 + 3, 8, 8);
        painter.setPen(QPen(adaptiveBackground(), 1.5));
        painter.setBrush(online_ ? Color::positive() : Color::neutral());
        painter.drawEllipse(dot);
    }

private:
    SymbolName name_;
    bool online_;
};

}

// One computer: its glyph, name and status as a button that picks it, the mark of the chat's computer,
// and the "Can take work" switch where the computer reports one. Made once per computer name and set
// from its record and the chat's choice on every change.
class ComputersSheet::MachineRow final : public QWidget {
public:
    // Builds the widgets only. The status text, the mark and the switch's state wait for set(),
    // which must follow at once. The name is written here and not again, since rows are keyed by
    // it and another name means another row.
    MachineRow(ComputersSheet& sheet, const WorldMachine& machine) : sheet_(sheet), machine_(machine) {
        setObjectName(QStringLiteral("computers.row.") + machine.name);
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(0, 6, 0, 6);
        line->setSpacing(12);
        auto* label = new QWidget;
        auto* labelLine = new QHBoxLayout(label);
        labelLine->setContentsMargins(0, 0, 0, 0);
        labelLine->setSpacing(12);
        glyph_ = new MachineGlyph(machineSymbol(machine.platform, machine.name), machine.online, label);
        labelLine->addWidget(glyph_);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        name_ = new QLText(machine.name, QLFont::body(), QLText::Tone::primary, 1, label);
        name_->setObjectName(QStringLiteral("computers.name"));
        status_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 1, label);
        status_->setObjectName(QStringLiteral("computers.status"));
        texts->addWidget(name_);
        texts->addWidget(status_);
        labelLine->addLayout(texts, 1);
        labelLine->addSpacing(8);
        check_ = new QLGlyph("checkmark", 15, false, label);
        check_->setObjectName(QStringLiteral("computers.check"));
        check_->setAccessibleName(QStringLiteral("This chat uses it"));
        labelLine->addWidget(check_);
        auto* button = new QLRowButton(label, this);
        button->setObjectName(QStringLiteral("computers.pick"));
        button->setAccessibleName(machine.name);
        // Reads the name from machine_, the record last set. The count goes up on a click on the
        // computer already in use as well.
        connect(button, &QAbstractButton::clicked, this, [this] {
            // The store notices only a different name; nothing is sent until the next message.
            Q_EMIT sheet_.machinePicked(machine_.name);
            ++sheet_.picked_;
            sheet_.kit_.haptics().selection();
        });
        line->addWidget(button, 1);
        toggle_ = new QLSwitch(this);
        toggle_->setObjectName(QStringLiteral("computers.canTakeWork"));
        toggle_->setTint(Color::positive());
        toggle_->setAccessibleName(QStringLiteral("Can take work"));
        toggle_->setToolTip(QStringLiteral("Can take work"));
        // clicked comes with the state after the click and is not emitted by setChecked(), so
        // putting the old value back does not start another save. Say the stored value is true: a
        // click gives wanted = false, the switch returns to true, false is sent, and the reloaded
        // list then turns it off.
        connect(toggle_, &QAbstractButton::clicked, this, [this](bool wanted) {
            // The switch keeps the stored value until the machine list says otherwise.
            toggle_->setChecked(machine_.enabled.value_or(false));
            // This is the sheet's two-argument coroutine, which hides QWidget::setEnabled(bool).
            // The returned task is dropped; a QCoro task starts at once and goes on without its
            // handle.
            sheet_.setEnabled(machine_.name, wanted);
        });
        line->addWidget(toggle_);
    }

    // Used for new and kept rows alike. The status is worked out against the time of this call, so
    // "seen" texts are as old as the last refresh.
    void set(const WorldMachine& machine, bool ours) {
        machine_ = machine;
        glyph_->set(machineSymbol(machine.platform, machine.name), machine.online);
        status_->setText(statusLine(machine));
        markOurs(ours);
        // A computer that reports no value has no switch at all, which differs from one that
        // reports false.
        toggle_->setVisible(machine.enabled.has_value());
        toggle_->setChecked(machine.enabled.value_or(false));
    }

private:
    // The chat's computer changing moves on the choice's spring: its check comes in as the old one's
    // goes, and the name's weight cross-fades.
    void markOurs(bool ours) {
        const QFont::Weight weight = ours ? QFont::DemiBold : QFont::Normal;
        // An empty ours_ equals neither true nor false, so the first call always gets past this,
        // also for a row that is not the chat's. Later calls with the same value stop here and
        // start no animation.
        if (ours_ == ours) return;
        const bool first = !ours_.has_value();
        ours_ = ours;
        const LowPower* power = &sheet_.kit_.lowPower();
        const QLMotion::Animation choice = QLMotion::spring(0.2, 0.85);
        // A row just made takes its state at once; animating it would make the mark move each time
        // the sheet is filled.
        if (first) {
            name_->setTextFont(QLFont::body(weight));
            check_->setVisible(ours);
            return;
        }
        QLTransition::swap(name_, [this, weight] { name_->setTextFont(QLFont::body(weight)); }, choice, power);
        if (ours) {
            check_->setVisible(true);
            QLTransition::arrive(check_, {0.6, Qt::AlignCenter, {}, std::nullopt}, choice, power);
        } else {
            QLTransition::leave(check_, {0.6, Qt::AlignCenter, {}, std::nullopt}, choice, power,
                                [this, check = QPointer<QLGlyph>(check_)] {
                                    // The row may have become the chat's again while its mark was
                                    // leaving, and hiding it then would lose a mark that should
                                    // show. The pointer is tested first, so ours_ is read only
                                    // while the mark exists.
                                    if (check && ours_ == false) check->hide();
                                });
        }
    }

    ComputersSheet& sheet_;
    // Empty until the first set(), which is how markOurs() tells the first state from a change.
    std::optional<bool> ours_;
    WorldMachine machine_;
    MachineGlyph* glyph_;
    QLText* name_;
    QLText* status_;
    QLGlyph* check_;
    QLSwitch* toggle_;
};

ComputersSheet::ComputersSheet(UiKit& kit, API api, std::function<void()> reloadMachines, QWidget* parent)
    : QDialog(parent), kit_(kit), api_(std::move(api)), reloadMachines_(std::move(reloadMachines)) {
    setObjectName(QStringLiteral("computers.sheet"));
    setWindowModality(Qt::WindowModal);
    resize(420, 460);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 16);
    auto* bar = new QHBoxLayout;
    auto* done = new QLIconButton("xmark", QStringLiteral("Done"), QLIconSize::regular, false, QLButtonPhase::idle(), std::nullopt,
                                  [this] { close(); }, this);
    done->setObjectName(QStringLiteral("computers.done"));
    bar->addWidget(done);
    titleLine_ = new QLabel(this);
    titleLine_->setObjectName(QStringLiteral("computers.title"));
    titleLine_->setFont(QLFont::headline());
    titleLine_->setAlignment(Qt::AlignCenter);
    bar->addWidget(titleLine_, 1);
    // As wide as the close button on the other side, so the title stays centred in the sheet.
    bar->addSpacing(QLIconButton::side);
    column->addLayout(bar);

    // Its rows are the stops; the area only scrolls.
    const ScrollColumn scrolled = makeScrollColumn(this, {.spacing = 0});
    column->addWidget(scrolled.area, 1);
    QVBoxLayout* rows = scrolled.column;
    none_ = new QLText(noneConnected, QLFont::body(), QLText::Tone::secondary, 2, this);
    none_->setObjectName(QStringLiteral("computers.none"));
    rows->addWidget(none_);
    machineRows_ = new KeyedRows(KeyedRows::Look{}, this);
    rows->addWidget(machineRows_);
    problemLine_ = new QLabel(this);
    problemLine_->setObjectName(QStringLiteral("computers.problem"));
    problemLine_->setFont(QLFont::footnote());
    QPalette palette = problemLine_->palette();
    palette.setColor(QPalette::WindowText, Color::negative());
    problemLine_->setPalette(palette);
    problemLine_->setWordWrap(true);
    rows->addWidget(problemLine_);
    // The plus is part of the button: a click on it connects a computer as the words do.
    auto* connect = new QLTextButton(QStringLiteral("Connect a computer"), {false, QLFont::subheadline(QFont::DemiBold)}, this);
    connect->setObjectName(QStringLiteral("computers.connect"));
    connect->setSymbol(SymbolName("plus"));
    QObject::connect(connect, &QAbstractButton::clicked, this, [this] {
        // Closed before the signal goes out, so a receiver opens the computer page without this
        // modal sheet in front.
        close();
        Q_EMIT openComputer();
    });
    rows->addWidget(connect, 0, Qt::AlignLeft);
    rows->addStretch(1);
    // Must come last: refresh() writes to the title, the empty line, the rows and the problem line
    // made above.
    refresh();
}

ComputersSheet::~ComputersSheet() = default;

void ComputersSheet::setMachines(QList<WorldMachine> machines) {
    // A reloaded list equal to the old one causes no refresh. The click handler therefore puts the
    // switch back itself and does not wait for this.
    if (machines_ == machines) return;
    machines_ = std::move(machines);
    refresh();
}

void ComputersSheet::setSelectedMachine(std::optional<QString> name) {
    if (selected_ == name) return;
    selected_ = std::move(name);
    refresh();
}

void ComputersSheet::setDefaultMachine(std::optional<QString> name) {
    if (default_ == name) return;
    default_ = std::move(name);
    refresh();
}

std::optional<QString> ComputersSheet::chatMachine() const { return selected_ ? selected_ : default_; }

// The parameters are taken by value because the coroutine keeps them across the wait, when a
// caller's string may be gone. For the same reason the api and the reload function are copied
// first, and after the wait the sheet is reached only through the guarded pointer.
QCoro::Task<> ComputersSheet::setEnabled(QString name, bool enabled) {
    QPointer<ComputersSheet> self(this);
    API api = api_;
    // The reload belongs to the store: it runs after a save even when the sheet has closed meanwhile.
    const std::function<void()> reload = reloadMachines_;
    QJsonObject body;
    body.insert(QStringLiteral("enabled"), enabled);
    const QString path = switchPath(name);
    try {
        co_await api.request<JSONValue>(QStringLiteral("PUT"), path, QJsonValue(body), 20);
    } catch (...) {
        // Any failure: a refusal, no connection, a time-out or an answer that cannot be read.
        if (self) self->setProblem(saveFailed);
        // No reload after a failure: the switch already shows the stored value, and the problem
        // line says why it did not change.
        co_return;
    }
    // The switch shows the stored value only once the list is loaded again.
    if (reload) reload();
    // Clears the message of an earlier failed save. All saves share one problem line, so with
    // several running the last to finish decides what it shows.
    if (self) self->setProblem(std::nullopt);
}

// One computer gives "Computers", two give "Computers (2)".
QString ComputersSheet::title(qsizetype count) {
    return count < 2 ? QStringLiteral("Computers") : QStringLiteral("Computers (%1)").arg(count);
}

// The order is the rule: a computer that is paused, busy and online reads "Paused". A missing
// enabled or busy value equals neither true nor false here, so it falls through to the online
// check.
QString ComputersSheet::statusLine(const WorldMachine& machine, const QDateTime& now) {
    if (machine.enabled == false) return QStringLiteral("Paused");
    if (machine.busy == true) return QStringLiteral("Working");
    if (machine.online) return QStringLiteral("On");
    if (!machine.lastSeenAt) return QStringLiteral("Off");
    return QStringLiteral("Off, seen ") + relativeDateText(machine.lastSeenAt, now);
}

SymbolName ComputersSheet::machineSymbol(const std::optional<QString>& platform, const std::optional<QString>& name) {
    QString text = platform.value_or(QString()).toLower();
    if (text.isEmpty() || text == QLatin1String("unknown")) text = name.value_or(QString()).toLower();
    // Has to come before the "win" test, since "darwin" ends in those letters and would become a
    // "pc".
    if (text.contains(QLatin1String("darwin")) || text.contains(QLatin1String("mac"))) return "laptopcomputer";
    // Before "server": a name such as erwin-server holds "win".
    if (text.contains(QLatin1String("win"))) return "pc";
    for (const char* word : {"linux", "vps", "server", "ubuntu"})
        if (text.contains(QLatin1String(word))) return "server.rack";
    return "desktopcomputer";
}

// The name is encoded as one path segment, as a slash in it would otherwise add a level to the
// path.
QString ComputersSheet::switchPath(const QString& name) {
    return QStringLiteral("/api/world/machines/") + API::encodePathSegment(name);
}

// No value clears the line and hides it.
void ComputersSheet::setProblem(std::optional<QString> problem) {
    if (problem_ == problem) return;
    problem_ = std::move(problem);
    refresh();
}

void ComputersSheet::refresh() {
    setWindowTitle(title(machines_.size()));
    titleLine_->setText(title(machines_.size()));
    none_->setVisible(machines_.isEmpty());
    // Worked out once for all rows. The callbacks hold it by reference, so they may run only
    // within the setItems() call. When it is empty it equals no name and no row is marked.
    const std::optional<QString> ours = chatMachine();
    machineRows_->setItems<MachineRow>(
        machines_, [](const WorldMachine& machine) { return machine.name; },
        [this, &ours](const WorldMachine& machine) {
            auto* row = new MachineRow(*this, machine);
            // Set before the row is handed over, so its first state is in place without an
            // animation; kept rows go through the last callback, where a change of mark does
            // animate.
            row->set(machine, ours == machine.name);
            return row;
        },
        [&ours](MachineRow* row, const WorldMachine& machine) { row->set(machine, ours == machine.name); });
    problemLine_->setText(problem_.value_or(QString()));
    problemLine_->setVisible(problem_.has_value());
}

#include "moc_ComputersSheet.cpp"
