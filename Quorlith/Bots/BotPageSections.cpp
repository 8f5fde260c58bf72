// The bot page's sections (what the bot does, its schedules, what it has learned, its work, ...) and its
// "How I work" column: keyed rows, so a refresh changes them in place.
#include "Quorlith/Bots/BotPage.h"
#include "Quorlith/Bots/BotPageLayout.h"
#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Bots/BotLookSheet.h"
#include "Quorlith/Bots/BotPageRows.h"
#include "Quorlith/Bots/BotPlaceholderText.h"
#include "Quorlith/Bots/BotRenamePage.h"
#include "Quorlith/Bots/BotRowPages.h"
#include "Quorlith/Bots/BotsLog.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/NavStack.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/ScrollColumn.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Navigation/Router.h"
#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppContext.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Bots/BotIdentityOps.h"
#include "Quorlith/Stores/Bots/BotPageStore.h"
#include "Quorlith/Stores/Bots/BotPages.h"
#include "Quorlith/Stores/Mind/GraphCache.h"
#include "Quorlith/Stores/Mind/MindFocus.h"
#include "Quorlith/Views/MainBotBadge.h"
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <vector>

using BotPageLayout::column;

namespace {

// A row that opens something, read aloud as `name` (what the row shows).
QLRowButton* rowButton(const QString& id, QWidget* label, const QString& name) {
    // The label becomes the button's content. The refresh code gets it back through `content()`
    // and casts it to the type it was made as, so a row's key and its label type must stay in
    // step.
    auto* button = new QLRowButton(label);
    button->setObjectName(id);
    // Learned and work rows pass an empty id and name here. `showLearned` and `showWork` set both
    // straight after, since they change with the row's position and record.
    button->setAccessibleName(name);
    return button;
}

}  // namespace

// Builds a titled section and hands its row list back through `rows`, so the caller's member is
// set as a side effect. The list starts without rows; a later `sync` on it fills the section.
QWidget* BotPage::makeSection(const QString& title, KeyedRows*& rows, QWidget* parent) {
    auto* section = new QWidget(parent);
    auto* layout = column(section, 0);
    layout->addWidget(new QLSectionHeader(title, std::nullopt, nullptr, section));
    layout->addSpacing(4);
    // The dividers start where a page row's words do: the symbol is 24 wide and the gap after it
    // 14, which makes 38.
    rows = new KeyedRows({.orientation = Qt::Vertical, .spacing = 0, .dividerInset = BotPageRows::dividerInset}, section);
    layout->addWidget(rows);
    return section;
}

// Needs `leftPage_` and `leftLayout_` to exist, and must run before `refreshSections`, which syncs
// the two row lists set here.
void BotPage::makeSections() {
    sections_ = new QWidget(leftPage_);
    sections_->setObjectName(QStringLiteral("botpage.sections"));
    auto* layout = column(sections_, 32);
    layout->addWidget(makeSection(QStringLiteral("What I have learned"), learnedRows_, sections_));
    layout->addWidget(makeSection(QStringLiteral("Recent work"), workRows_, sections_));
    // Under the header and the failure block.
    leftLayout_->insertWidget(2, sections_);
}

