/*
 * Holds what the user enters in the first run (the bot's name and face, links, a sentence, files),
 * the screen they are on, and how all of it is kept between launches. Simple setters signal a real
 * change, and methods that want it kept call saveDraft, which gathers edits into one delayed
 * write; flushDraft writes at once. start brings the stored draft back, and for a signed-out run
 * the pending setup as well, before the first write. Homepage and identity requests run as tasks
 * that hold the store weakly. Generation counts, raised before a cancel object is dropped, make
 * outdated homepage results and timers end without effect.
 */
#include "Quorlith/Stores/FirstRun/FirstRunStore.h"

#include "Quorlith/BotFace/SeededRandom.h"
#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Platform/SystemMotion.h"
#include "Quorlith/Stores/Chat/ChatClock.h"
#include "Quorlith/Wire/FirstRunTexts.h"
#include "Quorlith/Wire/LinkText.h"
#include "Quorlith/Wire/ServerText.h"

#include <QCoreApplication>
#include <QLoggingCategory>

// The first run's timing marks, one debug line each ("firstrun.go 1.234").
Q_LOGGING_CATEGORY(lcFirstRun, "com.kovsolutions.quorlith.firstrun")

namespace {

// Counted from the first unsaved change, not the latest: edits at 0, 100 and 150 ms give one write
// at 200 ms.
constexpr int draftDelayMs = 200;
// The pause in typing that must pass before the homepage is fetched.
constexpr int headDelayMs = 800;
// Applied when the name is confirmed, so a longer name can stand in the field until then.
constexpr int nameCut = 24;
// Limits names taken from a page title; the other guesses are not cut to it.
constexpr int guessCut = 60;

}  // namespace

const QStringList FirstRunStore::defaultNames = {
    QStringLiteral("Juno"), QStringLiteral("Milo"), QStringLiteral("Atlas"), QStringLiteral("Remy"),
    QStringLiteral("Nova"), QStringLiteral("Otis"), QStringLiteral("Wren"),  QStringLiteral("Pax"),
    QStringLiteral("Indy"), QStringLiteral("Koda"), QStringLiteral("Sage"),  QStringLiteral("Arlo")};
// The order matters to stepShape, which walks this list and wraps at its ends.
const QStringList FirstRunStore::faceShapes = {QStringLiteral("circle"), QStringLiteral("squircle"), QStringLiteral("cloud"),
                                               QStringLiteral("blob"),   QStringLiteral("droid"),    QStringLiteral("cat")};
const QStringList FirstRunStore::faceColors = {QStringLiteral("graphite"), QStringLiteral("blue"), QStringLiteral("green"),
                                               QStringLiteral("orange"),   QStringLiteral("red"),  QStringLiteral("violet")};

// Every part may be missing: preferences fall back to the standard ones, a clock and a service are
// made here, and AI counts as available until told otherwise.
FirstRunStore::FirstRunStore(Parts parts, QObject* parent)
    : QObject(parent),
      standard_(parts.standard),
      preferences_(parts.preferences ? parts.preferences : parts.standard),
      dataFolder_(std::move(parts.dataFolder)),
      clock_(parts.clock),
      service_(std::move(parts.service)),
      reduceMotion_(std::move(parts.reduceMotion)),
      randomBelow_(std::move(parts.randomBelow)),
      aiAvailable_([] { return true; }) {
    // A clock passed in is borrowed and not owned, so whoever passes it must keep it alive as long
    // as the store.
    if (!clock_) {
        ownClock_ = std::make_unique<SystemChatClock>();
        clock_ = ownClock_.get();
    }
    // Without a service of its own the store still runs: nothing reaches the outside world.
    if (!service_) service_ = std::make_unique<LiveFirstRunService>(LiveFirstRunService::Links{});
    // Draws through randomBelow_, so this has to come after that member is set.
    botName_ = defaultNames.at(qsizetype(draw(quint64(defaultNames.size()))));
    t0_ = clock_->now();
    draftTimer_.setSingleShot(true);
    draftTimer_.setInterval(draftDelayMs);
    connect(&draftTimer_, &QTimer::timeout, this, &FirstRunStore::flushDraft);
}

