/*
 * Shows one read of the business while it runs, fails or finishes, and offers the next step. The
 * fixed widgets are built once; after that each change of the store runs sync, which plays the
 * one-time effects by comparing the store with the values last seen and then has render fill and
 * show the widgets. What the person does goes to the store or to a callback in needs_, and a store
 * change returns through sync. Text set by code is guarded by settingName_ and settingSentence_,
 * so it is not taken for typing.
 */
#include "Quorlith/FirstRun/WorkScreen.h"

#include "Quorlith/BotFace/BotLook.h"
#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Platform/LowPower.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/GrowingField.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Stores/Business/BusinessStore.h"
#include "Quorlith/Stores/FirstRun/FirstRunStore.h"
#include "Quorlith/Platform/ImageDecode.h"
#include "Quorlith/Platform/OnPool.h"

#include <QAccessible>
#include <QFuture>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QUuid>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcoronetworkreply.h>

namespace {

// In bytes. It is tested against the running download and again on the finished data; a logo of
// exactly 1000000 bytes still passes.
constexpr qint64 logoLimit = 1000000;

// The row-arrival spring, or the 0.18 s ease-in-out under either reduce-motion switch.
QLMotion::Animation rowArrival() {
    return QLMotion::spring(QLMotion::response(QLMotion::Kind::rowArrival), QLMotion::dampingFraction(QLMotion::Kind::rowArrival));
}

// A did row turning done: its tick comes in on a quicker spring than the rows.
QLMotion::Animation tickArrival() { return QLMotion::spring(0.24, 0.82); }

QWidget* glyph(const QString& name, const char* fallback, QWidget* parent, QLText::Tone tone = QLText::Tone::secondary) {
    // The fallback is looked up even when the first name is found, because the argument of
    // value_or is evaluated first. So the fallback has to be a known symbol itself: value() has no
    // answer for an empty result.
    auto* icon = new QLGlyph(SymbolName::find(name).value_or(SymbolName::find(QString::fromLatin1(fallback)).value()), 17, false, parent);
    icon->setColor(QLText::toneColor(tone));
    return icon;
}

QFuture<QImage> decodeOffThread(QByteArray data) {
    // The task captures the bytes by value, so they outlive this call while the pool works on
    // them.
    return onPool([data] { return ImageDecode::fromBytes(data, ImageDecode::defaultLimitMB, ImageDecode::Turn::asStored); });
}

// A found row's logo: only an http or https image of at most 1 MB, decoded off the GUI thread; a
// clear 28 x 28 space while loading or when it does not load.
class FoundLogo final : public QWidget {
public:
    FoundLogo(QNetworkAccessManager* network, const QString& link, QWidget* parent) : QWidget(parent) {
        setFixedSize(28, 28);
        const QUrl url(link, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        // Strict parsing rejects a malformed link instead of mending it. A rejected link, an empty
        // one or a missing network manager starts no request, and image_ stays null.
        if (!network || !url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) return;
        load(this, network, url);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // A null image stands for still loading, refused and failed alike, and paints nothing.
        if (image_.isNull()) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 6, 6);
        painter.setClipPath(clip);
        // Fits the whole image and centres it: 100 x 50 becomes 28 x 14, drawn 7 pixels down. The
        // rounded clip belongs to the 28 x 28 square, so a flat image like that keeps its square
        // corners.
        const QSize fitted = image_.size().scaled(size(), Qt::KeepAspectRatio);
        painter.drawImage(QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted), image_);
    }

private:
    // Static and given a QPointer, because the row can be deleted during either wait. self has to
    // be tested after each co_await before it is used; a plain this would dangle.
    static QCoro::Task<> load(QPointer<FoundLogo> self, QNetworkAccessManager* network, QUrl url) {
        QNetworkRequest request(url);
        // Redirects are followed, except from https down to http.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setTransferTimeout(15000);
        QNetworkReply* reply = network->get(request);
        // abort() finishes the reply with an error, which ends the wait below and stops at the
        // error test. The reply is also the connection's context, so the connection goes when the
        // reply does.
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
            if (received > logoLimit) reply->abort();
        });
        co_await qCoro(reply).waitForFinished();
        // Deletion waits for the event loop, so the reply can still be read below. Everything
        // needed from it must be taken before the next co_await, since it may be gone after that.
        reply->deleteLater();
        if (!self || reply->error() != QNetworkReply::NoError) co_return;
        // The address after any redirects, which need not be the one the constructor checked; so
        // its scheme is checked again.
        const QUrl landed = reply->url();
        if (landed.scheme() != QLatin1String("http") && landed.scheme() != QLatin1String("https")) co_return;
        QByteArray data = reply->readAll();
        // The progress test acts only when a progress signal arrives, so the complete body is
        // measured once more before it is decoded.
        if (data.size() > logoLimit) co_return;
        const QImage image = co_await decodeOffThread(std::move(data));
        if (!self) co_return;
        self->image_ = image;
        self->update();
    }

    QImage image_;
};

}

