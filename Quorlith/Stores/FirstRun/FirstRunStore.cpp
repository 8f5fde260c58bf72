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

constexpr int draftDelayMs = 200;
constexpr int headDelayMs = 800;
constexpr int ceilingMs = 12000;
constexpr int tickMs = 50;
constexpr int aboutCut = 300;
constexpr int linksSent = 4;
constexpr int nameCut = 24;
constexpr int guessCut = 60;


}  // namespace

const QStringList FirstRunStore::defaultNames = {
    QStringLiteral("Juno"), QStringLiteral("Milo"), QStringLiteral("Atlas"), QStringLiteral("Remy"),
    QStringLiteral("Nova"), QStringLiteral("Otis"), QStringLiteral("Wren"),  QStringLiteral("Pax"),
    QStringLiteral("Indy"), QStringLiteral("Koda"), QStringLiteral("Sage"),  QStringLiteral("Arlo")};
const QStringList FirstRunStore::faceShapes = {QStringLiteral("circle"), QStringLiteral("squircle"), QStringLiteral("cloud"),
                                               QStringLiteral("blob"),   QStringLiteral("droid"),    QStringLiteral("cat")};
const QStringList FirstRunStore::faceColors = {QStringLiteral("graphite"), QStringLiteral("blue"), QStringLiteral("green"),
                                               QStringLiteral("orange"),   QStringLiteral("red"),  QStringLiteral("violet")};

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
    if (!clock_) {
        ownClock_ = std::make_unique<SystemChatClock>();
        clock_ = ownClock_.get();
    }
    // Without a service of its own the store still runs: nothing reaches the outside world.
    if (!service_) service_ = std::make_unique<LiveFirstRunService>(LiveFirstRunService::Links{});
    botName_ = defaultNames.at(qsizetype(draw(quint64(defaultNames.size()))));
    t0_ = clock_->now();
    draftTimer_.setSingleShot(true);
    draftTimer_.setInterval(draftDelayMs);
    connect(&draftTimer_, &QTimer::timeout, this, &FirstRunStore::flushDraft);
}

FirstRunStore::~FirstRunStore() {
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
    if (reduceMotion_) return reduceMotion_();
    return SystemMotion::reduceMotion() || QCoreApplication::arguments().contains(QStringLiteral("-QLReduceMotion"));
}

quint64 FirstRunStore::draw(quint64 below) const { return randomBelow_ ? randomBelow_(below) : systemRandomBelow(below); }

// --- Fields -----------------------------------------------------------------------------------------

namespace {
template <class T>
bool assign(T& field, T value) {
    if (field == value) return false;
    field = std::move(value);
    return true;
}
}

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
    aiAvailable_ = aiAvailable ? std::move(aiAvailable) : [] { return true; };
    Q_EMIT changed();
}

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
    mode_ = mode;
    aiAvailable_ = aiAvailable ? std::move(aiAvailable) : [] { return true; };
    t0_ = clock().now();
    marks_.clear();
    mark(QStringLiteral("signedIn"));
    if (const std::optional<FirstRunDraft> draft = FirstRunDraft::load(dataFolder_)) {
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
    if (mode_ == Mode::signedOut)
        if (const std::optional<PendingSetup> pending = storedPending()) applyPending(*pending);
    active_ = true;
    Q_EMIT changed();
    saveDraft();
    flushDraft();
    runPing(this);
}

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
    if (marks_.contains(name)) return;
    const double seconds = double(t0_.msecsTo(clock().now())) / 1000.0;
    marks_.insert(name, seconds);
    qCDebug(lcFirstRun, "firstrun.%s %.*f", qPrintable(name), 3, seconds);
}

