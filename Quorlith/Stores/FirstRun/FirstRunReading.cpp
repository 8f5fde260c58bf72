// The first run's reading of the business (the request, its stages on the clock) and the rows it
// shows as the answer comes in.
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

namespace {

// Once this time is up a read still out is called slow and the way home is offered, but the
// request itself goes on and its answer is still taken.
constexpr int ceilingMs = 12000;
// The stages are polled at this pace, so a stage closes about 50 ms after its time at the latest
// once its facts are known.
constexpr int tickMs = 50;
constexpr int aboutCut = 300;
// This caps the links list alone. The website field goes beside it, so one request can carry five
// addresses.
constexpr int linksSent = 4;

}  // namespace

// --- Reading ----------------------------------------------------------------------------------------

void FirstRunStore::cancelRead() {
    // The count goes up before the cancel object is destroyed, because the abort can resume
    // runRead at once and it must already find its generation out of date. A signed-in read has no
    // cancel object: it runs to its end and its answer is dropped by the same check.
    ++readGeneration_;
    readCancel_.reset();  // aborts a public read still out
}

// Clears what the last read left, shows what is already known from the homepage's head, then arms
// the slow limit, starts the stages and sends the request. The new generation from cancelRead has
// to come first, as the timers and the request started below carry it.
void FirstRunStore::startReading() {
    mark(QStringLiteral("go"));
    cancelRead();
    screen_ = Screen::work;
    work_ = Work{Work::State::reading, std::nullopt};
    rows_.clear();
    // draining_ is left as it is: a drain step still waiting on the clock takes up whatever this
    // read queues, and enqueue starts no second chain beside it.
    queue_.clear();
    answer_.reset();
    goHomeShown_ = false;
    slow_ = false;
    settled_ = 0;
    // Fixed here for the whole read. It turns the row titles into plans, leaves out the row that
    // asks for a yes and keeps the arrival from being saved.
    previewOnly_ = mode_ == Mode::signedOut;
    stepLine_.clear();
    if (businessName_.isEmpty()) businessName_ = guessedBusinessName();
    // The homepage's own description wins over the user's sentence, and apply may replace either
    // with the answer's.
    const QString headAbout = head_ && head_->about ? trimBlanksAndLineBreaks(*head_->about) : QString();
    const QString ownAbout = trimBlanksAndLineBreaks(about_);
    if (!headAbout.isEmpty()) aboutLine_ = headAbout;
    else if (!ownAbout.isEmpty()) aboutLine_ = ownAbout;
    else aboutLine_.reset();
    Q_EMIT changed();
    saveDraft();

    // Facts from the prefetched head go up before the request is sent, so the screen has something
    // to show while the answer is out.
    if (head_ && (head_->title || head_->about)) {
        mark(QStringLiteral("firstFact"));
        if (head_->icon) {
            FirstRunRow::Found logo{QStringLiteral("logo"), QStringLiteral("Logo and color"), QStringLiteral("photo"),
                                    std::nullopt, std::nullopt, head_->icon->toString(QUrl::FullyEncoded), std::nullopt};
            enqueue({FirstRunRow{logo}});
        }
    }

    const bool noLinks = splitLinks(link_).isEmpty();
    // Files alone give the quick start nothing to read, so without AI the run fails here, before a
    // timer or a request is started.
    if (noLinks && ownAbout.isEmpty() && !files_.isEmpty() && !aiAvailable_()) {
        fail(FirstRunFailure::of(FirstRunFailure::Kind::needsAI));
        return;
    }

    const quint64 generation = readGeneration_;
    // The timer of an earlier read may still be waiting, so both the generation and the state are
    // checked before this read is called slow.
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
        // This object must exist before runRead starts: the task takes its pointer at once, and
        // the live service's research throws when it is null.
        readCancel_ = std::make_unique<QObject>();
    }
    // The ask is built now and handed over by value, so edits to the fields during the read do not
    // change what was sent.
    runRead(this, generation, makeAsk(), mode_);
}