WorkScreen::WorkScreen(FirstRunScreenNeeds needs, QWidget* parent) : FirstRunScreen(parent), needs_(std::move(needs)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    page_ = new FirstRunPage(96, 56, this);
    outer->addWidget(page_);
    column_ = page_->content();
    // Screen readers hear arrivals through this line's name changes.
    status_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 1, this);
    FirstRunUi::identify(status_, QStringLiteral("firstrun.status"));
    status_->setFixedHeight(1);
    column_->addWidget(status_);
    makeForm();
    // What the store already holds counts as seen before the first sync, so a screen made in the
    // middle of a run does not announce old rows or an old finish.
    arrivalsSeen_ = needs_.store.arrivals();
    goHomeSeen_ = needs_.store.goHomeShown();
    connect(&needs_.store, &FirstRunStore::changed, this, &WorkScreen::sync);
    sync();
}

WorkScreen::~WorkScreen() = default;

QWidget* WorkScreen::announcer() const { return status_; }

// The button object exists in all states, so hasPrimary_, set by render, tells whether it
// currently stands for an action.
QAbstractButton* WorkScreen::primaryButton() const { return hasPrimary_ ? primary_ : nullptr; }

bool WorkScreen::breathing() const { return breath_ && breath_->state() == QAbstractAnimation::Running; }

// The titles double as keys: renderFailure shows the buttons whose text is in this list. A title
// changed here must also change in makeForm, both in its list and in its click handler. Kinds not
// named here offer nothing.
QStringList WorkScreen::alternatives(FirstRunFailure::Kind kind) {
    switch (kind) {
    case FirstRunFailure::Kind::unreachable: return {QStringLiteral("Add a photo"), QStringLiteral("Tell me instead")};
    case FirstRunFailure::Kind::blocked: return {QStringLiteral("Tell me instead")};
    case FirstRunFailure::Kind::needsAI: return {QStringLiteral("Use my own AI"), QStringLiteral("Tell me instead")};
    default: return {};
    }
}

// Chooses the button from the store alone; the id it returns becomes the button's object name and
// so decides what a press does. A failure is judged first and hides the later cases.
std::optional<WorkScreen::Primary> WorkScreen::primaryFor(const FirstRunStore& store) {
    const FirstRunStore::Work& work = store.work();
    if (work.state == FirstRunStore::Work::State::failed && work.failure) {
        switch (work.failure->kind) {
        case FirstRunFailure::Kind::blocked: return Primary{QStringLiteral("Add a screenshot"), QStringLiteral("firstrun.screenshot")};
        case FirstRunFailure::Kind::empty: return Primary{QStringLiteral("Go"), QStringLiteral("firstrun.go")};
        case FirstRunFailure::Kind::needsAI: return std::nullopt;
        default: return Primary{QStringLiteral("Try again"), QStringLiteral("firstrun.retry")};
        }
    }
    const bool done = work.state == FirstRunStore::Work::State::done;
    // Saving comes before going home. A preview that is done offers to save the bot even if
    // goHomeShown is false, while outside a preview a done read without goHomeShown has no button
    // yet.
    if (store.previewOnly() && (store.goHomeShown() || done)) return Primary{saveLabel, QStringLiteral("firstrun.savebot")};
    if (store.goHomeShown()) return Primary{QStringLiteral("Go home"), QStringLiteral("firstrun.gohome")};
    return std::nullopt;
}

