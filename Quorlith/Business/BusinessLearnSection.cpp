/*
 * Gathers sources in an editor, hands them to the business store to be read, and shows what the
 * store answers. Pressing "Read" goes to learn(), which starts the read and does not wait for it;
 * the outcome comes back to render() through the store's changed signal. render() also runs when
 * the editor changes, and works from the store and the editor, with no copy of the read kept here.
 * The fixed widgets are made in the constructor, while link blocks and the found card come and go
 * in render().
 */
#include "Quorlith/Business/BusinessLearnSection.h"

#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/Business/BusinessFoundCard.h"
#include "Quorlith/Business/BusinessSourcesEditor.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Navigation/Router.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Business/BusinessStore.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

// needs_ holds references, so the kit, model, router and store have to outlive the section. The
// review callback is kept as a member because the found card gets a copy of it and may be made
// again later.
BusinessLearnSection::BusinessLearnSection(BusinessNeeds needs, QString intro, bool showsFoundCard, std::function<void()> openReview,
                                           QWidget* parent)
    : QWidget(parent), needs_(needs), showsFoundCard_(showsFoundCard), openReview_(std::move(openReview)) {
    setObjectName(QStringLiteral("learn.section"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);

    auto* introRow = new QHBoxLayout;
    introRow->setSpacing(12);
    BotViewInput face;
    face.look = needs_.model.mainBotLook();
    face.key = businessFaceKey(needs_.model, QStringLiteral(".learn"));
    face.size = 44;
    face_ = new BotView(needs_.kit, face, this);
    introRow->addWidget(face_, 0, Qt::AlignTop);
    auto* words = new QVBoxLayout;
    words->setSpacing(4);
    words->addWidget(new QLText(QStringLiteral("Where can we learn about your business?"), QLFont::title3(QFont::DemiBold), QLText::Tone::primary, 0, this));
    auto* introText = new QLText(intro, QLFont::subheadline(), QLText::Tone::secondary, 0, this);
    introText->setObjectName(QStringLiteral("learn.intro"));
    words->addWidget(introText);
    introRow->addLayout(words, 1);
    layout->addLayout(introRow);

    editor_ = new BusinessSourcesEditor(this);
    layout->addWidget(editor_);

    read_ = new QLInkCapsuleButton(QStringLiteral("Read"), this);
    read_->setObjectName(QStringLiteral("learn.read"));
    read_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(read_, &QAbstractButton::clicked, this, &BusinessLearnSection::learn);
    layout->addWidget(read_);
    auto* tell = new QLTextButton(QStringLiteral("Tell it instead"), QLTextButtonStyle{false, QLFont::subheadline(QFont::DemiBold)}, this);
    tell->setObjectName(QStringLiteral("learn.tell"));
    connect(tell, &QAbstractButton::clicked, this, &BusinessLearnSection::tellInChat);
    layout->addWidget(tell, 0, Qt::AlignHCenter);

    problem_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::red, 0, this);
    problem_->setObjectName(QStringLiteral("learn.problem"));
    layout->addWidget(problem_);
    // What the last read said: its words, a block per link that failed, its note.
    auto* resultsHolder = new QWidget(this);
    results_ = resultsHolder;
    resultsHolder->setObjectName(QStringLiteral("learn.results"));
    auto* results = new QVBoxLayout(resultsHolder);
    results->setContentsMargins(0, 0, 0, 0);
    results->setSpacing(8);
    readWords_ = new QLText(QString(), QLFont::subheadline(QFont::DemiBold), QLText::Tone::primary, 0, resultsHolder);
    readWords_->setObjectName(QStringLiteral("learn.words"));
    results->addWidget(readWords_);
    linkProblems_ = new KeyedRows(KeyedRows::Look{.spacing = 8}, resultsHolder);
    results->addWidget(linkProblems_);
    readNote_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0, resultsHolder);
    readNote_->setObjectName(QStringLiteral("learn.readNote"));
    results->addWidget(readNote_);
    layout->addWidget(resultsHolder);
    found_ = new KeyedRows(this);
    layout->addWidget(found_);

    connect(editor_, &BusinessSourcesEditor::changed, this, &BusinessLearnSection::render);
    connect(&needs_.store, &BusinessStore::changed, this, &BusinessLearnSection::render);
    // This comes last because render() uses the widgets made above. It also sets the first state
    // of "Read", which is off while there are no sources.
    render();
}

// The button is disabled under the same two conditions, but this method is public and can be
// called without the button, so both are checked here too.
void BusinessLearnSection::learn() {
    if (needs_.store.reading() || editor_->sources().isEmpty()) return;
    const BusinessSources sources = editor_->sources();
    // Not tied to the section: the read runs to its end in the store.
    [](QPointer<BusinessStore> store, BusinessSources sent) -> QCoro::Task<> {
        // The store and the sources are parameters, not captures: parameters live in the
        // coroutine's frame, while captures would go with the lambda object at the end of the
        // statement. The pointer is null if the store is already gone.
        if (store) co_await store->read(sent.website, sent.links, sent.files);
    }(&needs_.store, sources);
}