// Made without a parent, because its home depends on the layout: `placeHowIWork` puts it in the
// right scroll area or in the left column. `refreshHowIWork` needs the row lists and the delete
// widgets made here.
void BotPage::makeHowIWork() {
    howIWork_ = new QWidget;
    howIWork_->setObjectName(QStringLiteral("botpage.howIWork"));
    auto* layout = column(howIWork_, 32);
    layout->addWidget(makeSection(QStringLiteral("How I work"), howRows_, howIWork_));
    layout->addWidget(makeSection(QStringLiteral("About me"), aboutRows_, howIWork_));

    // Stands for a bot a person may delete; its words follow the removal.
    deleteBlock_ = new QWidget(howIWork_);
    auto* blockLayout = column(deleteBlock_, 6);
    auto* remove = new QLTextButton(QStringLiteral("Delete bot"), QLTextButtonStyle{false, QLFont::subheadline(QFont::DemiBold)},
                                    deleteBlock_);
    remove->setDestructiveRole(true);
    remove->setObjectName(QStringLiteral("botpage.delete"));
    connect(remove, &QAbstractButton::clicked, this, &BotPage::confirmDelete);
    blockLayout->addWidget(remove, 0, Qt::AlignLeft);
    // Kept as a member so that `refreshHowIWork` can change its words and disable it while a
    // removal runs.
    deleteButton_ = remove;
    deleteProblem_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0, deleteBlock_);
    deleteProblem_->setObjectName(QStringLiteral("botpage.delete.problem"));
    // Hidden until a removal fails; `refreshHowIWork` then gives it the failure's sentence.
    deleteProblem_->hide();
    blockLayout->addWidget(deleteProblem_);
    layout->addWidget(deleteBlock_);
    // Takes the spare height at the bottom, so the sections keep to the top when the column is
    // taller than they are.
    layout->addStretch();
}

namespace {

// A row's key, made unique among `keys` when two records read the same (a repeat gets its count).
void addKey(QStringList& keys, const QString& key) {
    // The first record keeps its plain key and repeats count from 2: three records with the key
    // "work:a" become "work:a", "work:a#2" and "work:a#3". A suffixed key that is already taken is
    // passed over as well.
    QString unique = key;
    for (int repeat = 2; keys.contains(unique); ++repeat) unique = key + QLatin1Char('#') + QString::number(repeat);
    keys.append(unique);
}

// The prefixes keep record keys apart from the fixed ones: a piece of work whose id is "empty"
// gets the key "work:empty", not the key of the empty words. The row code also tells by them which
// kind of widget a key stands for.
const QString placeholderKey = QStringLiteral("placeholder.");
const QString emptyKey = QStringLiteral("empty");
const QString learnedKey = QStringLiteral("learned:");
const QString workKey = QStringLiteral("work:");
const QString allKey = QStringLiteral("all");

// The words under an empty section, as the service words them or in our own.
QLText* emptyWords(const QString& name) {
    // Made without words; the section's show function sets them, so new words in a later page
    // reach a kept row too.
    auto* empty = new QLText(QString(), QLFont::subheadline(), QLText::Tone::secondary, 0);
    empty->setObjectName(name);
    empty->setContentsMargins(0, 12, 0, 12);
    return empty;
}

}  // namespace

