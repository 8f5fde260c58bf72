#include "Quorlith/FirstRun/FirstRunHome.h"

#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/FirstRun/FirstRunPieces.h"
#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Stores/FirstRun/FirstRunAttach.h"
#include "Quorlith/Stores/FirstRun/FirstRunStore.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QWidget* glyph(SymbolName name, qreal size, QLText::Tone tone) {
    auto* icon = new QLGlyph(name, size, false);
    icon->setColor(QLText::toneColor(tone));
    return icon;
}

QLRowButton* startRow(const QString& id, const QString& title, const std::optional<QString>& meta, SymbolName symbol, QWidget* parent) {
    auto* row = new QLRow(title, meta, 2, QFont::Normal, glyph(symbol, 17, QLText::Tone::secondary),
                          glyph("chevron.right", 10, QLText::Tone::tertiary));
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
    wasActive_ = needs_.store.active();
    connect(&needs_.store, &FirstRunStore::changed, this, [this] {
        // The first run closed: what it made is read again.
        const bool active = needs_.store.active();
        if (wasActive_ && !active) reload();
        else if (active != wasActive_) render();
        wasActive_ = active;
    });
    if (needs_.attach)
        connect(needs_.attach, &FirstRunAttach::stateChanged, this, [this](FirstRunAttach::State state) {
            if (state == FirstRunAttach::State::done) reload();
            else render();
        });
    reload();
}

void FirstRunHome::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    reload();
}

bool FirstRunHome::working() const { return needs_.attach && needs_.attach->state() == FirstRunAttach::State::working; }

bool FirstRunHome::later() const { return needs_.preferences.flag(FirstRunStore::laterKey).value_or(false); }

std::optional<QString> FirstRunHome::heroLine(const FirstRunArrival& arrival) {
    if (arrival.host && !arrival.host->isEmpty()) return QStringLiteral("I read ") + *arrival.host + QStringLiteral(" and made your first Page.");
    if (!arrival.pages.isEmpty()) return QStringLiteral("I read what you gave me and made your first Page.");
    return std::nullopt;
}

bool FirstRunHome::startShown() const {
    if (later()) return true;
    if (!arrival_) return false;
    return !working();
}

QStringList FirstRunHome::startRowIds() const {
    QStringList ids;
    if (later()) ids << QStringLiteral("firstrun.start.show");
    ids << QStringLiteral("firstrun.start.mail");
    return ids;
}

void FirstRunHome::reload() {
    const QDateTime now = needs_.now ? needs_.now() : QDateTime::currentDateTimeUtc();
    arrival_ = FirstRunStore::loadRecentArrival(needs_.preferences, now);
    render();
}

void FirstRunHome::render() {
    while (QLayoutItem* item = column_->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    if (part_ == Part::done) {
        if (!arrival_ || working() || arrival_->pages.isEmpty()) {
            hide();
            return;
        }
        auto* block = new QWidget(this);
        auto* blockColumn = new QVBoxLayout(block);
        blockColumn->setContentsMargins(0, 0, 0, 0);
        blockColumn->setSpacing(12);
        blockColumn->addWidget(new QLSectionHeader(QStringLiteral("Done today"), std::nullopt, {}, block));
        auto* group = new QLRowGroup(36, block);
        QList<QWidget*> rows;
        for (const FirstRunArrival::Page& page : arrival_->pages.mid(0, 4)) {
            auto* row = new QLRow(page.title, QStringLiteral("A Page, ready to read"), 2, QFont::Normal,
                                  glyph("doc.richtext", 17, QLText::Tone::secondary), glyph("chevron.right", 10, QLText::Tone::tertiary));
            auto* button = new QLRowButton(row, group);
            FirstRunUi::identify(button, QStringLiteral("firstrun.home.page.") + page.id, page.title);
            connect(button, &QAbstractButton::clicked, this, [this, page] {
                if (needs_.openPage) needs_.openPage(page.id, page.title);
            });
            rows.append(button);
        }
        group->setRows(rows);
        blockColumn->addWidget(group);
        column_->addWidget(block);
        show();
        return;
    }

    bool any = false;
    const FirstRunAttach::State state = needs_.attach ? needs_.attach->state() : FirstRunAttach::State::idle;
    if (state == FirstRunAttach::State::working) {
        auto* row = new QWidget(this);
        row->setMinimumHeight(52);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(12);
        line->addWidget(new QLSpinner(row));
        const QString text = QStringLiteral("I am moving in. One moment.");
        line->addWidget(new QLText(text, QLFont::body(), QLText::Tone::secondary, 0, row), 1);
        FirstRunUi::identify(row, QStringLiteral("firstrun.attach.working"), text);
        column_->addWidget(row);
        any = true;
    } else if (state == FirstRunAttach::State::failed) {
        auto* block = new QWidget(this);
        auto* blockColumn = new QVBoxLayout(block);
        blockColumn->setContentsMargins(0, 0, 0, 0);
        blockColumn->setSpacing(4);
        const QString text = QStringLiteral("I could not finish moving in.");
        blockColumn->addWidget(new QLText(text, QLFont::headline(), QLText::Tone::primary, 0, block));
        auto* retry = new QLButton(QStringLiteral("Try again"), QLButtonStyle{QLButtonKind::tertiary, QLButtonSize::regular, false}, block);
        FirstRunUi::identify(retry, QStringLiteral("firstrun.attach.retry"), QStringLiteral("Try again"));
        connect(retry, &QAbstractButton::clicked, this, [attach = needs_.attach] {
            if (attach) attach->retry();
        });
        blockColumn->addWidget(retry, 0, Qt::AlignLeft);
        FirstRunUi::identify(block, QStringLiteral("firstrun.attach.failed"), text);
        column_->addWidget(block);
        any = true;
    }
    if (arrival_ && !working()) {
        if (const std::optional<QString> line = heroLine(*arrival_)) {
            auto* hero = new QLText(*line, QLFont::system(20, QFont::DemiBold), QLText::Tone::primary, 0, this);
            FirstRunUi::identify(hero, QStringLiteral("firstrun.home.hero"), *line);
            column_->addWidget(hero);
            any = true;
        }
    }
    if (startShown()) {
        auto* block = new QWidget(this);
        auto* blockColumn = new QVBoxLayout(block);
        blockColumn->setContentsMargins(0, 0, 0, 0);
        blockColumn->setSpacing(12);
        blockColumn->addWidget(new QLSectionHeader(QStringLiteral("Getting started"), std::nullopt, {}, block));
        auto* group = new QLRowGroup(36, block);
        QList<QWidget*> rows;
        if (later()) {
            QLRowButton* show = startRow(QStringLiteral("firstrun.start.show"), QStringLiteral("Show me your business"),
                                         QStringLiteral("A link, a photo or a file. I read it in seconds."), "photo.on.rectangle", group);
            connect(show, &QAbstractButton::clicked, this, [store = &needs_.store] {
                QTimer::singleShot(0, store, [store] { store->reopen(FirstRunStore::Mode::signedIn); });
            });
            rows.append(show);
        }
        QLRowButton* mail = startRow(QStringLiteral("firstrun.start.mail"), QStringLiteral("Connect your mail"),
                                     QStringLiteral("So I can read and draft for you. You say yes before anything goes out."), "envelope", group);
        connect(mail, &QAbstractButton::clicked, this, [this] {
            if (needs_.openMail) needs_.openMail();
        });
        rows.append(mail);
        group->setRows(rows);
        blockColumn->addWidget(group);
        column_->addWidget(block);
        any = true;
    }
    setVisible(any);
}

#include "moc_FirstRunHome.cpp"
