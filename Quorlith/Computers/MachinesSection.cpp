/*
 * Turns a machines model into the rows and footer of a form section. Each computer gets a
 * clickable row around a MachineLabel, and while the model has not loaded, placeholders draw
 * shapes measured from that same label. The rows come in two ways: rows() builds fresh widgets on
 * each call, while MachineRows::set() describes the wanted rows as keyed lines and lets KeyedRows
 * keep, create or update the widgets. Both follow the same order, so a change to one belongs in
 * the other too. The footer is worked out apart from the rows, from the computers and the stale
 * flag.
 */
#include "Quorlith/Computers/MachinesSection.h"

#include "Quorlith/Computers/DeskBadge.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

QColor MachinesSection::statusColor(const MachineStatus& status) {
    switch (status.kind) {
    case MachineStatus::Kind::working: return Color::ink();
    case MachineStatus::Kind::online: return Color::positive();
    case MachineStatus::Kind::onlineWithoutAI: return Color::caution();
    // Kinds without a case land here, installExpired among them. A kind added to the enum later
    // does so too, and the default keeps the compiler from warning about it.
    default: return Color::inkSecondary();
    }
}

namespace {

// A name that is not a known symbol falls back to the desktop computer, so a label has a symbol to
// draw whatever the model names. The status symbol goes through here too.
SymbolName symbolOf(const QString& name) { return SymbolName::find(name).value_or(SymbolName("desktopcomputer")); }

}

QString MachinesSection::header() { return QStringLiteral("Computers"); }

namespace {

// A computer's row label; `set` brings a kept one up to date.
class MachineLabel final : public QWidget {
public:
    // Builds the parts that every label has, with empty texts; set() has to follow before the
    // label shows a computer. The "Default" mark is not made here, so mark_ starts as null.
    explicit MachineLabel(QWidget* parent) : QWidget(parent) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        // The platform symbol at the title-3 size.
        icon_ = new QLGlyph(SymbolName("desktopcomputer"), QLFont::title3().pixelSize(), false, this);
        icon_->setObjectName(QStringLiteral("machine.icon"));
        // A fixed width makes the names of all rows start at the same place, 30 + 12 = 42 pixels
        // from the left edge, however wide each platform's drawing is.
        icon_->setFixedWidth(30);
        layout->addWidget(icon_);

        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        first_ = new QHBoxLayout;
        first_->setSpacing(6);
        name_ = new QLText(QString(), QLFont::body(), QLText::Tone::primary, 1, this);
        name_->setObjectName(QStringLiteral("machine.name"));
        first_->addWidget(name_);
        // The stretch takes the spare width, which keeps the name and the mark together at the
        // left.
        first_->addStretch();
        column->addLayout(first_);

        auto* line = new QHBoxLayout;
        line->setSpacing(4);
        // The status label's symbol at the size of its caption words.
        symbol_ = new QLGlyph(SymbolName("circle.fill"), QLFont::caption().pixelSize(), false, this);
        line->addWidget(symbol_);
        words_ = new QLText(QString(), QLFont::caption(), QLText::Tone::secondary, 2, this);
        words_->setObjectName(QStringLiteral("machine.status"));
        line->addWidget(words_, 1);
        column->addLayout(line);
        layout->addLayout(column, 1);
    }

    // Writes every part that depends on the computer or its status, so a reused label keeps
    // nothing from its earlier state. It may be called any number of times.
    void set(const KnownMachine& machine, const MachineStatus& status) {
        icon_->setName(symbolOf(machine.symbol()));
        icon_->setColor(status.bright() ? Color::ink() : Color::inkSecondary());
        name_->setText(machine.name);
        // The mark is there only on the default computer.
        if (machine.isDefault && !mark_) {
            mark_ = new QLText(QStringLiteral("Default"), QLFont::caption2(QFont::DemiBold), QLText::Tone::secondary, 1, this);
            mark_->setObjectName(QStringLiteral("machine.default"));
            // Index 1 is between the name at 0 and the stretch, so the mark stands right after the
            // name.
            first_->insertWidget(1, mark_);
        } else if (!machine.isDefault && mark_) {
            // Deleting the widget also takes it out of the layout. The pointer must then be
            // cleared, as it is what tells the next call whether a mark exists.
            delete mark_;
            mark_ = nullptr;
        }
        // One colour serves both the symbol and the words, so the status line reads as a single
        // piece.
        const QColor color = MachinesSection::statusColor(status);
        symbol_->setName(symbolOf(status.symbol()));
        symbol_->setColor(color);
        words_->setText(status.words());
        words_->setColor(color);
        // Only a working computer's symbol pulses.
        setSymbolPulse(symbol_, status.kind == MachineStatus::Kind::working);
    }

