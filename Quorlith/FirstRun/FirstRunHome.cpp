/*
 * Shows on the home page what the first run left behind, from the stored arrival, the attach state
 * and the "later" flag. One class serves two places: the `done` part lists the pages made, and the
 * other holds the moving-in lines, the hero line and the start rows. `reload` reads the arrival
 * and ends in `render`, which alone decides what shows. A part makes just its own widgets, so
 * `render` must branch on the part before it touches them.
 */
#include "Quorlith/FirstRun/FirstRunHome.h"

#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/FirstRun/FirstRunPieces.h"
#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Stores/FirstRun/FirstRunAttach.h"
#include "Quorlith/Stores/FirstRun/FirstRunStore.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QTimer>
#include <QVariant>
#include <QVBoxLayout>

namespace {

QWidget* glyph(SymbolName name, qreal size, QLText::Tone tone) {
    auto* icon = new QLGlyph(name, size, false);
    icon->setColor(QLText::toneColor(tone));
    return icon;
}

// The trailing chevron at the footnote size, in the tertiary colour.
QWidget* chevron() { return glyph("chevron.right", QLFont::footnote().pixelSize(), QLText::Tone::tertiary); }

// Puts a row with a leading symbol and a chevron inside a button, so that the whole row can be
// clicked. The title serves as the button's accessible name as well.
QLRowButton* startRow(const QString& id, const QString& title, const std::optional<QString>& meta, SymbolName symbol, QWidget* parent) {
    auto* row = new QLRow(title, meta, 2, QFont::Normal, glyph(symbol, 17, QLText::Tone::secondary), chevron());
    auto* button = new QLRowButton(row, parent);
    FirstRunUi::identify(button, id, title);
    return button;
}

}