void FirstRunStore::applyPending(const PendingSetup& pending) {
    if (!pending.botName.isEmpty()) botName_ = pending.botName;
    botShape_ = pending.botShape;
    botColor_ = pending.botColor;
    if (link_.isEmpty()) link_ = pending.website;
    if (about_.isEmpty() && pending.about) {
        about_ = *pending.about;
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
    if (!draftTimer_.isActive()) draftTimer_.start();
}

void FirstRunStore::flushDraft() {
    draftTimer_.stop();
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
    if (mode_ != Mode::signedOut || !preferences_) return;
    PendingSetup pending = storedPending().value_or(PendingSetup{});
    pending.botName = botName_;
    pending.botShape = botShape_;
    pending.botColor = botColor_;
    const QStringList links = splitLinks(link_);
    const QString trimmedAbout = trimBlanksAndLineBreaks(about_);
    pending.about = trimmedAbout.isEmpty() ? std::nullopt : std::optional<QString>(trimmedAbout);
    pending.business = guessedBusinessName();
    pending.updateSources(links.isEmpty() ? QString() : links.first(), links.mid(1), files_, dataFolder_);
    pending.save(*preferences_);
}

void FirstRunStore::close(bool later) {
    if (standard_) standard_->setFlag(onboardedKey, true);
    if (preferences_) {
        const bool readOrReading = work_.state == Work::State::reading || work_.state == Work::State::done;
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
    if (mode_ == Mode::signedOut || botSaved_) return;
    saveIdentityInBackground(botName_, botColor_, botShape_);
}

void FirstRunStore::keepForSignUp() {
    flushDraft();
    setWantsSignUp(true);
    if (!preferences_) return;
    PendingSetup pending = storedPending().value_or(PendingSetup{});
    pending.saidYes = true;
    pending.business = businessName_.isEmpty() ? guessedBusinessName() : businessName_;
    pending.save(*preferences_);
}

void FirstRunStore::closeIfUnstarted() {
    if (!active_ || screen_ != Screen::birth) return;
    setActive(false);
    draftDirty_ = false;
    draftTimer_.stop();
    FirstRunDraft::removeFile(dataFolder_);
}

QString FirstRunStore::guessedBusinessName() const {
    const QString named = trimBlanks(businessName_);
    if (!named.isEmpty()) return named;
    if (head_ && head_->title && !trimBlanksAndLineBreaks(*head_->title).isEmpty()) return nameFromTitle(*head_->title);
    const QStringList links = splitLinks(link_);
    PendingSetup guess;
    guess.website = links.isEmpty() ? QString() : links.first();
    if (links.size() > 1) guess.links = links.mid(1);
    if (const std::optional<QString> label = guess.businessLabel()) return *label;
    const QStringList words = trimBlanksAndLineBreaks(about_).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString first = words.mid(0, 4).join(QLatin1Char(' '));
    return first.isEmpty() ? QStringLiteral("My business") : first;
}

QString FirstRunStore::nameFromTitle(const QString& text) {
    QString title = trimBlanksAndLineBreaks(text);
    const qsizetype bar = title.indexOf(QLatin1Char('|'));
    const qsizetype dash = title.indexOf(QChar(0x2013));
    const qsizetype cut = bar < 0 ? dash : (dash < 0 ? bar : std::min(bar, dash));
    if (cut >= 0) title = title.left(cut);
    const qsizetype hyphen = title.indexOf(QLatin1String(" - "));
    if (hyphen >= 0) title = title.left(hyphen);
    return graphemePrefix(trimBlanks(title), guessCut);
}

void FirstRunStore::saveArrival(Preferences& preferences, const FirstRunArrival& arrival) {
    preferences.setData(arrivalKey, Json::serialize(arrival.toJson()));
}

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
        co_await self->service_->pingQuickStart();
    } catch (...) {
        // What the ping answers changes nothing; it only wakes the service's side of the quick start.
    }
}

// --- The bot's name and face ------------------------------------------------------------------------

void FirstRunStore::shuffleFace() {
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
    if (index < 0) {
        setBotShape(QStringLiteral("circle"));
        return;
    }
    const qsizetype count = faceShapes.size();
    setBotShape(faceShapes.at(((index + step) % count + count) % count));
    saveDraft();
}