// Turns the page's state into two lists of keys, then lets each `KeyedRows` bring its rows in line
// with its list. The keys decide which rows stand; the show functions decide what they say.
void BotPage::refreshSections() {
    // The sections read the page and whether it failed, nothing else.
    const auto& page = store_.page();
    // A page that is there wins over a problem: with both, neither `loading` nor `failed` holds
    // and the page stays on show. Only a missing page makes the problem count as a failure.
    const bool loading = !page && !store_.problem();
    const bool failed = !page && store_.problem();

    // The learned section: up to four items and "See all" when there are more; the words for none.
    QStringList learnedKeys;
    QStringList workKeys;
    qint64 learnedTotal = 0;
    // After a failure neither branch runs, so both lists stay empty and the section holds no rows.
    if (loading) {
        for (int i = 0; i < 3; ++i) learnedKeys << placeholderKey + QString::number(i);
        for (int i = 0; i < 3; ++i) workKeys << placeholderKey + QString::number(i);
    } else if (page) {
        if (page->learned.isEmpty()) learnedKeys << emptyKey;
        // The items come first and in the page's order, so a key's index is also its index in
        // `page->learned`. The show function and the click handler both rely on this; a row put in
        // front of the items would shift them onto the wrong records.
        for (qsizetype i = 0; i < std::min<qsizetype>(4, page->learned.size()); ++i)
            addKey(learnedKeys, learnedKey + page->learned.at(i).rowID());
        // The count can be larger than the list that came with it: 4 items with a count of 12 give
        // a total of 12 and a "See all" row. Without a count, the list's own size is the total.
        learnedTotal = page->learnedCount.value_or(page->learned.size());
        // Needs at least one item, so this row never stands beside the empty words. It goes last
        // to leave the items' indexes alone.
        if (!page->learned.isEmpty() && (learnedTotal > 4 || page->learned.size() > 4)) learnedKeys << allKey;
        if (page->recentWork.isEmpty()) workKeys << emptyKey;
        // Up to five pieces of work, with no "See all" row after them. As with the learned items,
        // the key's index is the record's index.
        for (qsizetype i = 0; i < std::min<qsizetype>(5, page->recentWork.size()); ++i)
            addKey(workKeys, workKey + page->recentWork.at(i).id);
    }
    const QString learnedEmpty =
        page && page->words && page->words->learnedEmpty ? *page->words->learnedEmpty : QStringLiteral("Nothing yet. I learn as we work.");
    const QString workEmpty =
        page && page->words && page->words->workEmpty ? *page->words->workEmpty : QStringLiteral("No work yet. Ask me for something.");

    // A kept row and a new one are brought up to date by the same code.
    auto showLearned = [&](QWidget* row, qsizetype i) {
        // The key tells which widget type the row was made as, and the casts below depend on it.
        // Placeholder rows match no branch and stay as they were made.
        const QString& key = learnedKeys.at(i);
        if (key == emptyKey) {
            static_cast<QLText*>(row)->setText(learnedEmpty);
        } else if (key == allKey) {
            // Found by object name, so this name must match the one given to the number where the
            // row is made.
            row->findChild<QLText*>(QStringLiteral("botpage.learned.total"))->setText(QString::number(learnedTotal));
            row->setAccessibleName(QStringLiteral("See all, ") + QString::number(learnedTotal));
        } else if (key.startsWith(learnedKey)) {
            // A learned key is made only from a page, so `page` is set whenever this branch runs.
            const auto& item = page->learned.at(i);
            // The name follows the position, not the record: a kept row that moves from first to
            // second goes from "botpage.learned.0" to "botpage.learned.1".
            row->setObjectName(QStringLiteral("botpage.learned.%1").arg(i));
            row->setAccessibleName(item.sentence);
            BotPageRows::showLearned(static_cast<QLRow*>(static_cast<QLRowButton*>(row)->content()), item);
        }
    };
    // The callbacks hold the key lists, the words and the page by reference, so they may run only
    // while this function does. Click handlers live longer and therefore capture `this` and their
    // own copy of the key.
    learnedRows_->sync(
        learnedKeys,
        [&](qsizetype i) -> QWidget* {
            const QString& key = learnedKeys.at(i);
            QWidget* row = nullptr;
            if (key.startsWith(placeholderKey)) {
                row = BotPageRows::placeholderRow();
            } else if (key == emptyKey) {
                row = emptyWords(QStringLiteral("botpage.learned.empty"));
            } else if (key == allKey) {
                auto* label = new QWidget;
                label->setMinimumHeight(44);
                auto* line = new QHBoxLayout(label);
                // Without a symbol in front, the words are moved in by the divider's inset.
                line->setContentsMargins(int(BotPageRows::dividerInset), 0, 0, 0);
                line->addWidget(new QLText(QStringLiteral("See all"), QLFont::body(), QLText::Tone::primary, 1, label), 0,
                                Qt::AlignVCenter);
                line->addStretch();
                // Digits of equal width keep the number from jittering as it changes. Its text is
                // empty here and set by `showLearned` below.
                auto* number = new QLText(QString(), QLFont::monospacedDigits(QLFont::body()), QLText::Tone::secondary, 1, label);
                number->setObjectName(QStringLiteral("botpage.learned.total"));
                line->addWidget(number, 0, Qt::AlignVCenter);
                line->addWidget(new BotPageRows::SymbolPicture(SymbolName("chevron.right"), BotPageRows::chevronSide, &Color::tertiary, label));
                row = rowButton(QStringLiteral("botpage.learned.all"), label, QString());
                connect(static_cast<QAbstractButton*>(row), &QAbstractButton::clicked, this,
                        [this] { nav_->push(BotPageRoute{QStringLiteral("learned")}); });
            } else {
                auto* button = rowButton(QString(), BotPageRows::learnedLabel(page->learned.at(i)), QString());
                // The item in the row's place when it is clicked: the row outlives the refresh that made it.
                connect(button, &QAbstractButton::clicked, this, [this, key] {
                    // The index is looked up at the click because a refresh may have moved the
                    // row. If "learned:b" was made at 1 and a new item now stands before it, the
                    // lookup gives 2, and that item's note opens.
                    const qsizetype at = learnedRows_->keys().indexOf(key);
                    // The store may have changed since the rows were last synced, so the page, the
                    // key and the list's length are each checked before the item is read.
                    if (store_.page() && at >= 0 && at < store_.page()->learned.size()) openNote(store_.page()->learned.at(at).noteId);
                });
                row = button;
            }
            // A new row goes through the show function before it is returned, as it has no object
            // name, accessible name or total until then.
            showLearned(row, i);
            return row;
        },
        showLearned);

    auto showWork = [&](QWidget* row, qsizetype i) {
        const QString& key = workKeys.at(i);
        // This list has no "See all" key, so besides the empty words and placeholders there are
        // only work rows.
        if (key == emptyKey) {
            static_cast<QLText*>(row)->setText(workEmpty);
        } else if (key.startsWith(workKey)) {
            const auto& item = page->recentWork.at(i);
            const QString subtitle = item.subtitle();
            row->setObjectName(QStringLiteral("botpage.work.%1").arg(i));
            // The title and subtitle are read as one name, such as "Title, subtitle"; without a
            // subtitle the comma goes too.
            row->setAccessibleName(subtitle.isEmpty() ? item.title : item.title + QStringLiteral(", ") + subtitle);
            BotPageRows::showWork(static_cast<QLRow*>(static_cast<QLRowButton*>(row)->content()), item);
        }
    };
    workRows_->sync(
        workKeys,
        [&](qsizetype i) -> QWidget* {
            const QString& key = workKeys.at(i);
            QWidget* row = nullptr;
            if (key.startsWith(placeholderKey)) {
                row = BotPageRows::placeholderRow();
            } else if (key == emptyKey) {
                row = emptyWords(QStringLiteral("botpage.work.empty"));
            } else {
                auto* button = rowButton(QString(), BotPageRows::workLabel(page->recentWork.at(i)), QString());
                // Work pages are always pushed, in both layouts: the piece of work in the row's place when
                // it is clicked.
                connect(button, &QAbstractButton::clicked, this, [this, key] {
                    // The work page is given a position, not an id. Work rows have nothing in
                    // front of them, so the position among the keys is the position in
                    // `recentWork`; a row no longer in the list gives -1 and opens nothing.
                    const qsizetype at = workRows_->keys().indexOf(key);
                    if (at >= 0) nav_->push(BotPageRoute{QStringLiteral("work"), int(at)});
                });
                row = button;
            }
            showWork(row, i);
            return row;
        },
        showWork);
    // Shown once whole: its rows appear with it, not one event later each.
    sections_->setVisible(!failed);
}