    // Where the row's content stands, for the placeholder's shapes: each text as wide as its words.
    [[nodiscard]] QList<QRectF> shapes() const {
        // A symbol's shape is its drawing's square, centred where the symbol stands.
        const auto square = [](const QLGlyph* glyph) {
            const QRectF box(glyph->geometry());
            // The glyph's widget can be larger than its drawing, so the side is the smallest of
            // width, height and hinted height. A box 30 wide and 40 high with a hint of 17 gives a
            // side of 17, starting 6.5 from the box's left edge.
            const qreal side = std::min({box.width(), box.height(), qreal(glyph->sizeHint().height())});
            return QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
        };
        QList<QRectF> out{square(icon_)};
        for (const QLText* text : {name_, words_}) {
            const QRect box = text->geometry();
            // The text's widget may be stretched beyond its words, or be too narrow for them.
            // Words 90 wide in a box of 300 give 90; words 400 wide give 300.
            const qreal width = std::min<qreal>(box.width(), QFontMetricsF(text->font()).horizontalAdvance(text->text()));
            // Leaves 15% of the height free above and below, so the bars of neighbouring lines
            // stay apart: a text 20 high with its top at 40 gives a bar from 43 to 57.
            out.append(QRectF(box.left(), box.top() + box.height() * 0.15, width, box.height() * 0.7));
        }
        out.append(square(symbol_));
        return out;
    }

private:
    QLGlyph* icon_;
    QHBoxLayout* first_;
    QLText* name_;
    QLText* mark_ = nullptr;
    QLGlyph* symbol_;
    QLText* words_;
};

// The row is one element to assistive technology, its children's words combined.
QString rowName(const KnownMachine& machine, const MachineStatus& status) {
    // For a default computer named "Office PC" with the status words "Online" this gives "Office
    // PC, Default, Online"; without the mark, "Office PC, Online".
    return machine.name + (machine.isDefault ? QStringLiteral(", Default") : QString()) + QStringLiteral(", ") + status.words();
}

QLRowButton* machineRow(const KnownMachine& machine, const MachineStatus& status, const MachinesSection::Actions& actions) {
    auto* label = new MachineLabel(nullptr);
    label->set(machine, status);
    auto* button = new QLRowButton(label);
    // The whole row takes the click, not only its words.
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    button->setObjectName(QStringLiteral("machine.row"));
    button->setAccessibleName(rowName(machine, status));
    const QString name = machine.name;
    // The lambda holds its own copies of the callback and the name, since the references passed in
    // may be gone by the time of a click. With the button as context, the connection ends with it.
    QObject::connect(button, &QAbstractButton::clicked, button, [open = actions.open, name] {
        if (open) open(name);
    });
    return button;
}

// A row while the list loads: the row of a computer named "A computer name", its content replaced by
// rounded shapes where the symbol and the words would stand. It takes no clicks and tells assistive
// technology nothing but that it loads.
class MachinePlaceholder final : public QWidget {
public:
    // Uses a real MachineLabel, so the placeholder takes the same room as a loaded row and follows
    // later changes to the label's layout.
    MachinePlaceholder() {
        setObjectName(QStringLiteral("machine.placeholder"));
        setEnabled(false);
        setAccessibleName(QStringLiteral("Loading"));
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        label_ = new MachineLabel(this);
        // The name and the status words set here are never seen, but their widths decide how long
        // the two bars are.
        label_->set(KnownMachine{QStringLiteral("A computer name"), {}, {}, {}, {}, {}, false, false},
                    MachineStatus{MachineStatus::Kind::online, std::nullopt});
        // Laid out as a row, drawn as nothing: only its shapes show.
        auto* hidden = new QGraphicsOpacityEffect(label_);
        // Zero opacity hides the label but leaves it in the layout. Hiding the widget itself would
        // take it out, and its children would not get the geometry that shapes() reads.
        hidden->setOpacity(0);
        label_->setGraphicsEffect(hidden);
        layout->addWidget(label_);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Color::withOpacity(Color::inkSecondary(), 0.25));
        for (const QRectF& shape : label_->shapes()) {
            // The shapes are in the label's coordinates while the painter works in the
            // placeholder's, so they are moved by the label's position.
            const QRectF box = shape.translated(label_->pos());
            // The radius is at most half the height: a bar 14 high gets corners of 4, one 6 high
            // gets 3.
            painter.drawRoundedRect(box, std::min(4.0, box.height() / 2), std::min(4.0, box.height() / 2));
        }
    }

private:
    MachineLabel* label_;
};

QWidget* machinePlaceholder() { return new MachinePlaceholder; }

QWidget* noMachinesRow() {
    auto* empty = new QLText(MachinesSection::emptyText, QLFont::body(), QLText::Tone::secondary, 0);
    empty->setObjectName(QStringLiteral("machines.empty"));
    return empty;
}

// The callback takes no computer name, so this row is the same under every computer that gets one.
QWidget* newLineRow(const MachinesSection::Actions& actions) {
    auto* again = new QLTextButton(QStringLiteral("Get a new line"), QLTextButtonStyle{false, QLFont::footnote()});
    again->setObjectName(QStringLiteral("machine.newLine"));
    QObject::connect(again, &QAbstractButton::clicked, again, [newLine = actions.newWindowsLine] {
        if (newLine) newLine();
    });
    return again;
}

}  // namespace