bool FirstRunStore::hasBotName() const { return !trimBlanksAndLineBreaks(botName_).isEmpty(); }

void FirstRunStore::confirmName() {
    if (!hasBotName()) return;
    setBotName(graphemePrefix(trimBlanksAndLineBreaks(botName_), nameCut));
    setScreen(Screen::show);
    saveDraft();
    if (mode_ == Mode::signedIn) saveIdentityInBackground(botName_, botColor_, botShape_);
}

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
    if (self) self->setBotSaved(saved);
}

// --- Sources ----------------------------------------------------------------------------------------

bool FirstRunStore::hasValidLinks() const {
    const QStringList links = splitLinks(link_);
    if (links.isEmpty()) return false;
    for (const QString& link : links)
        if (!looksLikeWebAddress(link)) return false;
    return true;
}

bool FirstRunStore::linkNeedsFix() const {
    if (useSentence_) return false;
    return !trimBlanks(link_).isEmpty() && !hasValidLinks();
}

bool FirstRunStore::canRead() const {
    if (!useSentence_ && hasValidLinks()) return true;
    if (!files_.isEmpty()) return true;
    return !trimBlanksAndLineBreaks(about_).isEmpty();
}

QStringList FirstRunStore::extraLinks() const { return splitLinks(link_).mid(1); }

void FirstRunStore::removeLink(const QString& link) {
    QStringList kept;
    for (const QString& each : splitLinks(link_))
        if (each != link) kept.append(each);
    setLink(kept.join(QLatin1Char(' ')));
    saveDraft();
}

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
    qint64 total = file.data.size();
    for (const BusinessSources::File& held : files_) total += held.data.size();
    if (total > maxBytes) {
        setNote(QStringLiteral("That file is too large. Try a photo of it."));
        return;
    }
    note_.reset();
    files_.append(file);
    Q_EMIT changed();
    saveDraft();
}

void FirstRunStore::removeFile(const QUuid& id) {
    const qsizetype before = files_.size();
    files_.removeIf([&id](const BusinessSources::File& f) { return f.id == id; });
    if (files_.size() != before) Q_EMIT changed();
    saveDraft();
}

void FirstRunStore::prefetchHomepage() {
    ++headGeneration_;
    headCancel_.reset();  // aborts a read still out
    if (head_) {
        head_.reset();
        Q_EMIT changed();
    }
    if (useSentence_ || !hasValidLinks()) return;
    const QString first = splitLinks(link_).first();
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
    self->headCancel_ = std::make_unique<QObject>();
    QPointer<QObject> cancel(self->headCancel_.get());
    std::optional<HomepageRead::Result> result;
    try {
        result = co_await self->service_->readHomepage(url, cancel);
    } catch (...) {
        result.reset();
    }
    if (!self || generation != self->headGeneration_) co_return;
    self->head_ = result;
    Q_EMIT self->changed();
}

QString FirstRunStore::readingSubject() const {
    const QStringList links = splitLinks(link_);
    if (!useSentence_ && !links.isEmpty())
        if (const std::optional<QString> host = displayHost(links.first())) return *host;
    if (!files_.isEmpty() && links.isEmpty())
        return files_.size() == 1 ? QStringLiteral("your file") : QStringLiteral("your files");
    return guessedBusinessName();
}

// --- Reading ----------------------------------------------------------------------------------------

void FirstRunStore::cancelRead() {
    ++readGeneration_;
    readCancel_.reset();  // aborts a public read still out
}