// Reads more than the page: the face, the name, whether the bot is in Orbit, whether it may be
// deleted and how far a removal has got. A change to any of these shows only after this has run
// again.
void BotPage::refreshHowIWork() {
    const auto& page = store_.page();
    const bool loading = !page && !store_.problem();

    // How I work: a row per setting, each opening its page (on the right in the book, pushed in one
    // column); the tools row shows the tools' logos instead of a value.
    struct PageRow {
        // Serves as the row's key, its object name and the argument to `openRow`, so a change here
        // must be made there as well.
        QString id;
        SymbolName symbol;
        QString title;
        std::optional<QString> value;
    };
    // `how` and `howKeys` run in step, one key for each entry, except while loading: then there
    // are placeholder keys and `how` is empty.
    std::vector<PageRow> how;
    QStringList tools;
    QStringList howKeys;
    if (loading) {
        for (int i = 0; i < 4; ++i) howKeys << placeholderKey + QString::number(i);
    } else if (page) {
        how.push_back({QStringLiteral("botpage.schedules"), SymbolName("calendar"), QStringLiteral("When I work"), page->schedulesLine()});
        // A bot without tools gets no tools row at all, rather than a row without logos.
        if (!page->tools.isEmpty()) {
            for (const auto& tool : page->tools) tools << tool.id;
            how.push_back({QStringLiteral("botpage.tools"), SymbolName("wrench.and.screwdriver"), QStringLiteral("What I can use"),
                           std::nullopt});
        }
        how.push_back({QStringLiteral("botpage.runsOn"), SymbolName("cpu"), QStringLiteral("I run on"), page->runsOnLabel()});
        if (page->askLevel)
            how.push_back(
                {QStringLiteral("botpage.ask"), SymbolName("hand.raised"), QStringLiteral("How much I ask"), page->askLevel->words});
        // A limit that comes without a `max` gets no row, even when it has words.
        if (page->dailyLimit && page->dailyLimit->max) {
            how.push_back({QStringLiteral("botpage.limit"), SymbolName("gauge.with.dots.needle.33percent"),
                           QStringLiteral("My daily limit"), page->dailyLimit->words});
        }
        // A missing computer and a computer without a name both come out as "None"; the voice
        // below falls back to "Text only" in the same way.
        const auto computer = page->computer ? page->computer->name : std::nullopt;
        how.push_back({QStringLiteral("botpage.computer"), SymbolName("desktopcomputer"), QStringLiteral("My computer"),
                       computer.value_or(QStringLiteral("None"))});
        const auto voice = page->voice ? page->voice->name : std::nullopt;
        how.push_back({QStringLiteral("botpage.voice"), SymbolName("waveform"), QStringLiteral("How I sound"),
                       voice.value_or(QStringLiteral("Text only"))});
        // These ids are fixed and differ from each other, so they need no `addKey`.
        for (const PageRow& row : how) howKeys << row.id;
    }
    auto showHow = [&](QWidget* row, qsizetype i) {
        // Must come before any use of `how`, which has no entry to match a placeholder key.
        if (howKeys.at(i).startsWith(placeholderKey)) return;
        QWidget* label = static_cast<QLRowButton*>(row)->content();
        if (how.at(i).id == QStringLiteral("botpage.tools")) BotPageRows::setToolsRowTools(label, tools);
        else BotPageRows::setPageRowValue(label, how.at(i).value);
    };
    howRows_->sync(
        howKeys,
        [&](qsizetype i) -> QWidget* {
            if (howKeys.at(i).startsWith(placeholderKey)) return BotPageRows::placeholderRow();
            const PageRow& row = how.at(i);
            // Both label functions take the current tools or value, so a new row is complete
            // without a call to `showHow`.
            QWidget* label = row.id == QStringLiteral("botpage.tools") ? BotPageRows::toolsRowLabel(tools)
                                                                       : BotPageRows::pageRowLabel(row.symbol, row.title, row.value);
            auto* button = rowButton(row.id, label, row.title);
            // The id is copied into the handler, because `row` refers to an entry of `how`, which
            // ends with this function.
            connect(button, &QAbstractButton::clicked, this, [this, id = row.id] { openRow(id); });
            return button;
        },
        showHow);

    // About me stands in every state; the purpose row waits for the page, Orbit for the graph.
    QStringList aboutKeys{QStringLiteral("botpage.look"), QStringLiteral("botpage.name")};
    // Goes between the name and the history, so those rows keep their keys and stay when the page
    // arrives.
    if (page) aboutKeys << QStringLiteral("botpage.purposeRow");
    aboutKeys << QStringLiteral("botpage.history");
    if (inOrbit_) aboutKeys << QStringLiteral("botpage.orbit");
    auto lookFace = [this] {
        // A copy of the header face's input, so the changes below leave the header as it is. The
        // suffix gives the small face a key of its own.
        BotViewInput face = face_->input();
        face.key += QStringLiteral(".look");
        face.size = 24;
        face.animated = false;
        // The face takes no taps itself; the row around it is what opens the look.
        face.tappable = false;
        face.event.reset();
        return face;
    };
    auto showAbout = [&](QWidget* row, qsizetype i) {
        const QString& id = aboutKeys.at(i);
        QWidget* label = static_cast<QLRowButton*>(row)->content();
        if (id == QStringLiteral("botpage.look")) {
            // Takes the label's first `BotView`, so the look row's label should hold just one.
            label->findChild<BotView*>()->setInput(lookFace());
        } else if (id == QStringLiteral("botpage.name")) {
            BotPageRows::setPageRowValue(label, name());
        } else if (id == QStringLiteral("botpage.purposeRow")) {
            // The purpose key exists only with a page, so `page` is set here. A missing purpose
            // shows "Add"; one that is present but empty hides the value line in
            // `setPageRowValue`.
            BotPageRows::setPageRowValue(label, page->purpose.value_or(QStringLiteral("Add")));
        }
    };
    aboutRows_->sync(
        aboutKeys,
        [&](qsizetype i) -> QWidget* {
            const QString& id = aboutKeys.at(i);
            QAbstractButton* row = nullptr;
            if (id == QStringLiteral("botpage.look")) {
                auto* label = new QWidget;
                label->setMinimumHeight(QLRow::minimumRowHeight);
                auto* line = new QHBoxLayout(label);
                line->setContentsMargins(0, 0, 0, 0);
                line->setSpacing(14);
                line->addWidget(new BotView(kit_, lookFace(), label));
                line->addWidget(new QLText(QStringLiteral("My look"), QLFont::body(), QLText::Tone::primary, 1, label), 0,
                                Qt::AlignVCenter);
                line->addStretch();
                line->addSpacing(6);  // at least this before the chevron, as in the other rows
                line->addWidget(new BotPageRows::SymbolPicture(SymbolName("chevron.right"), BotPageRows::chevronSide, &Color::tertiary, label));
                row = rowButton(id, label, QStringLiteral("My look"));
                connect(row, &QAbstractButton::clicked, this, [this] {
                    // A bot the app does not list has no look to change: its sheet opens empty.
                    if (const auto bot = agent()) BotLookSheet::present(kit_, account_.model(), *bot, this);
                    else if (sheetOpener_) {
                        // Used when an opener is set: it is handed an empty titled sheet together
                        // with this page, in place of `presentEmpty`.
                        auto* empty = new QWidget;
                        empty->setObjectName(QStringLiteral("lookSheet.empty"));
                        empty->setWindowTitle(QStringLiteral("My look"));
                        sheetOpener_(empty, this);
                    } else {
                        BotLookSheet::presentEmpty(this);
                    }
                });
            } else if (id == QStringLiteral("botpage.orbit")) {
                auto* label = new QWidget;
                label->setMinimumHeight(QLRow::minimumRowHeight);
                auto* line = new QHBoxLayout(label);
                line->setContentsMargins(0, 0, 0, 0);
                line->setSpacing(14);
                auto* image = new BotPageRows::SymbolPicture(SymbolName("circle.hexagongrid"), 18, &Color::secondary, label);
                // As wide as the symbols of the page rows, so the words line up with theirs: 24
                // and a gap of 14 put them at 38.
                image->setFixedWidth(24);
                line->addWidget(image);
                line->addWidget(new QLText(QStringLiteral("See me in Orbit"), QLFont::body(), QLText::Tone::primary, 1, label), 0,
                                Qt::AlignVCenter);
                line->addStretch();
                row = rowButton(id, label, QStringLiteral("See me in Orbit"));
                connect(row, &QAbstractButton::clicked, this, &BotPage::showInOrbit);
            } else {
                // The rows that open a page: the name, what it helps with, its changes.
                const bool named = id == QStringLiteral("botpage.name");
                const bool purpose = id == QStringLiteral("botpage.purposeRow");
                // Whatever is neither the name nor the purpose is taken for the history. A new key
                // in `aboutKeys` needs a case of its own, or it would read "My changes".
                const SymbolName symbol = named ? SymbolName("character.cursor.ibeam")
                                          : purpose ? SymbolName("text.alignleft")
                                                    : SymbolName("clock.arrow.circlepath");
                const QString title = named     ? QStringLiteral("My name")
                                      : purpose ? QStringLiteral("What I help with")
                                                : QStringLiteral("My changes");
                // Made without a value; `showAbout` fills in the name or the purpose below, and
                // the history row has none.
                row = rowButton(id, BotPageRows::pageRowLabel(symbol, title, std::nullopt), title);
                // `id` is a reference into `aboutKeys`, but the capture copies the string, so the
                // handler can outlast the list.
                connect(row, &QAbstractButton::clicked, this, [this, id] { openRow(id); });
            }
            showAbout(row, i);
            return row;
        },
        showAbout);

    // The delete block: for a bot a person may delete, its words following the removal.
    const bool busy = deletePhase_.is(QLButtonPhase::Case::loading);
    deleteBlock_->setVisible(deletable());
    deleteButton_->setText(busy ? QStringLiteral("Deleting") : QStringLiteral("Delete bot"));
    // Disabled while the removal runs, so a second click cannot ask for it again; after a failure
    // it can be pressed once more.
    deleteButton_->setEnabled(!busy);
    const bool failed = deletePhase_.is(QLButtonPhase::Case::failure);
    // The sentence is read only in the failure case; in every other phase the text is cleared and
    // its line hidden.
    deleteProblem_->setText(failed ? deletePhase_.sentence() : QString());
    deleteProblem_->setVisible(failed);
}