FirstRunStore::~FirstRunStore() {
    // A draft still waiting for its timer would be lost with the store, so it is written while all
    // members are whole.
    flushDraft();
    // Aborting the requests still out resumes their tasks at once, while this object is half gone:
    // the new generations make them return without touching it.
    ++readGeneration_;
    ++headGeneration_;
    ++stageGeneration_;
    readCancel_.reset();
    headCancel_.reset();
}

ChatClock& FirstRunStore::clock() const { return *clock_; }

bool FirstRunStore::reduceMotion() const {
    // A function passed in decides alone; the system setting and the command-line switch are not
    // asked then.
    if (reduceMotion_) return reduceMotion_();
    return SystemMotion::reduceMotion() || QCoreApplication::arguments().contains(QStringLiteral("-QLReduceMotion"));
}

// The result is used directly as a list index, so it must lie from 0 to below - 1. For twelve
// names that is 0 to 11.
quint64 FirstRunStore::draw(quint64 below) const { return randomBelow_ ? randomBelow_(below) : systemRandomBelow(below); }

// --- Fields -----------------------------------------------------------------------------------------

namespace {
// Reports whether the value really changed. The setters signal just then, so a view that writes
// back the value it was given starts no endless round of signals.
template <class T>
bool assign(T& field, T value) {
    if (field == value) return false;
    field = std::move(value);
    return true;
}
}

// This setter and those after it store and signal but do not save. A caller that wants the change
// to outlast the launch also calls saveDraft.
void FirstRunStore::setActive(bool active) { if (assign(active_, active)) Q_EMIT changed(); }
void FirstRunStore::setScreen(Screen screen) { if (assign(screen_, screen)) Q_EMIT changed(); }
void FirstRunStore::setBotName(const QString& name) { if (assign(botName_, name)) Q_EMIT changed(); }
void FirstRunStore::setBotShape(const QString& shape) { if (assign(botShape_, shape)) Q_EMIT changed(); }
void FirstRunStore::setBotColor(const QString& color) { if (assign(botColor_, color)) Q_EMIT changed(); }
void FirstRunStore::setLink(const QString& link) { if (assign(link_, link)) Q_EMIT changed(); }
void FirstRunStore::setAbout(const QString& about) { if (assign(about_, about)) Q_EMIT changed(); }
void FirstRunStore::setUseSentence(bool useSentence) { if (assign(useSentence_, useSentence)) Q_EMIT changed(); }
void FirstRunStore::setNote(std::optional<QString> note) { if (assign(note_, std::move(note))) Q_EMIT changed(); }
void FirstRunStore::setBusinessName(const QString& name) { if (assign(businessName_, name)) Q_EMIT changed(); }
void FirstRunStore::setWantsSignUp(bool wants) { if (assign(wantsSignUp_, wants)) Q_EMIT changed(); }
void FirstRunStore::setWork(Work work) { if (assign(work_, std::move(work))) Q_EMIT changed(); }
void FirstRunStore::setBotSaved(bool saved) { if (assign(botSaved_, saved)) Q_EMIT changed(); }

void FirstRunStore::setAiAvailable(std::function<bool()> aiAvailable) {
    // startReading calls this function without checking it, so an empty one is replaced by one
    // that says yes.
    aiAvailable_ = aiAvailable ? std::move(aiAvailable) : [] { return true; };
    Q_EMIT changed();
}

// These words are stored in the draft and read back by screenNamed. If one changes on one side
// alone, older drafts open on the birth screen.
QString FirstRunStore::screenName(Screen screen) {
    switch (screen) {
    case Screen::birth: return QStringLiteral("birth");
    case Screen::show: return QStringLiteral("show");
    case Screen::work: return QStringLiteral("work");
    }
    return QStringLiteral("birth");
}

std::optional<FirstRunStore::Screen> FirstRunStore::screenNamed(const QString& name) {
    if (name == QLatin1String("birth")) return Screen::birth;
    if (name == QLatin1String("show")) return Screen::show;
    if (name == QLatin1String("work")) return Screen::work;
    return std::nullopt;
}