FirstRunHome::FirstRunHome(FirstRunHomeNeeds needs, Part part, QWidget* parent)
    : QWidget(parent), needs_(std::move(needs)), part_(part) {
    setObjectName(part == Part::top ? QStringLiteral("firstrun.home.top") : QStringLiteral("firstrun.home.done"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(32);
    // `rows` is a reference to the member pointer, so a call fills that member and also returns
    // the wrapper. The wrapper holds the heading and the rows together, and hiding it takes both
    // away.
    const auto block = [this](const QString& title, KeyedRows*& rows) {
        auto* made = new QWidget(this);
        auto* blockColumn = new QVBoxLayout(made);
        blockColumn->setContentsMargins(0, 0, 0, 0);
        blockColumn->setSpacing(12);
        blockColumn->addWidget(new QLSectionHeader(title, std::nullopt, {}, made));
        rows = new KeyedRows(KeyedRows::Look{Qt::Vertical, 0, 36}, made);
        blockColumn->addWidget(rows);
        column_->addWidget(made);
        return made;
    };
    if (part_ == Part::done) {
        pagesBlock_ = block(QStringLiteral("Done today"), pages_);
    } else {
        attachWorking_ = new QWidget(this);
        attachWorking_->setMinimumHeight(52);
        auto* line = new QHBoxLayout(attachWorking_);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(12);
        line->addWidget(new QLSpinner(attachWorking_));
        const QString movingIn = QStringLiteral("I am moving in. One moment.");
        line->addWidget(new QLText(movingIn, QLFont::body(), QLText::Tone::secondary, 0, attachWorking_), 1);
        FirstRunUi::identify(attachWorking_, QStringLiteral("firstrun.attach.working"), movingIn);
        column_->addWidget(attachWorking_);

        attachFailed_ = new QWidget(this);
        auto* failedColumn = new QVBoxLayout(attachFailed_);
        failedColumn->setContentsMargins(0, 0, 0, 0);
        failedColumn->setSpacing(4);
        const QString failed = QStringLiteral("I could not finish moving in.");
        failedColumn->addWidget(new QLText(failed, QLFont::headline(), QLText::Tone::primary, 0, attachFailed_));
        auto* retry = new QLButton(QStringLiteral("Try again"), QLButtonStyle{QLButtonKind::tertiary, QLButtonSize::regular, false}, attachFailed_);
        FirstRunUi::identify(retry, QStringLiteral("firstrun.attach.retry"), QStringLiteral("Try again"));
        connect(retry, &QAbstractButton::clicked, this, [attach = needs_.attach] {
            if (attach) attach->retry();
        });
        failedColumn->addWidget(retry, 0, Qt::AlignLeft);
        FirstRunUi::identify(attachFailed_, QStringLiteral("firstrun.attach.failed"), failed);
        column_->addWidget(attachFailed_);

        hero_ = new QLText(QString(), QLFont::title3(QFont::DemiBold), QLText::Tone::primary, 0, this);
        FirstRunUi::identify(hero_, QStringLiteral("firstrun.home.hero"));
        column_->addWidget(hero_);
        startBlock_ = block(QStringLiteral("Getting started"), startRows_);
    }
    // The starting state is noted before the signal is connected, so the first change is compared
    // with a real value.
    wasActive_ = needs_.store.active();
    connect(&needs_.store, &FirstRunStore::changed, this, [this] {
        // The first run closed: what it made is read again.
        const bool active = needs_.store.active();
        // Going from active to inactive reads the arrival again, and the other way round just
        // draws. Store changes that leave the state as it was, such as a new letter in the bot's
        // name, do nothing here.
        if (wasActive_ && !active) reload();
        else if (active != wasActive_) render();
        wasActive_ = active;
    });
    if (needs_.attach)
        connect(needs_.attach, &FirstRunAttach::stateChanged, this, [this](FirstRunAttach::State state) {
            // At `done` the stored arrival is read again. The other states change just what is
            // shown of the arrival already held.
            if (state == FirstRunAttach::State::done) reload();
            else render();
        });
    reload();
}

void FirstRunHome::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The arrival is loaded against the current time, so what was read at an earlier showing may
    // no longer hold.
    reload();
}

bool FirstRunHome::working() const { return needs_.attach && needs_.attach->state() == FirstRunAttach::State::working; }

// A flag that was not set yet counts as false.
bool FirstRunHome::later() const { return needs_.preferences.flag(FirstRunStore::laterKey).value_or(false); }

// The host wins over the pages: with both, the line names the host. A missing or empty host with
// at least one page gives the general line, and with neither there is no line, which makes
// `render` fade the hero out.
std::optional<QString> FirstRunHome::heroLine(const FirstRunArrival& arrival) {
    if (arrival.host && !arrival.host->isEmpty()) return QStringLiteral("I read ") + *arrival.host + QStringLiteral(" and made your first Page.");
    if (!arrival.pages.isEmpty()) return QStringLiteral("I read what you gave me and made your first Page.");
    return std::nullopt;
}

// With the "later" flag set, the block shows even while the attach is working or without an
// arrival. Otherwise it needs an arrival and waits until the attach no longer works; a failed
// attach does not hold it back.
bool FirstRunHome::startShown() const {
    if (later()) return true;
    if (!arrival_) return false;
    return !working();
}

// The ids follow the conditions and order in which `render` appends the rows once the block shows,
// so a new row has to go into both places.
QStringList FirstRunHome::startRowIds() const {
    QStringList ids;
    if (later()) ids << QStringLiteral("firstrun.start.show");
    ids << QStringLiteral("firstrun.start.mail");
    return ids;
}

void FirstRunHome::reload() {
    // The clock can be handed in; without one the time is taken in UTC.
    const QDateTime now = needs_.now ? needs_.now() : QDateTime::currentDateTimeUtc();
    arrival_ = FirstRunStore::loadRecentArrival(needs_.preferences, now);
    render();
}

void FirstRunHome::fadeShown(QWidget* widget, bool shown) {
    // The wanted state is kept in a property, because `isVisible` cannot tell it: a widget fading
    // out is still visible. An invalid value means this is the first call.
    const QVariant was = widget->property("fadeShown");
    if (was.isValid() && was.toBool() == shown) return;
    // This is noted before the widget is shown. Showing this widget runs `showEvent`, which
    // reaches `render` and this method again, and the inner call then finds its state noted and
    // returns.
    widget->setProperty("fadeShown", shown);
    // When the whole part fades, its parent is asked, since the part may itself be hidden at that
    // moment. The first call, or a host that is not on view, sets the state at once, as nobody
    // would see the motion.
    const QWidget* host = widget == this ? parentWidget() : this;
    if (!was.isValid() || !host || !host->isVisible()) {
        widget->setVisible(shown);
        return;
    }
    // No motion of its own is named: the kit's default spring.
    const QLMotion::Animation motion = QLMotion::spring(0.55, 1.0);
    if (shown) {
        widget->show();
        QLTransition::arrive(widget, {}, motion, needs_.lowPower);
        return;
    }
    const QPointer<QWidget> gone(widget);
    // If the widget is wanted again before the fade ends, the property is true by then and the
    // hide is skipped. Otherwise the end of the old fade would hide a widget that has just come
    // back.
    QLTransition::leave(widget, {}, motion, needs_.lowPower, [gone] {
        if (gone && !gone->property("fadeShown").toBool()) gone->hide();
    });
}

void FirstRunHome::render() {
    if (part_ == Part::done) {
        const bool shows = arrival_ && !working() && !arrival_->pages.isEmpty();
        // At most four pages are listed, from the front: seven give the first four, two give both.
        // When the part is not to show, the list is empty.
        const QList<FirstRunArrival::Page> pages = shows ? arrival_->pages.mid(0, 4) : QList<FirstRunArrival::Page>();
        pages_->setItems<QLRowButton>(
            pages, [](const FirstRunArrival::Page& page) { return page.id; },
            [this](const FirstRunArrival::Page& page) {
                auto* row = new QLRow(page.title, QStringLiteral("A Page, ready to read"), 2, QFont::Normal,
                                      glyph("doc.richtext", 17, QLText::Tone::secondary), chevron());
                auto* button = new QLRowButton(row);
                FirstRunUi::identify(button, QStringLiteral("firstrun.home.page.") + page.id, page.title);
                const QString id = page.id;
                connect(button, &QAbstractButton::clicked, this, [this, id, button] {
                    // The title is read from the button at the click, because the refresh function
                    // below may have changed it since the button was made. The id can be captured,
                    // as it is the row's key.
                    if (needs_.openPage) needs_.openPage(id, button->accessibleName());
                });
                return button;
            },
            [](QLRowButton* button, const FirstRunArrival::Page& page) {
                // The cast holds because the function above puts a `QLRow` into each button it
                // makes. Whoever changes that content must change this line too.
                static_cast<QLRow*>(button->content())->titleText()->setText(page.title);
                button->setAccessibleName(page.title);
            });
        fadeShown(this, shows);
        return;
    }

    // Without an attach the state counts as idle, so neither the working line nor the failure
    // shows.
    const FirstRunAttach::State state = needs_.attach ? needs_.attach->state() : FirstRunAttach::State::idle;
    attachWorking_->setVisible(state == FirstRunAttach::State::working);
    attachFailed_->setVisible(state == FirstRunAttach::State::failed);
    const std::optional<QString> line = arrival_ && !working() ? heroLine(*arrival_) : std::nullopt;
    fadeShown(hero_, line.has_value());
    // The text is set just when there is a line, so a hero that fades out keeps its old words
    // until it is gone.
    if (line) {
        hero_->setText(*line);
        hero_->setAccessibleName(*line);
    }
    const bool start = startShown();
    startBlock_->setVisible(start);
    struct Start {
        QString id;
        QString title;
        QString meta;
        SymbolName symbol;
    };
    // The list stays empty when the block is hidden. With "later" set it holds two rows, with the
    // business row first, and otherwise the mail row alone.
    QList<Start> rows;
    if (start && later())
        rows.append({QStringLiteral("firstrun.start.show"), QStringLiteral("Show me your business"),
                     QStringLiteral("A link, a photo or a file. I read it in seconds."), "photo.on.rectangle"});
    if (start)
        rows.append({QStringLiteral("firstrun.start.mail"), QStringLiteral("Connect your mail"),
                     QStringLiteral("So I can read and draft for you. You say yes before anything goes out."), "envelope"});
    // No refresh function is needed here: the words and symbol of a row are fixed by its id.
    startRows_->setItems(rows, [](const Start& row) { return row.id; }, [this](const Start& row) -> QWidget* {
        QLRowButton* button = startRow(row.id, row.title, row.meta, row.symbol, nullptr);
        if (row.id == QLatin1String("firstrun.start.show")) {
            connect(button, &QAbstractButton::clicked, this, [store = &needs_.store] {
                // The reopening waits until the click has been handled, because the store's change
                // can lead back to `render` and remove the very button that was clicked. The store
                // is the timer's context, so the call is dropped if the store goes first.
                QTimer::singleShot(0, store, [store] { store->reopen(FirstRunStore::Mode::signedIn); });
            });
        } else {
            connect(button, &QAbstractButton::clicked, this, [this] {
                if (needs_.openMail) needs_.openMail();
            });
        }
        return button;
    });
    // With nothing to show, the whole part hides and takes no room on the page. When it comes
    // back, `showEvent` reads the arrival anew.
    setVisible(state == FirstRunAttach::State::working || state == FirstRunAttach::State::failed || line || start);
}

#include "moc_FirstRunHome.cpp"