// Moves the one `howIWork_` widget between its two homes when the layout changes. Each move is
// made only if the widget is not there yet, so calling this again in the same layout just updates
// margins and visibility.
void BotPage::placeHowIWork() {
    const bool failed = !store_.page() && store_.problem();
    if (wide_) {
        // The right column: the open right page, else How I work (nothing after a failed first load).
        howIWork_->setContentsMargins(20, 8, 20, 40);
        if (howScroll_->widget() != howIWork_) {
            // Leaves the left column's layout before the scroll area becomes its parent, so that
            // the layout no longer places it. `setWidget` takes ownership and deletes a different
            // widget the area held before.
            leftLayout_->removeWidget(howIWork_);
            howScroll_->setWidget(howIWork_);
        }
        howIWork_->setVisible(!failed);
        howScroll_->setVisible(!rightPage_);
        rightHolder_->setVisible(rightPage_ != nullptr);
        escape_->setEnabled(rightPage_ != nullptr);
    } else {
        escape_->setEnabled(false);
        // The widget carries its margins along, so those of the wide layout have to be cleared
        // here.
        howIWork_->setContentsMargins(0, 0, 0, 0);
        // The same widget, rows and all, under the sections (the scroll area lets it go first).
        if (howScroll_->widget() == howIWork_) howScroll_->takeWidget();
        if (leftLayout_->indexOf(howIWork_) < 0) {
            // Counted from where `sections_` stands rather than fixed: with the sections at 2, the
            // column goes in at 3.
            leftLayout_->insertWidget(leftLayout_->indexOf(sections_) + 1, howIWork_);
            // Out of the scroll area it joined the window's focus chain at the end: Tab reads it after
            // the sections again, its lists with it (their rows follow them).
            chainAfter(sections_, howIWork_);
        }
        // Set after the move, because Qt hides a widget when its parent changes.
        howIWork_->setVisible(!failed);
    }
}