// --- Lifecycle --------------------------------------------------------------------------------------

void FirstRunStore::start(Mode mode, std::function<bool()> aiAvailable) {
    // The mode is set before anything is written, because writeDraftNow uses it to decide whether
    // the pending setup is stored too.
    mode_ = mode;
    aiAvailable_ = aiAvailable ? std::move(aiAvailable) : [] { return true; };
    // Marks are counted from here, so the old ones go together with the old starting time.
    t0_ = clock().now();
    marks_.clear();
    mark(QStringLiteral("signedIn"));
    if (const std::optional<FirstRunDraft> draft = FirstRunDraft::load(dataFolder_)) {
        // An empty stored name keeps the one drawn at random in the constructor.
        if (!draft->botName.isEmpty()) botName_ = draft->botName;
        botShape_ = draft->botShape;
        botColor_ = draft->botColor;
        link_ = draft->link;
        about_ = draft->about;
        useSentence_ = draft->useSentence;
        const Screen screen = screenNamed(draft->screen).value_or(Screen::birth);
        // A read is never resumed across launches.
        screen_ = screen == Screen::work ? Screen::show : screen;
    } else {
        screen_ = Screen::birth;
    }
    // Runs after the draft is loaded: the pending setup's name and face win over the draft's,
    // while its link and sentence fill just what the draft left empty.
    if (mode_ == Mode::signedOut)
        if (const std::optional<PendingSetup> pending = storedPending()) applyPending(*pending);
    active_ = true;
    Q_EMIT changed();
    saveDraft();
    // Written at once instead of after the delay, with the draft and the pending setup already
    // merged.
    flushDraft();
    runPing(this);
}

// Opens the run again on the show screen with the fields as they stand in memory; no stored draft
// is loaded.
void FirstRunStore::reopen(Mode mode) {
    mode_ = mode;
    if (preferences_) preferences_->remove(laterKey);
    work_ = Work{};
    screen_ = Screen::show;
    saveDraft();
    flushDraft();
    active_ = true;
    Q_EMIT changed();
}

void FirstRunStore::mark(const QString& name) {
    // The first time a mark is set is the one that counts, so a second go does not move the time
    // of the first.
    if (marks_.contains(name)) return;
    const double seconds = double(t0_.msecsTo(clock().now())) / 1000.0;
    marks_.insert(name, seconds);
    qCDebug(lcFirstRun, "firstrun.%s %.*f", qPrintable(name), 3, seconds);
}

// The name and face are taken over, while link, sentence and files are filled in where the store
// has none.
void FirstRunStore::applyPending(const PendingSetup& pending) {
    if (!pending.botName.isEmpty()) botName_ = pending.botName;
    botShape_ = pending.botShape;
    botColor_ = pending.botColor;
    if (link_.isEmpty()) link_ = pending.website;
    if (about_.isEmpty() && pending.about) {
        about_ = *pending.about;
        // Sentence mode comes on just when the sentence was taken from the pending setup and has
        // text.
        useSentence_ = !pending.about->isEmpty();
    }
    // The kept copies come back too: a relaunch while signed out must not lose the picked files (the
    // next save would otherwise find an empty list and delete the copies).
    if (files_.isEmpty()) files_ = pending.loadFiles(dataFolder_).files;
    Q_EMIT changed();
}

std::optional<PendingSetup> FirstRunStore::storedPending() const {
    return preferences_ ? PendingSetup::load(*preferences_) : std::nullopt;
}

void FirstRunStore::saveDraft() {
    draftDirty_ = true;
    // A running timer is not started again, so steady typing still reaches the disk instead of
    // pushing the write off each time.
    if (!draftTimer_.isActive()) draftTimer_.start();
}

void FirstRunStore::flushDraft() {
    draftTimer_.stop();
    // With nothing changed since the last write this does nothing, so callers can flush freely.
    if (!draftDirty_) return;
    draftDirty_ = false;
    writeDraftNow();
}