void FirstRunStore::startReading() {
    mark(QStringLiteral("go"));
    cancelRead();
    screen_ = Screen::work;
    work_ = Work{Work::State::reading, std::nullopt};
    rows_.clear();
    queue_.clear();
    answer_.reset();
    goHomeShown_ = false;
    slow_ = false;
    settled_ = 0;
    previewOnly_ = mode_ == Mode::signedOut;
    stepLine_.clear();
    if (businessName_.isEmpty()) businessName_ = guessedBusinessName();
    const QString headAbout = head_ && head_->about ? trimBlanksAndLineBreaks(*head_->about) : QString();
    const QString ownAbout = trimBlanksAndLineBreaks(about_);
    if (!headAbout.isEmpty()) aboutLine_ = headAbout;
    else if (!ownAbout.isEmpty()) aboutLine_ = ownAbout;
    else aboutLine_.reset();
    Q_EMIT changed();
    saveDraft();

    if (head_ && (head_->title || head_->about)) {
        mark(QStringLiteral("firstFact"));
        if (head_->icon) {
            FirstRunRow::Found logo{QStringLiteral("logo"), QStringLiteral("Logo and color"), QStringLiteral("photo"),
                                    std::nullopt, std::nullopt, head_->icon->toString(QUrl::FullyEncoded), std::nullopt};
            enqueue({FirstRunRow{logo}});
        }
    }

    const bool noLinks = splitLinks(link_).isEmpty();
    if (noLinks && ownAbout.isEmpty() && !files_.isEmpty() && !aiAvailable_()) {
        fail(FirstRunFailure::of(FirstRunFailure::Kind::needsAI));
        return;
    }

    const quint64 generation = readGeneration_;
    clock().after(ceilingMs, this, [this, generation] {
        if (generation != readGeneration_ || work_.state != Work::State::reading) return;
        slow_ = true;
        stepLine_ = slowLine;
        goHomeShown_ = true;
        Q_EMIT changed();
    });
    startStages();

    if (mode_ == Mode::signedIn) {
        runIdentity(this, botName_, botColor_, botShape_);
        // The files and photos the user showed go to the business profile's reader beside the
        // quick start, which reads only links and the sentence.
        if (!files_.isEmpty()) service_->readFiles({}, files_);
    } else {
        readCancel_ = std::make_unique<QObject>();
    }
    runRead(this, generation, makeAsk(), mode_);
}

FirstRunAsk FirstRunStore::makeAsk() const {
    FirstRunAsk ask;
    ask.business = guessedBusinessName();
    const QStringList links = splitLinks(link_);
    if (!useSentence_ && !links.isEmpty()) {
        if (!isSocialOrMapsLink(links.first())) ask.website = webAddressText(links.first());
        QStringList ordered;
        for (const QString& link : links)
            if (isSocialOrMapsLink(link)) ordered.append(trimBlanksAndLineBreaks(link));
        for (qsizetype i = 1; i < links.size(); ++i)
            if (!isSocialOrMapsLink(links.at(i))) ordered.append(trimBlanksAndLineBreaks(links.at(i)));
        ordered = ordered.mid(0, linksSent);
        if (!ordered.isEmpty()) ask.links = ordered;
    }
    const QString about = graphemePrefix(trimBlanksAndLineBreaks(about_), aboutCut);
    if (!about.isEmpty()) ask.about = about;
    return ask;
}

QCoro::Task<> FirstRunStore::runRead(QPointer<FirstRunStore> self, quint64 generation, FirstRunAsk ask, Mode mode) {
    std::optional<FirstRunAnswer> answer;
    std::optional<FirstRunFailure> failure;
    try {
        if (mode == Mode::signedOut) {
            QPointer<QObject> cancel(self->readCancel_.get());
            answer = co_await self->service_->research(ask, cancel);
        } else {
            answer = co_await self->service_->read(ask);
        }
    } catch (const FirstRunError& error) {
        switch (error.kind()) {
        case FirstRunError::Kind::unreachable: failure = FirstRunFailure::unreachable(QString()); break;
        case FirstRunError::Kind::blocked: failure = FirstRunFailure::of(FirstRunFailure::Kind::blocked); break;
        case FirstRunError::Kind::needsAI: failure = FirstRunFailure::of(FirstRunFailure::Kind::needsAI); break;
        case FirstRunError::Kind::offline: failure = FirstRunFailure::of(FirstRunFailure::Kind::offline); break;
        case FirstRunError::Kind::server: failure = FirstRunFailure::server(error.message()); break;
        }
    } catch (...) {
        failure = FirstRunFailure::server();
    }
    // A read that another go replaced changes nothing, whatever it ended with.
    if (!self || generation != self->readGeneration_) co_return;
    if (answer) {
        self->apply(*answer);
        co_return;
    }
    if (failure->kind == FirstRunFailure::Kind::unreachable) failure->text = self->readingSubject();
    self->fail(*failure);
}