// The tab is set only when another one is open, while the draft is set in both cases; its trailing
// space lets the owner type straight on.
void BusinessLearnSection::tellInChat() {
    if (needs_.router.tab() != Router::TabID::ops) needs_.router.setTab(Router::TabID::ops);
    needs_.router.setAskDraft(QStringLiteral("Here is what my business does: "));
}

// The link's own words win whatever its action is. Without them, an action other than
// "check_address", or none, gets the screenshot advice.
QString BusinessLearnSection::linkProblemWords(const BusinessProfileView::LinkResult& link) {
    if (link.words) return *link.words;
    if (link.action == QLatin1String("check_address")) return QStringLiteral("I could not reach that page. Check the address.");
    return QStringLiteral("I could not read that page. Add a screenshot instead.");
}

void BusinessLearnSection::render() {
    const BusinessStore& store = needs_.store;
    const bool reading = store.reading();
    BotViewInput face = face_->input();
    // The face gets new input only when busy flips; otherwise each edit in the editor would hand
    // it the same input again.
    if (face.busy != reading) {
        face.busy = reading;
        face_->setInput(face);
    }
    read_->setText(reading ? QStringLiteral("Reading") : QStringLiteral("Read"));
    read_->setAccessibleName(read_->text());
    // Off during a read, so a second one cannot be started from here, and off with no sources.
    // Adding a source comes back to this line through the editor's changed signal.
    read_->setEnabled(!reading && !editor_->sources().isEmpty());
    problem_->setVisible(store.problem().has_value());
    problem_->setText(store.problem().value_or(QString()));

    // The results and the card follow the store's answers only: typing in the editor leaves them be.
    const std::optional<BusinessProfileView>& read = store.lastRead();
    const std::optional<QString> words = read ? read->words : std::nullopt;
    readWords_->setText(words.value_or(QString()));
    readWords_->setVisible(words.has_value());
    // A link with no `ok` value counts as read: of three links with true, false and no value, one
    // gets a block.
    QList<BusinessProfileView::LinkResult> failed;
    if (read)
        for (const BusinessProfileView::LinkResult& link : read->links.value_or(QList<BusinessProfileView::LinkResult>{}))
            if (!link.ok.value_or(true)) failed.append(link);
    // Blocks are keyed by url, so a link that fails again is matched to its block and gets its
    // words refreshed.
    linkProblems_->setItems(
        failed, [](const BusinessProfileView::LinkResult& link) { return link.url; },
        [](const BusinessProfileView::LinkResult& link) {
            auto* block = new QWidget;
            block->setObjectName(QStringLiteral("learn.linkProblem"));
            auto* lines = new QVBoxLayout(block);
            lines->setContentsMargins(0, 0, 0, 0);
            lines->setSpacing(2);
            // The url is set here and not in the update function: it is the key, so it cannot
            // differ for a kept block.
            lines->addWidget(new QLText(link.url, QLFont::footnote(), QLText::Tone::secondary, 1, block));
            auto* said = new QLText(QString(), QLFont::footnote(), QLText::Tone::primary, 0, block);
            said->setObjectName(QStringLiteral("learn.linkProblem.words"));
            lines->addWidget(said);
            auto* screenshot = new QLText(QStringLiteral("Add a screenshot with Photos above."), QLFont::footnote(), QLText::Tone::secondary, 0, block);
            screenshot->setObjectName(QStringLiteral("learn.linkProblem.screenshot"));
            lines->addWidget(screenshot);
            return block;
        },
        [](QWidget* block, const BusinessProfileView::LinkResult& link) {
            // Both lookups go by object name and are used without a null check, so the names must
            // match those given where the block is made.
            block->findChild<QLText*>(QStringLiteral("learn.linkProblem.words"))->setText(linkProblemWords(link));
            block->findChild<QLText*>(QStringLiteral("learn.linkProblem.screenshot"))->setVisible(link.action == QLatin1String("add_screenshot"));
        });
    linkProblems_->setVisible(!failed.isEmpty());
    const std::optional<QString> note = read ? read->note : std::nullopt;
    readNote_->setText(note.value_or(QString()));
    readNote_->setVisible(note.has_value());
    // The block stands only while the last read has something to show: an empty one would leave a gap.
    results_->setVisible(words.has_value() || !failed.isEmpty() || note.has_value());

    const std::optional<BusinessProfileView>& profile = store.profile();
    QStringList cards;
    // Zero or one card under a fixed key, so a changed profile reaches the same card through
    // present(). The functions below dereference the profile for an item of this list, and an item
    // needs a profile.
    if (showsFoundCard_ && profile && profile->checkCount() > 0) cards.append(QStringLiteral("found"));
    found_->setItems(
        cards, [](const QString& card) { return card; },
        [this, &profile](const QString&) -> QWidget* { return new BusinessFoundCard(needs_.kit, needs_.model, *profile, openReview_, false); },
        [this, &profile](QWidget* card, const QString&) { static_cast<BusinessFoundCard*>(card)->present(needs_.model, *profile); });
    found_->setVisible(!cards.isEmpty());
}

#include "moc_BusinessLearnSection.cpp"