void FirstRunStore::writeDraftNow() {
    FirstRunDraft draft;
    draft.screen = screenName(screen_);
    draft.botName = botName_;
    draft.botShape = botShape_;
    draft.botColor = botColor_;
    draft.link = link_;
    draft.about = about_;
    draft.useSentence = useSentence_;
    draft.save(dataFolder_);
    // The draft file is written in both modes. The pending setup is for a run that still has no
    // account.
    if (mode_ != Mode::signedOut || !preferences_) return;
    // Starts from the stored setup so that what is not set here, such as saidYes, stays as it was.
    PendingSetup pending = storedPending().value_or(PendingSetup{});
    pending.botName = botName_;
    pending.botShape = botShape_;
    pending.botColor = botColor_;
    const QStringList links = splitLinks(link_);
    const QString trimmedAbout = trimBlanksAndLineBreaks(about_);
    pending.about = trimmedAbout.isEmpty() ? std::nullopt : std::optional<QString>(trimmedAbout);
    pending.business = guessedBusinessName();
    // The first link goes in as the website and the rest as further links, the same split
    // guessedBusinessName uses.
    pending.updateSources(links.isEmpty() ? QString() : links.first(), links.mid(1), files_, dataFolder_);
    pending.save(*preferences_);
}

// Ends the run in either mode. A signed-in run drops its draft; a signed-out one writes it, so it
// can be picked up again.
void FirstRunStore::close(bool later) {
    if (standard_) standard_->setFlag(onboardedKey, true);
    if (preferences_) {
        const bool readOrReading = work_.state == Work::State::reading || work_.state == Work::State::done;
        // The later flag is for leaving with nothing read: leaving on the show screen or after a
        // failed read sets it, while leaving during or after a read clears it.
        if (later && !readOrReading) preferences_->setFlag(laterKey, true);
        else preferences_->remove(laterKey);
    }
    if (mode_ == Mode::signedIn) {
        // A write still waiting would bring the draft back.
        draftDirty_ = false;
        draftTimer_.stop();
        FirstRunDraft::removeFile(dataFolder_);
    } else {
        flushDraft();
    }
    setActive(false);
}

void FirstRunStore::leaveToHome() {
    close(true);
    // The identity goes out here if no save has succeeded yet; a signed-out run has no account to
    // save it to.
    if (mode_ == Mode::signedOut || botSaved_) return;
    saveIdentityInBackground(botName_, botColor_, botShape_);
}

void FirstRunStore::keepForSignUp() {
    // Flushed first so the stored setup already has the latest fields when it is loaded again
    // below and the yes is added to it.
    flushDraft();
    setWantsSignUp(true);
    if (!preferences_) return;
    PendingSetup pending = storedPending().value_or(PendingSetup{});
    pending.saidYes = true;
    pending.business = businessName_.isEmpty() ? guessedBusinessName() : businessName_;
    pending.save(*preferences_);
}

void FirstRunStore::forgetAccount() {
    // A write still waiting would bring the draft or the pending setup back.
    draftDirty_ = false;
    draftTimer_.stop();
    // The running work is stopped before the stored files and fields go. As in cancelRead, the
    // counts rise before the homepage's cancel object is dropped, so a task resumed by the abort
    // finds itself outdated.
    cancelRead();
    ++stageGeneration_;
    ++headGeneration_;
    headCancel_.reset();
    FirstRunDraft::removeFile(dataFolder_);
    PendingSetup::clearFiles(dataFolder_);
    // A signed-out run the welcome may have opened as the session ended goes on, from its start; a
    // signed-in one was the account's and closes with it.
    active_ = active_ && mode_ == Mode::signedOut;
    screen_ = Screen::birth;
    // A new draw, so the name chosen under the account does not stay behind.
    botName_ = defaultNames.at(qsizetype(draw(quint64(defaultNames.size()))));
    botShape_ = QStringLiteral("squircle");
    botColor_ = QStringLiteral("blue");
    link_.clear();
    about_.clear();
    useSentence_ = false;
    files_.clear();
    note_.reset();
    head_.reset();
    work_ = Work{};
    businessName_.clear();
    aboutLine_.reset();
    stepLine_.clear();
    stages_.clear();
    rows_.clear();
    queue_.clear();
    draining_ = false;
    answer_.reset();
    goHomeShown_ = false;
    slow_ = false;
    settled_ = 0;
    arrivals_ = 0;
    previewOnly_ = false;
    wantsSignUp_ = false;
    botSaved_ = false;
    Q_EMIT changed();
}