// Sorts the typed links into one website and a short list. With a site, a second site and a maps
// link typed in that order, website is the first site and links holds the maps link, then the
// second site. In sentence mode the links are left out, while the about text is sent in both
// modes.
FirstRunAsk FirstRunStore::makeAsk() const {
    FirstRunAsk ask;
    ask.business = guessedBusinessName();
    const QStringList links = splitLinks(link_);
    if (!useSentence_ && !links.isEmpty()) {
        if (!isSocialOrMapsLink(links.first())) ask.website = webAddressText(links.first());
        QStringList ordered;
        for (const QString& link : links)
            if (isSocialOrMapsLink(link)) ordered.append(trimBlanksAndLineBreaks(link));
        // Starts at 1 because the first link is already placed: as the website, or among the
        // social and maps links above.
        for (qsizetype i = 1; i < links.size(); ++i)
            if (!isSocialOrMapsLink(links.at(i))) ordered.append(trimBlanksAndLineBreaks(links.at(i)));
        // The cut comes after the ordering, so social and maps links are kept first. A website
        // followed by three sites and three social links sends the three social links and one
        // site.
        ordered = ordered.mid(0, linksSent);
        if (!ordered.isEmpty()) ask.links = ordered;
    }
    const QString about = graphemePrefix(trimBlanksAndLineBreaks(about_), aboutCut);
    if (!about.isEmpty()) ask.about = about;
    return ask;
}

// Takes the store as a QPointer and the rest by value, since the store may be gone before the
// answer comes. Both outcomes are gathered first, so one check after the wait covers success and
// failure alike.
QCoro::Task<> FirstRunStore::runRead(QPointer<FirstRunStore> self, quint64 generation, FirstRunAsk ask, Mode mode) {
    std::optional<FirstRunAnswer> answer;
    std::optional<FirstRunFailure> failure;
    try {
        if (mode == Mode::signedOut) {
            // The store keeps ownership and the task just watches: when cancelRead destroys the
            // object, research aborts its reply.
            QPointer<QObject> cancel(self->readCancel_.get());
            answer = co_await self->service_->research(ask, cancel);
        } else {
            answer = co_await self->service_->read(ask);
        }
    } catch (const FirstRunError& error) {
        switch (error.kind()) {
        // The text stays empty for now, because the store may no longer exist here. It is filled
        // in below, once self has been checked.
        case FirstRunError::Kind::unreachable: failure = FirstRunFailure::unreachable(QString()); break;
        case FirstRunError::Kind::blocked: failure = FirstRunFailure::of(FirstRunFailure::Kind::blocked); break;
        case FirstRunError::Kind::needsAI: failure = FirstRunFailure::of(FirstRunFailure::Kind::needsAI); break;
        case FirstRunError::Kind::offline: failure = FirstRunFailure::of(FirstRunFailure::Kind::offline); break;
        case FirstRunError::Kind::server: failure = FirstRunFailure::server(error.message()); break;
        }
    } catch (...) {
        // Nothing awaits this task, so an exception that got out would leave the screen reading
        // with no end.
        failure = FirstRunFailure::server();
    }
    // A read that another go replaced changes nothing, whatever it ended with.
    if (!self || generation != self->readGeneration_) co_return;
    // Exactly one of answer and failure is set by now, which is why failure can be dereferenced
    // below without a check.
    if (answer) {
        self->apply(*answer);
        co_return;
    }
    if (failure->kind == FirstRunFailure::Kind::unreachable) failure->text = self->readingSubject();
    self->fail(*failure);
}

// Raising the stage generation stops the running tick chain. Rows already shown stay, and
// finishIfSettled can no longer turn the failure into a finished run because the state has left
// reading.
void FirstRunStore::fail(const FirstRunFailure& failure) {
    ++stageGeneration_;
    stages_.clear();
    work_ = Work::failed(failure);
    stepLine_.clear();
    goHomeShown_ = false;
    Q_EMIT changed();
}

// Called when the stages close, when the queue runs dry and when a row's timer fires; whichever
// comes last finishes the run. draining_ is checked beside the queue because it stays set for one
// more gap after the last row is taken.
void FirstRunStore::finishIfSettled() {
    if (work_.state != Work::State::reading || !answer_ || !queue_.isEmpty() || draining_ || !stagesDone()) return;
    // A Did row is shown before it is marked done. With 180 ms between rows and 280 ms to done, a
    // last Did row holds the finish about 100 ms beyond the end of the drain.
    for (const FirstRunRow& row : rows_)
        if (const FirstRunRow::Did* did = row.did(); did && !did->done) return;
    work_ = Work{Work::State::done, std::nullopt};
    stepLine_.clear();
    goHomeShown_ = true;
    Q_EMIT changed();
    mark(QStringLiteral("workDone"));
}

