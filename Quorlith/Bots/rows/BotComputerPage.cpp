/*
 * Lists "None" and the computers fetched from the API as choice rows, and saves a pick through the
 * store. Each showing of the page starts a fetch; its answer, a store change and both ends of a
 * save all lead to rebuild(), which derives the rows afresh from the store's page, machines_,
 * busy_ and problem_. machines_ is empty until the first answer, which is when the redacted row
 * stands in. One save runs at a time, guarded by busy_.
 */
#include "Quorlith/Bots/rows/BotComputerPage.h"

#include "Quorlith/Bots/rows/BotChoiceRow.h"
#include "Quorlith/Bots/rows/BotRowPageFrame.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/Bots/BotPageStore.h"
#include "Quorlith/Stores/Computers/HomeBaseLoader.h"

#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A computer row while the computers are on their way, drawn redacted: rounded shapes where the title
// ("Office Mac") and its line ("On") of a row would stand, at their sizes, in the faint ink of a
// placeholder. It holds no words and takes no click.
class RedactedComputerRow final : public QWidget {
public:
    RedactedComputerRow() {
        setObjectName(QStringLiteral("botcomputer.placeholder"));
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // With a body height of 17 and a footnote height of 13 this gives 12 + 17 + 2 + 13 + 12 = 56;
    // smaller fonts stop at 52.
    [[nodiscard]] QSize sizeHint() const override {
        const int height = verticalPadding + QFontMetrics(QLFont::body()).height() + lineSpacing +
                           QFontMetrics(QLFont::footnote()).height() + verticalPadding;
        return {200, std::max(minimumRowHeight, height)};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor shade = Color::ink();
        shade.setAlphaF(0.16);
        painter.setBrush(shade);
        const QFontMetricsF title(QLFont::body());
        const QFontMetricsF line(QLFont::footnote());
        // Centres the two lines as one block: at height 56 with lines of 17 and 13, the top is (56
        // - 32) / 2 = 12.
        const qreal top = (height() - (title.height() + lineSpacing + line.height())) / 2;
        // Each shape covers its text's letters, not the line's air above and below them.
        const auto shape = [&](const QFontMetricsF& metrics, const QString& text, qreal y) {
            // The inset is half of what the line has beyond its capitals, and 0.6 of it is cut at
            // each end: a height of 20 with capitals of 10 gives an inset of 5, so the shape
            // starts 3 down and is 14 high.
            const qreal inset = (metrics.height() - metrics.capHeight()) / 2;
            const QRectF box(0, y + inset * 0.6, metrics.horizontalAdvance(text), metrics.height() - inset * 1.2);
            painter.drawRoundedRect(box, 3, 3);
        };
        shape(title, QStringLiteral("Office Mac"), top);
        shape(line, QStringLiteral("On"), top + title.height() + lineSpacing);
    }

private:
    static constexpr int verticalPadding = 12;
    static constexpr int lineSpacing = 2;
    static constexpr int minimumRowHeight = 52;
};

}  // namespace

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

// Rows from an earlier load stay up while a new one runs, since machines_ is replaced only when
// the answer arrives.
void BotComputerPage::loadMachines() {
    [](QPointer<BotComputerPage> self, API api, int load) -> QCoro::Task<> {
        std::optional<QList<WorldMachine>> machines;
        try {
            machines = co_await HomeBaseLoader::fetchWorldMachines(api);
        } catch (...) {
        }
        // Only the newest load may write: if the page is shown twice, the first load carries 1
        // while loads_ is already 2, so its late answer is dropped.
        if (!self || load != self->loads_) co_return;
        self->machines_ = machines.value_or(QList<WorldMachine>());
        self->rebuild();
    }(this, api_, ++loads_);
}

void BotComputerPage::rebuild() {
    // "None", then the computers (a stand-in row while they are on their way), each kept by its name
    // while it is offered, so a click's row and the keyboard stay where they are as a choice is saved.
    struct Choice {
        QString key;
        QString title;
        std::optional<QString> line;
        std::optional<QString> machine;  // none: "None" or the stand-in
        bool picked = false;
        bool busy = false;
    };
    const auto now = current();
    // An empty name in busy_ means "None" is being saved. That differs from an unset busy_, which
    // equals no string, so no spinner shows when nothing is being saved.
    QList<Choice> choices{{QStringLiteral("none"), QStringLiteral("None"), QStringLiteral("I work without a computer."), std::nullopt, !now,
                           busy_ == QString()}};
    if (!machines_) {
        choices.append({QStringLiteral("placeholder"), QStringLiteral("Office Mac"), QStringLiteral("On"), std::nullopt, false, false});
    } else {
        // The key's prefix keeps a computer named "none" or "placeholder" apart from the fixed
        // rows. If the current computer is not in the list, no row is checked.
        for (const WorldMachine& machine : *machines_)
            choices.append({QStringLiteral("machine:") + machine.name, machine.name, machine.online ? QStringLiteral("On") : QStringLiteral("Off"),
                            machine.name, now == machine.name, busy_ == machine.name});
    }
    frame_->keyedRows(0)->setItems(
        choices, [](const Choice& choice) -> QString { return choice.key; },
        [this](const Choice& choice) -> QWidget* {
            if (choice.key == QLatin1String("placeholder")) return new RedactedComputerRow;
            // Copied out of the choice, because the click handler outlives the local list it came
            // from.
            const std::optional<QString> machine = choice.machine;
            auto* row = new BotChoiceRow(choice.title, choice.line, [this, machine] {
                if (machine)
                    choose(*machine);
                else
                    chooseNone();
            });
            if (!machine) row->setObjectName(QStringLiteral("botcomputer.none"));
            row->setPicked(choice.picked);
            row->setBusy(choice.busy);
            return row;
        },
        [](QWidget* widget, const Choice& choice) {
            auto* row = qobject_cast<BotChoiceRow*>(widget);
            if (!row) return;
            // The title needs no update: a computer's name is part of its key, so a renamed one
            // gets a new row.
            row->setLine(choice.line);
            row->setPicked(choice.picked);
            row->setBusy(choice.busy);
        });
    frame_->setProblem(problem_);
}

void BotComputerPage::chooseNone() {
    // Does nothing when no computer is set, as "None" is then already the current choice.
    if (!current() || busy_) return;
    save(std::nullopt);
}

void BotComputerPage::choose(const QString& machineName) {
    if (current() == machineName || busy_) return;
    save(machineName);
}

void BotComputerPage::save(std::optional<QString> name) {
    // busy_ flattens "None" to an empty name for the spinner, while the save below still receives
    // the unset optional. The rebuild shows the spinner before the save begins.
    busy_ = name.value_or(QString());
    rebuild();
    // Everything the coroutine needs is passed as a parameter, since lambda captures would not
    // survive its first suspension.
    [](QPointer<BotComputerPage> self, QPointer<BotPageStore> store, std::optional<QString> name) -> QCoro::Task<> {
        std::optional<QString> words = BotPageStore::saveFailed;
        try {
            QList<BotChange> changes{BotChange::computer(name)};
            if (store) words = co_await store->save(std::move(changes));
        } catch (...) {
        }
        // The page may have closed during the save; the store's work is done by then and there is
        // nothing left to show.
        if (!self) co_return;
        self->problem_ = std::move(words);
        self->busy_.reset();
        self->rebuild();
    }(this, &store_, std::move(name));
}