// Closes a run the user has not taken past the birth screen and leaves no draft. Unlike close, it
// does not set the onboarded flag.
void FirstRunStore::closeIfUnstarted() {
    if (!active_ || screen_ != Screen::birth) return;
    setActive(false);
    // Without this the waiting timer would write the file again after it is removed.
    draftDirty_ = false;
    draftTimer_.stop();
    FirstRunDraft::removeFile(dataFolder_);
}

// Tries sources from the surest down: the name already set, the homepage's title, a label from the
// links, the first four words of the sentence. "We fix old bikes in town" gives "We fix old
// bikes", and with no source at all it is "My business".
QString FirstRunStore::guessedBusinessName() const {
    const QString named = trimBlanks(businessName_);
    if (!named.isEmpty()) return named;
    if (head_ && head_->title && !trimBlanksAndLineBreaks(*head_->title).isEmpty()) return nameFromTitle(*head_->title);
    const QStringList links = splitLinks(link_);
    // A scratch object, used for its label rule and not stored.
    PendingSetup guess;
    guess.website = links.isEmpty() ? QString() : links.first();
    if (links.size() > 1) guess.links = links.mid(1);
    if (const std::optional<QString> label = guess.businessLabel()) return *label;
    const QStringList words = trimBlanksAndLineBreaks(about_).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString first = words.mid(0, 4).join(QLatin1Char(' '));
    return first.isEmpty() ? QStringLiteral("My business") : first;
}

// Keeps the part of a page title before its first separator. "Corner Bakery - Fresh Bread | Home"
// is cut at the bar, then at the spaced hyphen, and gives "Corner Bakery". A hyphen inside a word
// has no blanks around it and stays.
QString FirstRunStore::nameFromTitle(const QString& text) {
    QString title = trimBlanksAndLineBreaks(text);
    const qsizetype bar = title.indexOf(QLatin1Char('|'));
    const qsizetype dash = title.indexOf(QChar(0x2013));
    // Takes the earlier of bar and en dash. If one is missing (-1) the other is used, and if both
    // are, the cut stays negative and the title whole.
    const qsizetype cut = bar < 0 ? dash : (dash < 0 ? bar : std::min(bar, dash));
    if (cut >= 0) title = title.left(cut);
    const qsizetype hyphen = title.indexOf(QLatin1String(" - "));
    if (hyphen >= 0) title = title.left(hyphen);
    return graphemePrefix(trimBlanks(title), guessCut);
}

void FirstRunStore::saveArrival(Preferences& preferences, const FirstRunArrival& arrival) {
    preferences.setData(arrivalKey, Json::serialize(arrival.toJson()));
}