void FirstRunStore::fail(const FirstRunFailure& failure) {
    ++stageGeneration_;
    stages_.clear();
    work_ = Work::failed(failure);
    stepLine_.clear();
    goHomeShown_ = false;
    Q_EMIT changed();
}

void FirstRunStore::finishIfSettled() {
    if (work_.state != Work::State::reading || !answer_ || !queue_.isEmpty() || draining_ || !stagesDone()) return;
    for (const FirstRunRow& row : rows_)
        if (const FirstRunRow::Did* did = row.did(); did && !did->done) return;
    work_ = Work{Work::State::done, std::nullopt};
    stepLine_.clear();
    goHomeShown_ = true;
    Q_EMIT changed();
    mark(QStringLiteral("workDone"));
}

void FirstRunStore::back() {
    if (screen_ == Screen::show) {
        setScreen(Screen::birth);
        saveDraft();
    } else if (screen_ == Screen::work && work_.state == Work::State::failed) {
        screen_ = Screen::show;
        work_ = Work{};
        Q_EMIT changed();
        saveDraft();
    }
}

void FirstRunStore::startStages() {
    const quint64 generation = ++stageGeneration_;
    stages_ = {FirstRunStage{0, QStringLiteral("Reading ") + readingSubject(), std::nullopt},
               FirstRunStage{1, QStringLiteral("Finding your services"), std::nullopt},
               FirstRunStage{2, QStringLiteral("Getting your bots ready"), std::nullopt}};
    stageStart_ = clock().now();
    Q_EMIT changed();
    clock().after(0, this, [this, generation] { tick(generation); });
}

void FirstRunStore::tick(quint64 generation) {
    if (generation != stageGeneration_) return;
    const double elapsed = double(stageStart_.msecsTo(clock().now())) / 1000.0;
    if (advanceStages(elapsed)) return;
    clock().after(tickMs, this, [this, generation] { tick(generation); });
}

bool FirstRunStore::advanceStages(double elapsed) {
    for (qsizetype i = 0; i < stages_.size(); ++i) {
        if (stages_.at(i).done) continue;
        const bool timeCome = elapsed >= 1.2 * double(i + 1);
        const bool known = i == 0 ? (head_.has_value() || answer_.has_value()) : answer_.has_value();
        if (!timeCome || !known) break;
        QString text;
        if (i == 0) {
            text = QStringLiteral("Read ") + readingSubject();
        } else if (i == 1) {
            const qsizetype offers = answer_->cleanOffers().size();
            text = offers >= 1 ? QStringLiteral("Found %1 %2").arg(offers).arg(offers == 1 ? QStringLiteral("service") : QStringLiteral("services"))
                               : QStringLiteral("Found what you do");
        } else {
            text = firstRunWorkTitle(int(answer_->pages ? answer_->pages->size() : 0), int(answer_->wrote ? answer_->wrote->size() : 0));
        }
        setStageDone(int(i), text);
    }
    const bool done = stagesDone();
    if (done) {
        mark(QStringLiteral("stagesDone"));
        finishIfSettled();
    }
    return done;
}

void FirstRunStore::setStageDone(int index, const QString& text) {
    if (index < 0 || index >= stages_.size()) return;
    stages_[index].done = text;
    Q_EMIT changed();
}

bool FirstRunStore::stagesDone() const {
    if (stages_.isEmpty()) return false;
    for (const FirstRunStage& stage : stages_)
        if (!stage.done) return false;
    return true;
}

// --- Rows -------------------------------------------------------------------------------------------