QWidget* MachinesSection::rowLabel(const KnownMachine& machine, const MachineStatus& status, QWidget* parent) {
    auto* label = new MachineLabel(parent);
    label->set(machine, status);
    return label;
}

MachinesSection::MachineRows::MachineRows(Actions actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)), rows_(new KeyedRows({.orientation = Qt::Vertical, .spacing = 4}, this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(rows_);
}

// Works in two steps: first a list of lines in display order, then setItems() with functions that
// give a line's key, make its widget and refresh a kept one.
void MachinesSection::MachineRows::set(const MachinesModel& model, std::optional<bool> hasOwnAI) {
    struct Line {
        QString key;
        KnownMachine machine;
        MachineStatus status;
    };
    QList<Line> lines;
    // Fills the status of lines that stand for no computer. Nothing reads it there, because those
    // lines are told apart by their key alone.
    const MachineStatus none{MachineStatus::Kind::online, std::nullopt};
    if (!model.loaded())
        for (int i = 0; i < 3; ++i) lines.append({QStringLiteral("placeholder.%1").arg(i), {}, none});
    else if (model.machines().isEmpty())
        lines.append({QStringLiteral("empty"), {}, none});
    // This runs whatever was added above; with an empty list it adds nothing.
    for (const KnownMachine& machine : model.machines()) {
        const MachineStatus status = machine.status(hasOwnAI);
        // The prefix keeps a computer named "empty" apart from the empty text's row. The name is
        // part of the key, so a renamed computer counts as a new line, and the name a row's click
        // handler has stored stays the right one.
        lines.append({QStringLiteral("machine:") + machine.name, machine, status});
        if (status.kind == MachineStatus::Kind::installExpired) lines.append({QStringLiteral("newLine:") + machine.name, machine, status});
    }
    rows_->setItems(
        lines, [](const Line& line) { return line.key; },
        [this](const Line& line) -> QWidget* {
            // The prefixes tested here must match those given to the keys above. A key that
            // matches none of them becomes a placeholder.
            if (line.key.startsWith(QLatin1String("machine:"))) return machineRow(line.machine, line.status, actions_);
            if (line.key.startsWith(QLatin1String("newLine:"))) return newLineRow(actions_);
            if (line.key == QLatin1String("empty")) return noMachinesRow();
            return machinePlaceholder();
        },
        [](QWidget* row, const Line& line) {
            // The other rows show nothing taken from a computer, so they need no update.
            if (!line.key.startsWith(QLatin1String("machine:"))) return;
            // Both casts rest on the key: a row under a "machine:" key was made by machineRow(),
            // which puts a MachineLabel in a QLRowButton.
            auto* button = static_cast<QLRowButton*>(row);
            static_cast<MachineLabel*>(button->content())->set(line.machine, line.status);
            button->setAccessibleName(rowName(line.machine, line.status));
        });
}

// The widgets are new on each call and nothing here keeps them, so the caller has to place or
// delete them.
QList<QWidget*> MachinesSection::rows(const MachinesModel& model, std::optional<bool> hasOwnAI, const Actions& actions) {
    QList<QWidget*> out;
    if (!model.loaded())
        for (int i = 0; i < 3; ++i) out.append(machinePlaceholder());
    else if (model.machines().isEmpty())
        out.append(noMachinesRow());
    for (const KnownMachine& machine : model.machines()) {
        const MachineStatus status = machine.status(hasOwnAI);
        out.append(machineRow(machine, status, actions));
        if (status.kind == MachineStatus::Kind::installExpired) out.append(newLineRow(actions));
    }
    return out;
}

std::optional<QString> MachinesSection::footer(const MachinesModel& model) { return footer(model.machines(), model.stale()); }

std::optional<QString> MachinesSection::footer(const QList<KnownMachine>& machines, bool stale) {
    // A failed refresh comes first: the computers listed may be out of date, so no claim is made
    // about where work goes.
    if (stale) return staleText;
    // The first computer marked as default is named, whether it is online or not.
    const auto found = std::find_if(machines.begin(), machines.end(), [](const KnownMachine& m) { return m.isDefault; });
    if (found == machines.end()) return std::nullopt;
    QStringList others;
    for (const KnownMachine& machine : machines)
        if (!machine.isDefault && machine.isOnline()) others.append(machine.name);
    if (others.isEmpty()) return QStringLiteral("Work goes to ") + found->name + QStringLiteral(".");
    // With A as the default and B and C online this reads "Work goes to A. When it is offline, it
    // goes to B or C instead."
    return QStringLiteral("Work goes to ") + found->name + QStringLiteral(". When it is offline, it goes to ") +
           others.join(QStringLiteral(" or ")) + QStringLiteral(" instead.");
}