// Gives nothing when no arrival is stored, when it cannot be decoded, or when its age has reached
// recentSeconds; an arrival exactly that old is already too old.
std::optional<FirstRunArrival> FirstRunStore::loadRecentArrival(const Preferences& preferences, const QDateTime& now) {
    const std::optional<QByteArray> data = preferences.data(arrivalKey);
    if (!data) return std::nullopt;
    try {
        FirstRunArrival arrival = FirstRunArrival::fromJson(Json::parse(*data));
        if (FirstRunArrival::referenceSeconds(now) - arrival.at >= FirstRunArrival::recentSeconds) return std::nullopt;
        return arrival;
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

QCoro::Task<> FirstRunStore::runPing(QPointer<FirstRunStore> self) {
    try {
        // The live service throws here when there is no account routine, so a signed-out start
        // ends quietly in the catch.
        co_await self->service_->pingQuickStart();
    } catch (...) {
        // What the ping answers changes nothing; it only wakes the service's side of the quick start.
    }
}

// --- The bot's name and face ------------------------------------------------------------------------

void FirstRunStore::shuffleFace() {
    // Leaves the current shape and color out of the draw, so each shuffle changes both. A color
    // outside the list leaves all six to choose from.
    QStringList shapes;
    for (const QString& shape : faceShapes)
        if (shape != botShape_) shapes.append(shape);
    if (!shapes.isEmpty()) botShape_ = shapes.at(qsizetype(draw(quint64(shapes.size()))));
    QStringList colors;
    for (const QString& color : faceColors)
        if (color != botColor_) colors.append(color);
    if (!colors.isEmpty()) botColor_ = colors.at(qsizetype(draw(quint64(colors.size()))));
    Q_EMIT changed();
    saveDraft();
}

void FirstRunStore::stepShape(int step) {
    const qsizetype index = faceShapes.indexOf(botShape_);
    // A shape the list does not know has no neighbors, so stepping starts over at the circle.
    if (index < 0) {
        setBotShape(QStringLiteral("circle"));
        return;
    }
    const qsizetype count = faceShapes.size();
    // C++ keeps the sign of a remainder, hence the added count. From index 0 with step -1 and six
    // shapes: -1 % 6 is -1, plus 6 is 5, the last shape.
    setBotShape(faceShapes.at(((index + step) % count + count) % count));
    saveDraft();
}

bool FirstRunStore::hasBotName() const { return !trimBlanksAndLineBreaks(botName_).isEmpty(); }

// A blank name stops here. Otherwise the trimmed and cut name is kept, and a signed-in run sends
// it right away without making the user wait for the answer.
void FirstRunStore::confirmName() {
    if (!hasBotName()) return;
    setBotName(graphemePrefix(trimBlanksAndLineBreaks(botName_), nameCut));
    setScreen(Screen::show);
    saveDraft();
    if (mode_ == Mode::signedIn) saveIdentityInBackground(botName_, botColor_, botShape_);
}

// Both parts have a fallback, so a stored shape or color this code does not know still gives a
// face. A color that starts with # is used as it stands; other values are looked up in the
// palette.
BotLook FirstRunStore::botLook() const {
    BotLook look;
    look.shape = botShapeKindFromString(botShape_).value_or(BotShapeKind::squircle);
    if (botColor_.startsWith(QLatin1Char('#'))) {
        look.hex = botColor_;
    } else {
        const std::optional<BotPaletteEntry> entry = BotLook::paletteEntry(botColor_);
        look.hex = entry ? entry->hex : QStringLiteral("#4F7FD9");
    }
    return look;
}

void FirstRunStore::saveIdentityInBackground(QString name, QString color, QString shape) {
    runIdentity(this, std::move(name), std::move(color), std::move(shape));
}

QCoro::Task<> FirstRunStore::runIdentity(QPointer<FirstRunStore> self, QString name, QString color, QString shape) {
    bool saved = false;
    try {
        saved = co_await self->service_->saveIdentity(name, color, shape);
    } catch (...) {
        saved = false;
    }
    // The store may be gone by the time the save ends. The result matters to leaveToHome, which
    // sends the identity again if it was not saved.
    if (self) self->setBotSaved(saved);
}

// --- Sources ----------------------------------------------------------------------------------------

bool FirstRunStore::hasValidLinks() const {
    const QStringList links = splitLinks(link_);
    if (links.isEmpty()) return false;
    // One bad entry makes the whole field invalid, so a mistyped second link also holds back the
    // homepage read.
    for (const QString& link : links)
        if (!looksLikeWebAddress(link)) return false;
    return true;
}

bool FirstRunStore::linkNeedsFix() const {
    // In sentence mode the link field is not read, so a bad link there needs no fixing. A blank
    // field is not an error either.
    if (useSentence_) return false;
    return !trimBlanks(link_).isEmpty() && !hasValidLinks();
}

// One usable source is enough. The sentence counts even outside sentence mode, as makeAsk sends it
// in both, so a bad link does not block a run that has one.
bool FirstRunStore::canRead() const {
    if (!useSentence_ && hasValidLinks()) return true;
    if (!files_.isEmpty()) return true;
    return !trimBlanksAndLineBreaks(about_).isEmpty();
}

QStringList FirstRunStore::extraLinks() const { return splitLinks(link_).mid(1); }

// Rebuilds the field with single blanks between the links and drops every entry equal to the given
// one.
void FirstRunStore::removeLink(const QString& link) {
    QStringList kept;
    for (const QString& each : splitLinks(link_))
        if (each != link) kept.append(each);
    setLink(kept.join(QLatin1Char(' ')));
    saveDraft();
}

// Checks type, then count, then size. The first that fails sets its note and leaves the list as it
// was.
void FirstRunStore::addFile(const BusinessSources::File& file) {
    const QString type = file.type.toLower();
    if (type != QLatin1String("application/pdf") && !type.startsWith(QLatin1String("text/")) &&
        !type.startsWith(QLatin1String("image/"))) {
        setNote(QStringLiteral("I can read PDFs, text and photos."));
        return;
    }
    if (files_.size() >= maxFiles) {
        setNote(QStringLiteral("Up to %1 files at a time.").arg(maxFiles));
        return;
    }
    // The size limit is for all files together, the new one included; a total of exactly maxBytes
    // still passes.
    qint64 total = file.data.size();
    for (const BusinessSources::File& held : files_) total += held.data.size();
    if (total > maxBytes) {
        setNote(QStringLiteral("That file is too large. Try a photo of it."));
        return;
    }
    note_.reset();
    files_.append(file);
    Q_EMIT changed();
    // The draft itself has no files. They are kept through the pending setup, and so for
    // signed-out runs.
    saveDraft();
}

void FirstRunStore::removeFile(const QUuid& id) {
    const qsizetype before = files_.size();
    files_.removeIf([&id](const BusinessSources::File& f) { return f.id == id; });
    // An unknown id removes nothing and sends no signal.
    if (files_.size() != before) Q_EMIT changed();
    saveDraft();
}

// Meant to run again after each change of the link. The old head goes first, so facts from one
// site are not shown for another while the new read is waiting.
void FirstRunStore::prefetchHomepage() {
    ++headGeneration_;
    headCancel_.reset();  // aborts a read still out
    if (head_) {
        head_.reset();
        Q_EMIT changed();
    }
    if (useSentence_ || !hasValidLinks()) return;
    const QString first = splitLinks(link_).first();
    // Just the first link is looked at, and a social or maps page is not the business's own
    // homepage.
    if (isSocialOrMapsLink(first)) return;
    const QUrl url(webAddressText(first), QUrl::StrictMode);
    if (!url.isValid()) return;
    const quint64 generation = headGeneration_;
    // Typing on within the pause drops this wait, so one read starts per pause.
    clock().after(headDelayMs, this, [this, generation, url] {
        if (generation == headGeneration_) runHomepage(this, generation, url);
    });
}

QCoro::Task<> FirstRunStore::runHomepage(QPointer<FirstRunStore> self, quint64 generation, QUrl url) {
    // Owned by the store so that dropping it ends the fetch; the task keeps a weak pointer.
    self->headCancel_ = std::make_unique<QObject>();
    QPointer<QObject> cancel(self->headCancel_.get());
    std::optional<HomepageRead::Result> result;
    try {
        result = co_await self->service_->readHomepage(url, cancel);
    } catch (...) {
        // A failed fetch counts as no head: nothing is reported, and the reading goes on without
        // the early facts.
        result.reset();
    }
    if (!self || generation != self->headGeneration_) co_return;
    self->head_ = result;
    Q_EMIT self->changed();
}

// Names what is being read, for the stage texts and the unreachable message: the first link's
// host, then the files if no link was typed, then the business name. In sentence mode the host is
// skipped.
QString FirstRunStore::readingSubject() const {
    const QStringList links = splitLinks(link_);
    if (!useSentence_ && !links.isEmpty())
        if (const std::optional<QString> host = displayHost(links.first())) return *host;
    if (!files_.isEmpty() && links.isEmpty())
        return files_.size() == 1 ? QStringLiteral("your file") : QStringLiteral("your files");
    return guessedBusinessName();
}