void WorkScreen::announce(const QString& text) {
    announced_ = text;
    status_->setText(text);
    status_->setAccessibleName(text);
    // Sent by hand so that a text equal to the last one, such as two rows with the same title,
    // still raises an event.
    QAccessibleEvent event(status_, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void WorkScreen::sync() {
    const FirstRunStore& store = needs_.store;
    using State = FirstRunStore::Work::State;
    // Feedback and announcements follow changes, not the first showing.
    if (store.arrivals() != arrivalsSeen_) {
        // The count is compared for any difference, not for growth, so a store that starts over is
        // followed too. If several rows arrived since the last sync, just the last of them is
        // announced.
        arrivalsSeen_ = store.arrivals();
        if (!store.rows().isEmpty()) {
            const FirstRunRow& row = store.rows().last();
            if (const FirstRunRow::Found* found = row.found())
                announce(found->detail ? found->title + QStringLiteral(", ") + *found->detail : found->title);
            else if (const FirstRunRow::Did* did = row.did()) announce(did->title);
            else if (const FirstRunRow::Needs* needs = row.needs()) announce(needs->title);
        }
    }
    if (store.goHomeShown() != goHomeSeen_) {
        // Turning false is recorded without a word, so the next time it turns true is announced
        // again.
        goHomeSeen_ = store.goHomeShown();
        if (goHomeSeen_) announce(QStringLiteral("Done. Go home."));
    }
    // A negative stateSeen_ means that no state has been seen yet: the first sync records the
    // state without haptics, even if the read is already done or failed. Later syncs in the same
    // state skip this block, so one ending is felt once.
    if (int(store.work().state) != stateSeen_) {
        // A read that ends done is felt (the desktop's haptics are a quiet stand-in).
        if (stateSeen_ >= 0 && store.work().state == State::done) needs_.kit.haptics().success();
        // A read that fails is felt too, unless it only found nothing to read.
        if (stateSeen_ >= 0 && store.work().state == State::failed && store.work().failure &&
            store.work().failure->kind != FirstRunFailure::Kind::empty)
            needs_.kit.haptics().error();
        stateSeen_ = int(store.work().state);
    }
    // A read can start while the screen is hidden; showEvent then starts the breathing. This call
    // repeats with each store change, which breathe has to bear.
    breathe(store.work().state == State::reading && isVisible());

    // Starts from a copy of the face's present input, so settings not touched here keep their
    // values.
    BotViewInput input = needs_.face.input();
    input.look = store.botLook();
    input.playful = false;
    input.busy = store.work().state == State::reading;
    const bool wantsEvent = store.work().state == State::done;
    // The success event is made once on reaching done and then kept. Making one at each sync would
    // hand the face a new event with each store change. Leaving done clears it, so the next
    // finished read gets its own.
    if (wantsEvent && !input.event) input.event = BotEventTrigger::make(BotEvent::success);
    if (!wantsEvent) input.event.reset();
    // The face is given an input only when one of these four parts differs, so store changes that
    // do not concern it leave it undisturbed.
    if (!(input.look == needs_.face.input().look) || input.busy != needs_.face.input().busy || input.event != needs_.face.input().event ||
        input.playful != needs_.face.input().playful)
        needs_.face.setInput(input);

    render();
}

void WorkScreen::makeForm() {
    // The head, the failure and the results are all built here side by side; which of them show is
    // left to render. Pointers set here are used by render without a test, so this has to run
    // before the first sync.
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column_->addWidget(body);

    // The head: a plain line while reading or after most failures, else the business name, which a
    // press turns into a field.
    headText_ = new QLText(QString(), FirstRunUi::largeTitle(), QLText::Tone::primary, 2, body);
    column->addWidget(headText_);
    nameHolder_ = new QWidget(body);
    auto* nameColumn = new QVBoxLayout(nameHolder_);
    nameColumn->setContentsMargins(0, 0, 0, 0);
    nameColumn->setSpacing(4);
    nameLineText_ = new QLText(QString(), FirstRunUi::largeTitle(), QLText::Tone::primary, 0, nullptr);
    nameLine_ = new QLRowButton(nameLineText_, nameHolder_);
    nameLine_->setAccessibleDescription(QStringLiteral("Click to change the name"));
    connect(nameLine_, &QAbstractButton::clicked, this, &WorkScreen::editName);
    nameColumn->addWidget(nameLine_);
    nameRow_ = new QWidget(nameHolder_);
    auto* row = new QHBoxLayout(nameRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new QLText(QStringLiteral("You are"), FirstRunUi::largeTitle(), QLText::Tone::primary, 1, nameRow_));
    // The name grows from one line to three as it wraps; Return commits it.
    auto* field = new QPlainTextEdit(nameRow_);
    field->setPlaceholderText(QStringLiteral("Name"));
    field->setFont(FirstRunUi::largeTitle());
    field->setFrameShape(QFrame::NoFrame);
    field->setTabChangesFocus(true);
    field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    field->viewport()->setAutoFillBackground(false);
    field->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    GrowingField::attach(field, 1, nameMaxLines, 0);
    FirstRunUi::identify(field, QStringLiteral("firstrun.businessname"), QStringLiteral("Name"));
    connect(field, &QPlainTextEdit::textChanged, this, [this, field] {
        // editName fills the field under this flag, so copying the store's name in does not count
        // as typing. Real typing reaches the store at each change, untrimmed; commitName trims the
        // name it sends.
        if (settingName_) return;
        needs_.store.setBusinessName(field->toPlainText());
    });
    // Needed for Return and Escape: without the filter, Return would put a line break into the
    // name instead of committing it.
    field->installEventFilter(this);
    row->addWidget(field, 1);
    nameEdit_ = field;
    nameColumn->addWidget(nameRow_);
    nameProblemText_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0, nameHolder_);
    FirstRunUi::identify(nameProblemText_, QStringLiteral("firstrun.nameproblem"));
    nameColumn->addWidget(nameProblemText_);
    column->addWidget(nameHolder_);

    about_ = new QLText(QString(), FirstRunUi::title3(), QLText::Tone::secondary, 0, body);
    FirstRunUi::identify(about_, QStringLiteral("firstrun.about"));
    column->addWidget(about_);

    // A failure: its advice, the sentence field for a read that found nothing, the alternatives.
    failure_ = new QWidget(body);
    auto* failureColumn = new QVBoxLayout(failure_);
    failureColumn->setContentsMargins(0, 0, 0, 0);
    failureColumn->setSpacing(16);
    advice_ = new QLText(QString(), FirstRunUi::title3(), QLText::Tone::secondary, 0, failure_);
    FirstRunUi::identify(advice_, QStringLiteral("firstrun.failline"));
    failureColumn->addWidget(advice_);
    sentence_ = FirstRunUi::sentenceField(failure_);
    connect(sentence_, &QPlainTextEdit::textChanged, this, [this] {
        if (settingSentence_) return;
        // The draft is saved last, so that it holds both the new words and the choice to use the
        // sentence.
        needs_.store.setAbout(sentence_->toPlainText());
        needs_.store.setUseSentence(true);
        needs_.store.saveDraft();
    });
    failureColumn->addWidget(sentence_);
    auto* alternatives = new QVBoxLayout;
    alternatives->setSpacing(0);
    // Every alternative any failure offers, in the order they come; each failure shows its own.
    for (const QString& title : {QStringLiteral("Use my own AI"), QStringLiteral("Add a photo"), QStringLiteral("Tell me instead")}) {
        auto* button = new QLButton(title, QLButtonStyle{QLButtonKind::tertiary, QLButtonSize::regular, false}, failure_);
        FirstRunUi::identify(button, QStringLiteral("firstrun.alt.") + title, title);
        // The title decides the action. Adding a photo and telling in a sentence both go back to
        // the show screen; they differ in whether sentence mode is switched on.
        connect(button, &QAbstractButton::clicked, this, [this, title] {
            if (title == QLatin1String("Use my own AI")) needs_.showAddAI();
            else backToShow(title == QLatin1String("Tell me instead"));
        });
        alternatives->addWidget(button, 0, Qt::AlignLeft);
        alternatives_.append(button);
    }
    failureColumn->addLayout(alternatives);
    column->addWidget(failure_);

    // The read: its stages, then what it found, did and needs.
    results_ = new QWidget(body);
    auto* resultsColumn = new QVBoxLayout(results_);
    resultsColumn->setContentsMargins(0, 0, 0, 0);
    resultsColumn->setSpacing(16);
    stagesSlot_ = new QVBoxLayout;
    stagesSlot_->setContentsMargins(0, 0, 0, 0);
    resultsColumn->addLayout(stagesSlot_);
    // Builds a titled block and hands its row list back through the rows reference. The inset also
    // picks the spacing: 36 gives rows with no gap between them, while the negative value used for
    // the last section gives a gap of 12.
    const auto section = [this, resultsColumn](const QString& title, KeyedRows*& rows, qreal inset) {
        auto* block = new QWidget(results_);
        auto* blockColumn = new QVBoxLayout(block);
        blockColumn->setContentsMargins(0, 0, 0, 0);
        blockColumn->setSpacing(12);
        blockColumn->addWidget(new QLSectionHeader(title, std::nullopt, {}, block));
        rows = new KeyedRows(KeyedRows::Look{Qt::Vertical, inset >= 0 ? 0 : 12, inset}, block);
        blockColumn->addWidget(rows);
        resultsColumn->addWidget(block);
        return block;
    };
    foundSection_ = section(QStringLiteral("What I found"), foundRows_, 36);
    didSection_ = section(QString(), didRows_, 36);
    // This section is made with an empty title, as its wording depends on whether the store is in
    // preview; renderResults fills it in through this pointer.
    didHeader_ = didSection_->findChild<QLSectionHeader*>();
    needsSection_ = section(QStringLiteral("Needs you"), needsRows_, -1);
    slow_ = new QLText(FirstRunStore::slowLine, QLFont::subheadline(), QLText::Tone::secondary, 0, results_);
    FirstRunUi::identify(slow_, QStringLiteral("firstrun.slow"), FirstRunStore::slowLine);
    resultsColumn->addWidget(slow_);
    column->addWidget(results_);

    // One primary button: its title and action follow the state. Hidden, it keeps its place unless
    // the state shows no button at all.
    primary_ = FirstRunUi::primary(QString(), QString(), this);
    connect(primary_, &QAbstractButton::clicked, this, [this] {
        // render writes the current id into the object name, so a single connection serves all
        // states. A new id in primaryFor needs a branch here, or its button will do nothing.
        const QString id = primary_->objectName();
        if (id == QLatin1String("firstrun.screenshot")) backToShow(false);
        else if (id == QLatin1String("firstrun.go")) needs_.go();
        else if (id == QLatin1String("firstrun.retry")) needs_.store.startReading();
        else if (id == QLatin1String("firstrun.savebot")) needs_.saveBot();
        else if (id == QLatin1String("firstrun.gohome")) needs_.goHome();
    });
    page_->setPrimary(primary_);
}

void WorkScreen::fadeShown(QWidget* widget, bool shown) {
    // The wanted state is kept as a property, because visibility cannot tell it: a widget that is
    // fading out is still visible, and one inside a hidden parent is not visible though wanted.
    // Repeated calls for the same state return here and leave a running fade alone.
    const QVariant was = widget->property("fadeShown");
    if (was.isValid() && was.toBool() == shown) return;
    widget->setProperty("fadeShown", shown);
    // The first state, or a screen not on view, is taken at once.
    if (!was.isValid() || !isVisible()) {
        widget->setVisible(shown);
        return;
    }
    if (shown) {
        widget->show();
        QLTransition::arrive(widget, {}, rowArrival(), &needs_.kit.lowPower());
        return;
    }
    const QPointer<QWidget> gone(widget);
    QLTransition::leave(widget, {}, rowArrival(), &needs_.kit.lowPower(), [gone] {
        // The widget may have been wanted again while it was fading out. The property then reads
        // true, and this late callback must not hide it.
        if (gone && !gone->property("fadeShown").toBool()) gone->hide();
    });
}

void WorkScreen::render() {
    const FirstRunStore& store = needs_.store;
    using State = FirstRunStore::Work::State;
    const bool failed = store.work().state == State::failed && store.work().failure;
    const bool emptyFailure = failed && store.work().failure->kind == FirstRunFailure::Kind::empty;
    renderHead();
    // A read that found nothing keeps its about line, because it shows the business name as its
    // head; other failures replace both with their own headline and advice.
    const bool aboutShows = store.aboutLine() && (!failed || emptyFailure);
    fadeShown(about_, aboutShows);
    // Compared before setText below, while the label still holds the old words; after it, the two
    // would match and the accessible name would stay behind.
    if (aboutShows && about_->text() != *store.aboutLine()) FirstRunUi::identify(about_, QStringLiteral("firstrun.about"), *store.aboutLine());
    if (aboutShows) about_->setText(*store.aboutLine());
    failure_->setVisible(failed);
    results_->setVisible(!failed);
    if (failed) renderFailure();
    // Runs for a failed read too, although its container is hidden: this is what retires the list
    // of stages and keeps the rows in step with the store.
    renderResults();

    const std::optional<Primary> primary = primaryFor(store);
    hasPrimary_ = primary.has_value();
    if (primary) {
        if (primary_->objectName() != primary->id || primary_->text() != primary->title)
            FirstRunUi::identify(primary_, primary->id, primary->title);
        primary_->setText(primary->title);
        // Go needs words to send, so after an empty read it is disabled while the sentence is
        // blank; three spaces trim to nothing and count as blank. In the other states the button
        // is enabled.
        primary_->setEnabled(!emptyFailure || !store.about().trimmed().isEmpty());
    }
    // needsAI shows neither a button nor the space of one.
    QSizePolicy policy = primary_->sizePolicy();
    policy.setRetainSizeWhenHidden(!(failed && store.work().failure->kind == FirstRunFailure::Kind::needsAI));
    primary_->setSizePolicy(policy);
    primary_->setVisible(hasPrimary_);
}

void WorkScreen::renderHead() {
    const FirstRunStore& store = needs_.store;
    using State = FirstRunStore::Work::State;
    const State state = store.work().state;
    const bool emptyFailure = state == State::failed && store.work().failure && store.work().failure->kind == FirstRunFailure::Kind::empty;
    // Splits the two heads. Idle, reading and failures other than an empty read get the plain
    // line; a finished read and an empty one get the name that can be edited.
    const bool plain = state == State::idle || state == State::reading || (state == State::failed && !emptyFailure);
    headText_->setVisible(plain);
    nameHolder_->setVisible(!plain);
    // The one shown carries the headline's identifier.
    if (plain) {
        // With a reading subject of sunnybakery.com the line is "Reading sunnybakery.com"; a
        // failure puts its own headline there instead.
        const QString text = state == State::failed && store.work().failure ? store.work().failure->headline()
                                                                              : QStringLiteral("Reading ") + store.readingSubject();
        headText_->setMaxLines(state == State::failed ? 4 : 2);
        headText_->setMinimumScaleFactor(state == State::failed ? 0.6 : 0.5);
        headText_->setText(text);
        FirstRunUi::identify(headText_, QStringLiteral("firstrun.headline"), text);
        nameLine_->setObjectName(QString());
        return;
    }
    headText_->setObjectName(QString());
    nameLine_->setVisible(!editing_);
    nameRow_->setVisible(editing_);
    if (!editing_) {
        const QString text = QStringLiteral("You are ") + store.businessName() + QLatin1Char('.');
        nameLineText_->setText(text);
        FirstRunUi::identify(nameLine_, QStringLiteral("firstrun.headline"), text);
    }
    // While editing the field holds what is typed; the store follows it, not the other way round.
    nameProblemText_->setVisible(nameProblem_.has_value());
    // The message outlives a new edit: commitName clears it when a save succeeds, so a failed name
    // stays explained while it is being changed.
    if (nameProblem_) {
        nameProblemText_->setText(*nameProblem_);
        nameProblemText_->setAccessibleName(*nameProblem_);
    }
}

void WorkScreen::renderFailure() {
    const FirstRunStore& store = needs_.store;
    // Dereferenced without a test: render calls this only when the state is failed and a failure
    // is present. Another caller would have to check the same.
    const FirstRunFailure& failure = *store.work().failure;
    advice_->setText(failure.advice());
    advice_->setAccessibleName(failure.advice());
    const bool empty = failure.kind == FirstRunFailure::Kind::empty;
    sentence_->setVisible(empty);
    // Set only when the store holds other words than the field (a draft read back), so typing keeps
    // its cursor and undo.
    if (empty && sentence_->toPlainText() != store.about()) {
        // setPlainText emits textChanged. Without the flag the handler would switch the store to
        // sentence mode and save a draft, though nobody typed.
        settingSentence_ = true;
        sentence_->setPlainText(store.about());
        settingSentence_ = false;
    }
    const QStringList offered = alternatives(failure.kind);
    // All the buttons stay in the layout in their building order; a failure only chooses which of
    // them are visible.
    for (QLButton* button : std::as_const(alternatives_)) button->setVisible(offered.contains(button->text()));
}

void WorkScreen::renderResults() {
    const FirstRunStore& store = needs_.store;
    const bool reading = store.work().state == FirstRunStore::Work::State::reading;
    if (reading && !store.stages().isEmpty()) {
        // One list for the whole read, so its rows tick instead of being drawn anew.
        const bool fresh = !stages_;
        if (fresh) {
            stages_ = new StageList(results_);
            stagesSlot_->addWidget(stages_);
        }
        stages_->setStages(store.stages());
        // The stages are set first, so the list arrives with its rows in place. On a hidden screen
        // it is simply there.
        if (fresh && isVisible()) FirstRunUi::arrive(stages_, StageList::curve(), 0);
    } else if (stages_) {
        // Reached when the read ends, and also when a read has no stages yet. Clearing the pointer
        // makes the next read build a new list while the old one is being retired.
        retireWidget(stages_, results_);
        stages_ = nullptr;
    }

    // Found rows. The leading symbol, the meta line and the trailing piece are made with the row:
    // a row whose make-up changes is made anew in its place.
    const QList<FirstRunRow::Found> found = store.foundRows();
    fadeShown(foundSection_, !found.isEmpty());
    // The key holds just what forces a new widget. A row with key "menu", symbol "book", a detail
    // and a count gives menu, book, meta and count, joined by the unit separator. A count going
    // from 12 to 15 leaves that key as it was, so the row is updated; gaining a detail changes it.
    // For the logo row the link and colour themselves are in the key, as its picture and swatch
    // have no update step.
    const auto foundKey = [](const FirstRunRow::Found& row) -> QString {
        QStringList key{row.key, row.symbol, row.detail ? QStringLiteral("meta") : QString()};
        if (row.key == QLatin1String("logo")) key << row.logo.value_or(QString()) << row.color.value_or(QString());
        else key << (row.count ? QStringLiteral("count") : QString());
        return key.join(QChar(0x1f));
    };
    const auto foundName = [](const FirstRunRow::Found& row) -> QString { return row.detail ? row.title + QStringLiteral(", ") + *row.detail : row.title; };
    foundRows_->setItems<QLRow>(
        found, foundKey,
        [this, &foundName](const FirstRunRow::Found& row) {
            QWidget* trailing = nullptr;
            if (row.key == QLatin1String("logo")) {
                trailing = new QWidget;
                auto* line = new QHBoxLayout(trailing);
                line->setContentsMargins(0, 0, 0, 0);
                line->setSpacing(8);
                if (row.logo) line->addWidget(new FoundLogo(needs_.network, *row.logo, trailing));
                if (row.color) {
                    auto* swatch = new QLabel(trailing);
                    swatch->setFixedSize(12, 12);
                    // The colour goes through QColor and back to its name, so the style sheet gets
                    // a plain colour value rather than the row's own text. A radius of 6 on a
                    // 12-pixel square makes a circle.
                    swatch->setStyleSheet(QStringLiteral("background: %1; border-radius: 6px;").arg(colorFromHex(*row.color).name()));
                    line->addWidget(swatch);
                }
            } else if (row.count) {
                // A count runs up from 0 once, when its row is first shown; drawn again, it stays.
                const auto counted = counted_.constFind(row.key);
                // Example: a first count of 12 runs from 0 to 12. If the row is later rebuilt with
                // 15, the new widget starts at 12 and runs to 15.
                auto* count = new FirstRunCount(counted == counted_.cend() ? 0 : *counted, nullptr);
                count->setObjectName(QStringLiteral("firstrun.count"));
                // Stored after the old value has been read, since inserting may invalidate the
                // iterator above.
                counted_.insert(row.key, *row.count);
                count->countWhenShown(*row.count);
                trailing = count;
            }
            auto* widget = new QLRow(row.title, row.detail, 2, QFont::Normal, glyph(row.symbol, "circle", nullptr), trailing);
            FirstRunUi::identify(widget, QStringLiteral("firstrun.found.") + row.key, foundName(row));
            // A row here has no press action, but Tab can still reach it, so someone using the
            // keyboard or a screen reader can go through the findings.
            widget->setFocusPolicy(Qt::TabFocus);
            arriving(widget, QStringLiteral("found.") + row.key);
            return widget;
        },
        [this, &foundName](QLRow* widget, const FirstRunRow::Found& row) {
            widget->titleText()->setText(row.title);
            // The meta line exists only in a row made with a detail. Whether there is one is part
            // of the key, so a row reaching this update still has the right make-up.
            if (widget->metaText()) widget->metaText()->setText(row.detail.value_or(QString()));
            widget->setAccessibleName(foundName(row));
            if (row.count)
                if (auto* count = widget->findChild<FirstRunCount*>(QStringLiteral("firstrun.count"))) {
                    // The value shown is remembered here too, so that a later rebuild of the row
                    // starts from it and not from an older count.
                    counted_.insert(row.key, *row.count);
                    count->countTo(*row.count);
                }
        });

    // Did rows: each keeps its row while its mark turns from working to done.
    const QList<FirstRunRow::Did> did = store.didRows();
    fadeShown(didSection_, !did.isEmpty());
    didHeader_->titleLabel()->setText(store.previewOnly() ? QStringLiteral("What I will do the moment you are in") : QStringLiteral("What I did"));
    const bool preview = store.previewOnly();
    // Puts the right mark at the end of a did row, both for a new row and for an update. Preview
    // outranks done: a row that is done still gets the hollow circle there. Outside preview the
    // mark is a spinner until done, then a checkmark.
    const auto showMark = [this, preview](QLRow* widget, const FirstRunRow::Did& row) {
        const QString kind = preview ? QStringLiteral("firstrun.mark.hollow") : row.done ? QStringLiteral("firstrun.mark.done") : QStringLiteral("firstrun.mark.working");
        QWidget* holder = widget->trailing();
        QWidget* old = holder->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        // The object name records which mark is in place. Leaving an equal one alone keeps the
        // spinner turning without a restart when other parts of the store change.
        if (old && old->objectName() == kind) return;
        QWidget* mark;
        if (preview) {
            mark = glyph(QStringLiteral("circle"), "circle", holder, QLText::Tone::tertiary);
        } else if (!row.done) {
            mark = new QLSpinner(holder);
        } else {
            auto* check = new QLGlyph("checkmark", 17, false, holder);
            check->setColor(Color::ink());
            mark = check;
            // The check comes in growing from nothing, once.
            if (!checked_.contains(row.id) && isVisible()) FirstRunUi::arrive(check, tickArrival(), 0, 0.00001);
            // Remembered even if the screen was hidden and the check did not animate, so a row
            // that finished unseen does not play its arrival later.
            checked_.insert(row.id);
        }
        mark->setAccessibleName(row.done ? QStringLiteral("Done") : QStringLiteral("Working"));
        mark->setObjectName(kind);
        // Every mark stands in the same 24 x 24 frame.
        holder->setFixedSize(markFrame, markFrame);
        // The old mark leaves the layout and is hidden at once, because its deletion waits for the
        // event loop and the two would otherwise share the frame until then.
        if (old) {
            holder->layout()->removeWidget(old);
            old->hide();
            old->deleteLater();
        }
        holder->layout()->addWidget(mark);
        holder->layout()->setAlignment(mark, Qt::AlignCenter);
        // A child added to a parent already on view stays hidden until it is shown, which is the
        // case when a mark is swapped in an existing row.
        mark->show();
    };
    // The leading symbol tells a page from a note, so it is made with the row.
    didRows_->setItems<QLRow>(
        did, [](const FirstRunRow::Did& row) -> QString { return row.id + (row.pageID ? QStringLiteral("\x1fpage") : QString()); },
        [this, &showMark](const FirstRunRow::Did& row) {
            auto* holder = new QWidget;
            auto* line = new QHBoxLayout(holder);
            line->setContentsMargins(0, 0, 0, 0);
            auto* widget = new QLRow(row.title, std::nullopt, 2, QFont::Normal,
                                     glyph(row.pageID ? QStringLiteral("doc.richtext") : QStringLiteral("doc.text"), "doc", nullptr), holder);
            FirstRunUi::identify(widget, QStringLiteral("firstrun.did.") + row.id, row.title);
            widget->setFocusPolicy(Qt::TabFocus);
            // Comes after the row is built, as showMark finds the holder through the row's
            // trailing widget and relies on the layout set on it above.
            showMark(widget, row);
            arriving(widget, QStringLiteral("did.") + row.id);
            return widget;
        },
        [&showMark](QLRow* widget, const FirstRunRow::Did& row) {
            widget->titleText()->setText(row.title);
            widget->setAccessibleName(row.title);
            showMark(widget, row);
        });

    const std::optional<FirstRunRow::Needs> needs = store.needsRow();
    fadeShown(needsSection_, needs.has_value());
    // The optional row becomes a list of none or one, so it goes through the same keyed update as
    // the others. Its key changes only when a detail appears or disappears; new wording is written
    // into the existing row.
    QList<FirstRunRow::Needs> needsList;
    if (needs) needsList.append(*needs);
    needsRows_->setItems<QLRow>(
        needsList, [](const FirstRunRow::Needs& row) -> QString { return row.detail.isEmpty() ? QStringLiteral("needs") : QStringLiteral("needs\x1fmeta"); },
        [this](const FirstRunRow::Needs& row) {
            auto* widget = new QLRow(row.title, row.detail.isEmpty() ? std::nullopt : std::optional<QString>(row.detail), 2, QFont::Normal,
                                     glyph(QStringLiteral("hand.tap"), "circle", nullptr), nullptr);
            FirstRunUi::identify(widget, QStringLiteral("firstrun.needs"), row.title);
            arriving(widget, QStringLiteral("needs"));
            return widget;
        },
        [](QLRow* widget, const FirstRunRow::Needs& row) {
            widget->titleText()->setText(row.title);
            if (widget->metaText()) widget->metaText()->setText(row.detail);
            widget->setAccessibleName(row.title);
        });
    // The store's slow flag alone is not enough: the line goes away as soon as the read is no
    // longer running.
    slow_->setVisible(store.slow() && reading);
}

void WorkScreen::arriving(QWidget* row, const QString& id) {
    // A row new to the screen comes in fading while it rises from below; rows already there stay.
    const bool fresh = !arrived_.contains(id);
    // The id is recorded even when the screen is hidden, so such rows are simply there later.
    // Callers pass the row's plain id, not the longer key used by the list: a did row rebuilt
    // because it gained a page keeps its id and does not arrive a second time.
    arrived_.insert(id);
    if (fresh && isVisible()) FirstRunUi::arrive(row, rowArrival(), 16);
}

void WorkScreen::editName() {
    if (editing_) return;
    editing_ = true;
    {
        // The flag covers both calls and is put back at the end of this block, before render runs
        // and the person can type.
        const QScopedValueRollback<bool> setting(settingName_, true);
        if (nameEdit_->toPlainText() != needs_.store.businessName()) nameEdit_->setPlainText(needs_.store.businessName());
        nameEdit_->moveCursor(QTextCursor::End);
    }
    render();
    // Focus comes after render, which is what makes the field visible and hides the button that
    // was pressed.
    nameEdit_->setFocus(Qt::OtherFocusReason);
}

void WorkScreen::commitName() {
    // Read before render hides the field, because hiding a widget takes the focus from it. The
    // keyboard then goes to the name line rather than to some other widget.
    const bool hadKeyboard = nameEdit_->hasFocus();
    editing_ = false;
    const QString name = needs_.store.businessName().trimmed();
    // The edit closes in any case; this decides only whether the name is sent. It takes a name
    // that is not blank, a signed-in run outside preview, and a business store. Typing " Sunny
    // Bakery " sends "Sunny Bakery", while the store keeps the spaces.
    const bool send = !name.isEmpty() && needs_.store.mode() == FirstRunStore::Mode::signedIn && !needs_.store.previewOnly() && needs_.business;
    render();
    if (hadKeyboard) nameLine_->setFocus(Qt::OtherFocusReason);
    if (!send) return;
    // The lambda captures nothing and takes its values as parameters, which are copied into the
    // coroutine. Captures would live in the lambda object, which is gone at the end of this
    // statement while the save is still running.
    [](QPointer<WorkScreen> self, QPointer<BusinessStore> business, QString name) -> QCoro::Task<> {
        if (!business) co_return;
        const std::optional<QString> failed = co_await business->save(QStringLiteral("name"), QJsonValue(name));
        if (!self) co_return;
        // No value means the save succeeded. A value is the message to show, and an empty one is
        // replaced by nameFallback so that a failure does not show as a blank line.
        if (!failed) self->nameProblem_.reset();
        else self->nameProblem_ = failed->isEmpty() ? nameFallback : *failed;
        self->render();
    }(this, needs_.business, name);
}

bool WorkScreen::eventFilter(QObject* watched, QEvent* event) {
    // Only the commit ends the edit: Escape in the name field does nothing (and does not leave the
    // first run: the field claims the key before the window's Escape shortcut sees it). Return commits.
    const bool key = event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress;
    // The cast holds only for key events, so other events get 0, which matches none of the keys
    // tested below.
    const int pressed = key ? static_cast<QKeyEvent*>(event)->key() : 0;
    // Both event types matter: accepting the override keeps the shortcut from firing, after which
    // the same key comes as an ordinary press and is swallowed here too.
    if (watched == nameEdit_ && key && editing_ && pressed == Qt::Key_Escape) {
        event->accept();
        return true;
    }
    if (watched == nameEdit_ && event->type() == QEvent::KeyPress && (pressed == Qt::Key_Return || pressed == Qt::Key_Enter)) {
        commitName();
        return true;
    }
    return FirstRunScreen::eventFilter(watched, event);
}

void WorkScreen::backToShow(bool sentence) {
    FirstRunStore& store = needs_.store;
    // With false the store's choice between link and sentence is left as it stands; it is not
    // switched off.
    if (sentence) store.setUseSentence(true);
    // Saved before going back, so the draft is written from the state the person is leaving.
    store.saveDraft();
    // Back from a failed read: the read resets to idle and the show screen comes.
    store.back();
}

void WorkScreen::breathe(bool on) {
    if (on && !QLMotion::reduceMotion()) {
        // sync calls this at each store change during a read. Returning here keeps one animation
        // running; starting another would make two of them set the scale.
        if (breathing()) return;
        auto* animation = new QVariantAnimation(this);
        animation->setStartValue(0.97);
        animation->setEndValue(1.05);
        animation->setDuration(1300);
        animation->setEasingCurve(QEasingCurve::InOutSine);
        animation->setLoopCount(-1);
        // Each loop lasts 1.3 seconds and the direction alternates: loop 0 grows from 0.97 to
        // 1.05, loop 1 shrinks back. One breath thus takes 2.6 seconds, and the scale does not
        // jump where loops meet.
        connect(animation, &QVariantAnimation::currentLoopChanged, animation, [animation](int loop) {
            animation->setDirection(loop % 2 ? QAbstractAnimation::Backward : QAbstractAnimation::Forward);
        });
        connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { needs_.face.setDisplayScale(value.toDouble()); });
        breath_ = animation;
        animation->start(QAbstractAnimation::DeleteWhenStopped);
        return;
    }
    // Stopping leaves the face at whatever scale the breath had reached, so the way back to rest
    // starts from there.
    if (breath_) breath_->stop();
    const double from = needs_.face.displayScale();
    // At rest already, or with motion reduced, the scale is set directly. As sync calls this
    // repeatedly outside a read, the test also avoids starting a pointless spring each time.
    if (QLMotion::reduceMotion() || qFuzzyCompare(from, 0.97)) {
        needs_.face.setDisplayScale(0.97);
        return;
    }
    QLMotion::run(this, from, 0.97, QLMotion::spring(0.24, 0.82),
                  [face = &needs_.face](const QVariant& value) { face->setDisplayScale(value.toDouble()); });
}

void WorkScreen::hideEvent(QHideEvent* event) {
    FirstRunScreen::hideEvent(event);
    // Just stops: the scale may be left between 0.97 and 1.05 while hidden, and showEvent brings
    // it back to rest or starts a new breath.
    if (breath_) breath_->stop();
}

void WorkScreen::showEvent(QShowEvent* event) {
    FirstRunScreen::showEvent(event);
    // The state is read anew here, because the read may have begun or ended while the screen was
    // hidden.
    breathe(needs_.store.work().state == FirstRunStore::Work::State::reading);
}

#include "moc_WorkScreen.cpp"
