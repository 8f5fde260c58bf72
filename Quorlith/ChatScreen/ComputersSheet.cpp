#include "Quorlith/ChatScreen/ComputersSheet.h"

#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLSwitch.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/ScrollColumn.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Wire/ServerText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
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
        setFixedSize(28, 28);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLGlyph::paint(painter, QRectF(0, 0, 24, 24), name_, false, adaptiveLabel());
        const QRectF dot(24 - 8 + 3 - 4, 24 - 8 + 3 - 4, 8, 8);
        painter.setPen(QPen(adaptiveBackground(), 1.5));
        painter.setBrush(online_ ? Color::positive() : Color::neutral());
        painter.drawEllipse(dot);
    }

private:
    SymbolName name_;
    bool online_;
};

}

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
    bar->addSpacing(QLIconButton::side);
    column->addLayout(bar);

    // Its rows are the stops; the area only scrolls.
    const ScrollColumn scrolled = makeScrollColumn(this, {.spacing = 0});
    rows_ = scrolled.column;
    column->addWidget(scrolled.area, 1);
    rebuild();
}

ComputersSheet::~ComputersSheet() = default;

void ComputersSheet::setMachines(QList<WorldMachine> machines) {
    if (machines_ == machines) return;
    machines_ = std::move(machines);
    rebuild();
}

void ComputersSheet::setSelectedMachine(std::optional<QString> name) {
    if (selected_ == name) return;
    selected_ = std::move(name);
    rebuild();
}

void ComputersSheet::setDefaultMachine(std::optional<QString> name) {
    if (default_ == name) return;
    default_ = std::move(name);
    rebuild();
}

std::optional<QString> ComputersSheet::chatMachine() const { return selected_ ? selected_ : default_; }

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
        co_return;
    }
    // The switch shows the stored value only once the list is loaded again.
    if (reload) reload();
    if (self) self->setProblem(std::nullopt);
}

QString ComputersSheet::title(qsizetype count) {
    return count < 2 ? QStringLiteral("Computers") : QStringLiteral("Computers (%1)").arg(count);
}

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
    if (text.contains(QLatin1String("darwin")) || text.contains(QLatin1String("mac"))) return "laptopcomputer";
    // Before "server": a name such as erwin-server holds "win".
    if (text.contains(QLatin1String("win"))) return "pc";
    for (const char* word : {"linux", "vps", "server", "ubuntu"})
        if (text.contains(QLatin1String(word))) return "server.rack";
    return "desktopcomputer";
}

QString ComputersSheet::switchPath(const QString& name) {
    return QStringLiteral("/api/world/machines/") + API::encodePathSegment(name);
}

void ComputersSheet::setProblem(std::optional<QString> problem) {
    if (problem_ == problem) return;
    problem_ = std::move(problem);
    rebuild();
}

void ComputersSheet::rebuild() {
    setWindowTitle(title(machines_.size()));
    titleLine_->setText(title(machines_.size()));
    while (QLayoutItem* item = rows_->takeAt(0)) {
        if (QWidget* widget = item->widget()) widget->deleteLater();
        delete item;
    }
    problemLine_ = nullptr;
    if (machines_.isEmpty()) {
        auto* none = new QLText(noneConnected, QLFont::body(), QLText::Tone::secondary, 2);
        none->setObjectName(QStringLiteral("computers.none"));
        rows_->addWidget(none);
    }
    for (const WorldMachine& machine : std::as_const(machines_)) rows_->addWidget(makeRow(machine));
    if (problem_) {
        problemLine_ = new QLabel(*problem_);
        problemLine_->setObjectName(QStringLiteral("computers.problem"));
        problemLine_->setFont(QLFont::footnote());
        QPalette palette = problemLine_->palette();
        palette.setColor(QPalette::WindowText, Color::negative());
        problemLine_->setPalette(palette);
        problemLine_->setWordWrap(true);
        rows_->addWidget(problemLine_);
    }
    auto* connectRow = new QWidget;
    auto* connectLine = new QHBoxLayout(connectRow);
    connectLine->setContentsMargins(0, 0, 0, 0);
    connectLine->setSpacing(6);
    connectLine->addWidget(new QLGlyph("plus", 13, false, connectRow));
    auto* connect = new QLTextButton(QStringLiteral("Connect a computer"), {false, QLFont::subheadline(QFont::DemiBold)}, connectRow);
    connect->setObjectName(QStringLiteral("computers.connect"));
    QObject::connect(connect, &QAbstractButton::clicked, this, [this] {
        close();
        Q_EMIT openComputer();
    });
    connectLine->addWidget(connect);
    rows_->addWidget(connectRow, 0, Qt::AlignLeft);
    rows_->addStretch(1);
}

QWidget* ComputersSheet::makeRow(const WorldMachine& machine) {
    const bool ours = chatMachine() == machine.name;
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("computers.row.") + machine.name);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 6, 0, 6);
    line->setSpacing(12);

    auto* label = new QWidget;
    auto* labelLine = new QHBoxLayout(label);
    labelLine->setContentsMargins(0, 0, 0, 0);
    labelLine->setSpacing(12);
    labelLine->addWidget(new MachineGlyph(machineSymbol(machine.platform, machine.name), machine.online, label));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new QLText(machine.name, QLFont::body(ours ? QFont::DemiBold : QFont::Normal), QLText::Tone::primary, 1, label);
    name->setObjectName(QStringLiteral("computers.name"));
    auto* status = new QLText(statusLine(machine), QLFont::footnote(), QLText::Tone::secondary, 1, label);
    status->setObjectName(QStringLiteral("computers.status"));
    texts->addWidget(name);
    texts->addWidget(status);
    labelLine->addLayout(texts, 1);
    labelLine->addSpacing(8);
    if (ours) {
        auto* check = new QLGlyph("checkmark", 15, false, label);
        check->setObjectName(QStringLiteral("computers.check"));
        check->setAccessibleName(QStringLiteral("This chat uses it"));
        labelLine->addWidget(check);
    }
    auto* button = new QLRowButton(label, row);
    button->setObjectName(QStringLiteral("computers.pick"));
    button->setAccessibleName(machine.name);
    const QString picked = machine.name;
    connect(button, &QAbstractButton::clicked, this, [this, picked] {
        // The store notices only a different name; nothing is sent until the next message.
        Q_EMIT machinePicked(picked);
        ++picked_;
        kit_.haptics().selection();
    });
    line->addWidget(button, 1);

    if (machine.enabled) {
        auto* toggle = new QLSwitch(row);
        toggle->setObjectName(QStringLiteral("computers.canTakeWork"));
        toggle->setTint(Color::positive());
        toggle->setAccessibleName(QStringLiteral("Can take work"));
        toggle->setToolTip(QStringLiteral("Can take work"));
        const bool stored = *machine.enabled;
        toggle->setChecked(stored);
        connect(toggle, &QAbstractButton::clicked, this, [this, toggle, picked, stored](bool wanted) {
            // The switch keeps the stored value until the machine list says otherwise.
            toggle->setChecked(stored);
            setEnabled(picked, wanted);
        });
        line->addWidget(toggle);
    }
    return row;
}

#include "moc_ComputersSheet.cpp"