void FirstRunStore::apply(const FirstRunAnswer& answer) {
    answer_ = answer;
    mark(QStringLiteral("workRows"));
    if (answer.business && !trimBlanks(*answer.business).isEmpty()) {
        if (businessName_.isEmpty() || businessName_ == guessedBusinessName()) businessName_ = *answer.business;
    }
    if (const std::optional<QString> about = answer.cleanAbout()) aboutLine_ = about;
    Q_EMIT changed();

    const QString state = answer.readState.value_or(QString());
    if (answer.readState && state == QLatin1String("blocked")) {
        fail(FirstRunFailure::of(FirstRunFailure::Kind::blocked));
        return;
    }
    if (answer.readState && state == QLatin1String("unreachable")) {
        fail(FirstRunFailure::unreachable(readingSubject()));
        return;
    }
    const bool saidEmpty = answer.readState && state == QLatin1String("empty");
    if (answer.learnedNothing() || saidEmpty) {
        const bool headTitle = head_ && head_->title;
        if (headTitle || splitLinks(link_).isEmpty() || useSentence_ || saidEmpty)
            fail(FirstRunFailure::of(FirstRunFailure::Kind::empty));
        else
            fail(FirstRunFailure::unreachable(readingSubject()));
        return;
    }

    QList<FirstRunRow> made;
    const QStringList offers = answer.cleanOffers();
    if (!offers.isEmpty())
        made.append({FirstRunRow::Found{QStringLiteral("services"), QStringLiteral("Services"), QStringLiteral("tag"),
                                        offers.size(), offers.mid(0, 4).join(QStringLiteral(", ")), std::nullopt, std::nullopt}});
    const QStringList prices = answer.cleanPrices();
    if (!prices.isEmpty())
        made.append({FirstRunRow::Found{QStringLiteral("prices"), QStringLiteral("Prices"), QStringLiteral("dollarsign.circle"),
                                        prices.size(), prices.join(QStringLiteral(", ")), std::nullopt, std::nullopt}});
    if (const std::optional<QString> phone = answer.cleanPhone())
        made.append({FirstRunRow::Found{QStringLiteral("phone"), QStringLiteral("Phone"), QStringLiteral("phone"), std::nullopt,
                                        phone, std::nullopt, std::nullopt}});
    std::optional<QString> logo = answer.brand ? answer.brand->logoUrl : std::nullopt;
    if (!logo && head_ && head_->icon) logo = head_->icon->toString(QUrl::FullyEncoded);
    const std::optional<QString> color = answer.brand ? answer.brand->color : std::nullopt;
    if (logo || color) {
        // The answer's logo row takes the place of the homepage's, shown or still waiting.
        const QString logoId = QStringLiteral("found.logo");
        const auto isLogo = [&logoId](const FirstRunRow& row) { return row.id() == logoId; };
        rows_.removeIf(isLogo);
        queue_.removeIf(isLogo);
        made.append({FirstRunRow::Found{QStringLiteral("logo"), QStringLiteral("Logo and color"), QStringLiteral("photo"),
                                        std::nullopt, std::nullopt, logo, color}});
    }
    const auto preview = [this](QString title) {
        if (!previewOnly_) return title;
        if (title.startsWith(QLatin1String("Wrote "))) return title.replace(0, 6, QStringLiteral("Write "));
        if (title.startsWith(QLatin1String("Made "))) return title.replace(0, 5, QStringLiteral("Make "));
        return title;
    };
    for (const QString& item : answer.wrote.value_or(QStringList())) {
        const QString title = item.toLower() == QLatin1String("playbook") ? QStringLiteral("Wrote your playbook")
                                                                          : QStringLiteral("Wrote ") + item;
        made.append({FirstRunRow::Did{QStringLiteral("wrote.") + item, preview(title), false, std::nullopt}});
    }
    for (const FirstRunAnswer::Page& page : answer.pages.value_or(QList<FirstRunAnswer::Page>()))
        made.append({FirstRunRow::Did{QStringLiteral("page.") + page.id, preview(QStringLiteral("Made a Page: ") + page.title), false, page.id}});
    const qint64 found = answer.found.value_or(0);
    if (!previewOnly_ && found > 0)
        made.append({FirstRunRow::Needs{QStringLiteral("Save %1 %2 I learned").arg(found).arg(found == 1 ? QStringLiteral("thing") : QStringLiteral("things")),
                                        QStringLiteral("It waits for your yes on Home.")}});
    enqueue(made);

    FirstRunArrival arrival;
    arrival.business = answer.business.value_or(guessedBusinessName());
    const QStringList links = splitLinks(link_);
    arrival.host = displayHost(links.isEmpty() ? QString() : links.first());
    for (const FirstRunAnswer::Page& page : answer.pages.value_or(QList<FirstRunAnswer::Page>()))
        arrival.pages.append({page.id, page.title});
    arrival.wrote = answer.wrote.value_or(QStringList());
    arrival.approvalId = answer.approvalId;
    arrival.found = found;
    arrival.at = FirstRunArrival::referenceSeconds(clock().now());
    arrival.trade = answer.facts ? answer.facts->trade : std::nullopt;
    if (!previewOnly_ && preferences_) saveArrival(*preferences_, arrival);
}

