#include "Quorlith/Computers/MachinesSection.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

QColor statusColor(const MachineStatus& status) {
    switch (status.kind) {
    case MachineStatus::Kind::working: return Color::ink();
    case MachineStatus::Kind::online: return Color::positive();
    case MachineStatus::Kind::onlineWithoutAI: return Color::caution();
    default: return Color::inkSecondary();
    }
}

SymbolName symbolOf(const QString& name) { return SymbolName::find(name).value_or(SymbolName("desktopcomputer")); }

}

QString MachinesSection::header() { return QStringLiteral("Computers"); }

QWidget* MachinesSection::rowLabel(const KnownMachine& machine, const MachineStatus& status, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* icon = new QLGlyph(symbolOf(machine.symbol()), 20, false, row);
    icon->setObjectName(QStringLiteral("machine.icon"));
    icon->setFixedWidth(30);
    icon->setColor(status.bright() ? Color::ink() : Color::inkSecondary());
    layout->addWidget(icon);

    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* first = new QHBoxLayout;
    first->setSpacing(6);
    auto* name = new QLText(machine.name, QLFont::body(), QLText::Tone::primary, 1, row);
    name->setObjectName(QStringLiteral("machine.name"));
    first->addWidget(name);
    if (machine.isDefault) {
        auto* mark = new QLText(QStringLiteral("Default"), QLFont::caption2(QFont::DemiBold), QLText::Tone::secondary, 1, row);
        mark->setObjectName(QStringLiteral("machine.default"));
        first->addWidget(mark);
    }
    first->addStretch();
    column->addLayout(first);

    auto* line = new QHBoxLayout;
    line->setSpacing(4);
    const QColor color = statusColor(status);
    auto* symbol = new QLGlyph(symbolOf(status.symbol()), 10, false, row);
    symbol->setColor(color);
    line->addWidget(symbol);
    auto* words = new QLText(status.words(), QLFont::caption(), QLText::Tone::secondary, 2, row);
    words->setObjectName(QStringLiteral("machine.status"));
    words->setColor(color);
    line->addWidget(words, 1);
    column->addLayout(line);
    layout->addLayout(column, 1);
    return row;
}

QList<QWidget*> MachinesSection::rows(const MachinesModel& model, std::optional<bool> hasOwnAI, const Actions& actions) {
    QList<QWidget*> out;
    if (!model.loaded()) {
        // Placeholder rows: the shape of a row, faded, taking no clicks.
        for (int i = 0; i < 3; ++i) {
            QWidget* label = rowLabel(KnownMachine{QStringLiteral("A computer name"), {}, {}, {}, {}, {}, false, false},
                                      MachineStatus{MachineStatus::Kind::online, std::nullopt});
            label->setObjectName(QStringLiteral("machine.placeholder"));
            label->setEnabled(false);
            auto* fade = new QGraphicsOpacityEffect(label);
            fade->setOpacity(0.3);
            label->setGraphicsEffect(fade);
            out.append(label);
        }
    } else if (model.machines().isEmpty()) {
        auto* empty = new QLText(emptyText, QLFont::body(), QLText::Tone::secondary, 0);
        empty->setObjectName(QStringLiteral("machines.empty"));
        out.append(empty);
    }
    for (const KnownMachine& machine : model.machines()) {
        const MachineStatus status = machine.status(hasOwnAI);
        auto* button = new QLRowButton(rowLabel(machine, status));
        // The whole row takes the click, not only its words.
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        button->setObjectName(QStringLiteral("machine.row"));
        button->setAccessibleName(machine.name + QStringLiteral(", ") + status.words());
        const QString name = machine.name;
        QObject::connect(button, &QAbstractButton::clicked, button, [open = actions.open, name] {
            if (open) open(name);
        });
        out.append(button);
        if (status.kind == MachineStatus::Kind::installExpired) {
            auto* again = new QLTextButton(QStringLiteral("Get a new line"), QLTextButtonStyle{false, QLFont::footnote()});
            again->setObjectName(QStringLiteral("machine.newLine"));
            QObject::connect(again, &QAbstractButton::clicked, again, [newLine = actions.newWindowsLine] {
                if (newLine) newLine();
            });
            out.append(again);
        }
    }
    return out;
}

std::optional<QString> MachinesSection::footer(const MachinesModel& model) { return footer(model.machines(), model.stale()); }

std::optional<QString> MachinesSection::footer(const QList<KnownMachine>& machines, bool stale) {
    if (stale) return staleText;
    const auto found = std::find_if(machines.begin(), machines.end(), [](const KnownMachine& m) { return m.isDefault; });
    if (found == machines.end()) return std::nullopt;
    QStringList others;
    for (const KnownMachine& machine : machines)
        if (!machine.isDefault && machine.isOnline()) others.append(machine.name);
    if (others.isEmpty()) return QStringLiteral("Work goes to ") + found->name + QStringLiteral(".");
    return QStringLiteral("Work goes to ") + found->name + QStringLiteral(". When it is offline, it goes to ") +
           others.join(QStringLiteral(" or ")) + QStringLiteral(" instead.");
}