// Steps back from show to birth, or from a failed read to show. While a read is running or done it
// does nothing.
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

// The labels are worded before the answer is known; advanceStages later gives each its finished
// text. The new stage generation ends the tick chain of an earlier start.
void FirstRunStore::startStages() {
    const quint64 generation = ++stageGeneration_;
    stages_ = {FirstRunStage{0, QStringLiteral("Reading ") + readingSubject(), std::nullopt},
               FirstRunStage{1, QStringLiteral("Finding your services"), std::nullopt},
               FirstRunStage{2, QStringLiteral("Getting your bots ready"), std::nullopt}};
    stageStart_ = clock().now();
    Q_EMIT changed();
    clock().after(0, this, [this, generation] { tick(generation); });
}

// Each tick arms the next until all stages are done, so the chain keeps polling while the answer
// is out. A changed stage generation is the other way it ends.
void FirstRunStore::tick(quint64 generation) {
    if (generation != stageGeneration_) return;
    const double elapsed = double(stageStart_.msecsTo(clock().now())) / 1000.0;
    if (advanceStages(elapsed)) return;
    clock().after(tickMs, this, [this, generation] { tick(generation); });
}

// Closes stages strictly in order, each when its time has come and its facts are known. With no
// head and an answer at 3.0 s, the first two close together on the next tick (1.2 and 2.4 s are
// past) and the third waits for 3.6 s.
bool FirstRunStore::advanceStages(double elapsed) {
    for (qsizetype i = 0; i < stages_.size(); ++i) {
        if (stages_.at(i).done) continue;
        const bool timeCome = elapsed >= 1.2 * double(i + 1);
        // The first stage can close on the homepage's head alone; the other two quote the answer
        // and need it.
        const bool known = i == 0 ? (head_.has_value() || answer_.has_value()) : answer_.has_value();
        if (!timeCome || !known) break;
        QString text;
        if (i == 0) {
            text = QStringLiteral("Read ") + readingSubject();
        } else if (i == 1) {
            // One offer gives "Found 1 service" and three give "Found 3 services"; with none, the
            // text names no number.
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
    // The finished text doubles as the flag: a stage counts as done once this holds a value.
    stages_[index].done = text;
    Q_EMIT changed();
}

bool FirstRunStore::stagesDone() const {
    // fail clears the stages, so an empty list must not count as done.
    if (stages_.isEmpty()) return false;
    for (const FirstRunStage& stage : stages_)
        if (!stage.done) return false;
    return true;
}

// --- Rows -------------------------------------------------------------------------------------------

void FirstRunStore::apply(const FirstRunAnswer& answer) {
    // From here the remaining stages may close and finishIfSettled may pass. The early returns
    // below all go through fail, which clears the stages again.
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
        // Nothing learned is worded in two ways. If the homepage gave a title, no link was typed,
        // the sentence was used or the service said "empty", there was simply nothing to find;
        // otherwise the link is reported as unreachable, by name.
        if (headTitle || splitLinks(link_).isEmpty() || useSentence_ || saidEmpty)
            fail(FirstRunFailure::of(FirstRunFailure::Kind::empty));
        else
            fail(FirstRunFailure::unreachable(readingSubject()));
        return;
    }

    // Rows are gathered in the order they will appear: found facts, then written items and pages,
    // and last the one that asks for a yes.
    QList<FirstRunRow> made;
    // The count covers every offer while the detail names the first four, so seven offers show 7
    // and four names.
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
    // The homepage's icon stands in when the answer brings no logo; a color can come from the
    // answer alone.
    if (!logo && head_ && head_->icon) logo = head_->icon->toString(QUrl::FullyEncoded);
    const std::optional<QString> color = answer.brand ? answer.brand->color : std::nullopt;
    if (logo || color) {
        // The answer's logo row takes the place of the homepage's, shown or still waiting.
        const QString logoId = QStringLiteral("found.logo");
        const auto isLogo = [&logoId](const FirstRunRow& row) { return row.id() == logoId; };
        // Both lists are searched because the earlier row may be on either side of the drain. This
        // must come before enqueue, since the new row has the same id.
        rows_.removeIf(isLogo);
        queue_.removeIf(isLogo);
        made.append({FirstRunRow::Found{QStringLiteral("logo"), QStringLiteral("Logo and color"), QStringLiteral("photo"),
                                        std::nullopt, std::nullopt, logo, color}});
    }
    // In a preview nothing has been made yet, so "Wrote your playbook" becomes "Write your
    // playbook" and "Made a Page: Prices" becomes "Make a Page: Prices".
    const auto preview = [this](QString title) {
        if (!previewOnly_) return title;
        if (title.startsWith(QLatin1String("Wrote "))) return title.replace(0, 6, QStringLiteral("Write "));
        if (title.startsWith(QLatin1String("Made "))) return title.replace(0, 5, QStringLiteral("Make "));
        return title;
    };
    for (const QString& item : answer.wrote.value_or(QStringList())) {
        const QString title = item.toLower() == QLatin1String("playbook") ? QStringLiteral("Wrote your playbook")
                                                                          : QStringLiteral("Wrote ") + item;
        // The raw item goes into the id, which didTimer later uses to find the row again, so two
        // equal items would share one id.
        made.append({FirstRunRow::Did{QStringLiteral("wrote.") + item, preview(title), false, std::nullopt}});
    }
    for (const FirstRunAnswer::Page& page : answer.pages.value_or(QList<FirstRunAnswer::Page>()))
        made.append({FirstRunRow::Did{QStringLiteral("page.") + page.id, preview(QStringLiteral("Made a Page: ") + page.title), false, page.id}});
    const qint64 found = answer.found.value_or(0);
    if (!previewOnly_ && found > 0)
        made.append({FirstRunRow::Needs{QStringLiteral("Save %1 %2 I learned").arg(found).arg(found == 1 ? QStringLiteral("thing") : QStringLiteral("things")),
                                        QStringLiteral("It waits for your yes on Home.")}});
    // Called even when no rows were made: the drain step it starts is then what gives
    // finishIfSettled its chance.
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
    // Stored in the same reference seconds that loadRecentArrival subtracts from when it judges
    // the age.
    arrival.at = FirstRunArrival::referenceSeconds(clock().now());
    arrival.trade = answer.facts ? answer.facts->trade : std::nullopt;
    if (!previewOnly_ && preferences_) saveArrival(*preferences_, arrival);
}

// One chain of drain steps runs at a time. If one is under way the rows just join the queue, as a
// second chain would show rows at twice the pace.
void FirstRunStore::enqueue(const QList<FirstRunRow>& rows) {
    queue_.append(rows);
    if (draining_) return;
    draining_ = true;
    clock().after(0, this, [this] { drainStep(); });
}

// Shows one row and arms the next step. With full motion rows come at 0, 180 and 360 ms, and a Did
// row is marked done 280 ms after it appears.
void FirstRunStore::drainStep() {
    if (queue_.isEmpty()) {
        draining_ = false;
        finishIfSettled();
        return;
    }
    const FirstRunRow row = queue_.takeFirst();
    appendRow(row);
    // Unlike settled_, this count carries on from one read to the next.
    ++arrivals_;
    Q_EMIT changed();
    Q_EMIT rowArrived(row.id());
    const bool reduced = reduceMotion();
    if (const FirstRunRow::Did* did = row.did()) {
        const quint64 generation = readGeneration_;
        // The id is copied because did points into a local row that is gone when the timer fires.
        const QString id = did->id;
        clock().after(reduced ? 80 : 280, this, [this, generation, id] { didTimer(generation, id); });
    }
    // Armed even after the last row: the step that finds the queue empty is the one that clears
    // draining_.
    clock().after(reduced ? 60 : 180, this, [this] { drainStep(); });
}

void FirstRunStore::didTimer(quint64 generation, const QString& didId) {
    // A timer of an earlier read must not mark a row of this one done.
    if (generation == readGeneration_) {
        // The row is looked up by id, not by a remembered index, because apply may take the logo
        // row out and shift the rest.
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
    // Called for an outdated timer too, since finishIfSettled tests all its conditions itself.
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

// Reads the rows already shown; those still in the queue are left out until drainStep moves them
// over.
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

// The first match is enough, as apply makes at most one such row per answer.
std::optional<FirstRunRow::Needs> FirstRunStore::needsRow() const {
    for (const FirstRunRow& row : rows_)
        if (const FirstRunRow::Needs* n = row.needs()) return *n;
    return std::nullopt;
}

#include "moc_FirstRunStore.cpp"