void FirstRunStore::enqueue(const QList<FirstRunRow>& rows) {
    queue_.append(rows);
    if (draining_) return;
    draining_ = true;
    clock().after(0, this, [this] { drainStep(); });
}

void FirstRunStore::drainStep() {
    if (queue_.isEmpty()) {
        draining_ = false;
        finishIfSettled();
        return;
    }
    const FirstRunRow row = queue_.takeFirst();
    appendRow(row);
    ++arrivals_;
    Q_EMIT changed();
    Q_EMIT rowArrived(row.id());
    const bool reduced = reduceMotion();
    if (const FirstRunRow::Did* did = row.did()) {
        const quint64 generation = readGeneration_;
        const QString id = did->id;
        clock().after(reduced ? 80 : 280, this, [this, generation, id] { didTimer(generation, id); });
    }
    clock().after(reduced ? 60 : 180, this, [this] { drainStep(); });
}

void FirstRunStore::didTimer(quint64 generation, const QString& didId) {
    // A timer of an earlier read must not mark a row of this one done.
    if (generation == readGeneration_) {
        const QString rowId = QStringLiteral("did.") + didId;
        for (qsizetype i = 0; i < rows_.size(); ++i) {
            if (rows_.at(i).id() != rowId) continue;
            if (const FirstRunRow::Did* did = rows_.at(i).did()) {
                FirstRunRow::Did done = *did;
                done.done = true;
                replaceRow(i, done);
                ++settled_;
                Q_EMIT changed();
            }
            break;
        }
    }
    finishIfSettled();
}

void FirstRunStore::appendRow(const FirstRunRow& row) {
    rows_.append(row);
    Q_EMIT changed();
}

void FirstRunStore::replaceRow(qsizetype index, const FirstRunRow::Did& did) {
    if (index < 0 || index >= rows_.size()) return;
    rows_[index] = FirstRunRow{did};
    Q_EMIT changed();
}

QList<FirstRunRow::Found> FirstRunStore::foundRows() const {
    QList<FirstRunRow::Found> found;
    for (const FirstRunRow& row : rows_)
        if (const FirstRunRow::Found* f = row.found()) found.append(*f);
    return found;
}

QList<FirstRunRow::Did> FirstRunStore::didRows() const {
    QList<FirstRunRow::Did> did;
    for (const FirstRunRow& row : rows_)
        if (const FirstRunRow::Did* d = row.did()) did.append(*d);
    return did;
}

std::optional<FirstRunRow::Needs> FirstRunStore::needsRow() const {
    for (const FirstRunRow& row : rows_)
        if (const FirstRunRow::Needs* n = row.needs()) return *n;
    return std::nullopt;
}

#include "moc_FirstRunStore.cpp"
