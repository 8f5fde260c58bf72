#include "Quorlith/Stores/FirstRun/FirstRunAttach.h"

#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Business/BusinessStore.h"
#include "Quorlith/Stores/Chat/ChatClock.h"
#include "Quorlith/Stores/FirstRun/FirstRunService.h"
#include "Quorlith/Stores/FirstRun/FirstRunStore.h"
#include "Quorlith/Stores/FirstRun/PendingSetup.h"
#include "Quorlith/Wire/FirstRunRecords.h"
#include "Quorlith/Wire/LinkText.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcAttach, "com.kovsolutions.quorlith.firstrun.attach")

FirstRunAttach::FirstRunAttach(Parts parts, QObject* parent) : QObject(parent), parts_(std::move(parts)) {
    if (!parts_.clock) {
        ownClock_ = std::make_unique<SystemChatClock>();
        parts_.clock = ownClock_.get();
    }
}

FirstRunAttach::~FirstRunAttach() = default;

void FirstRunAttach::setState(State state) {
    if (state_ == state) return;
    state_ = state;
    static const char* const names[] = {"idle", "working", "failed", "done"};
    qCInfo(lcAttach, "move-in: %s", names[int(state)]);
    Q_EMIT stateChanged(state);
}

bool FirstRunAttach::worthMoving(const PendingSetup& setup) { return setup.saidYes || setup.hasSomethingToRead(); }

FirstRunAsk FirstRunAttach::makeAsk(const PendingSetup& setup) {
    FirstRunAsk ask;
    if (const std::optional<QUrl> url = setup.websiteURL()) ask.website = url->toString(QUrl::FullyEncoded);
    const QStringList links = setup.linkURLs();
    if (!links.isEmpty()) ask.links = links.mid(0, 4);
    const QString about = setup.about.value_or(QString()).trimmed();
    if (!about.isEmpty()) ask.about = about;
    if (const std::optional<QString> label = setup.businessLabel()) ask.business = *label;
    else if (!setup.business.isEmpty()) ask.business = setup.business;
    else ask.business = fallbackBusiness;
    return ask;
}

QCoro::Task<> FirstRunAttach::moveIn() {
    // Tested and set before the first suspension: two calls can never both pass.
    if (running_ || !parts_.preferences) co_return;
    if (!PendingSetup::load(*parts_.preferences)) co_return;
    running_ = true;
    setState(State::working);
    co_await run(this);
}

QCoro::Task<> FirstRunAttach::retry() {
    if (running_) co_return;
    setState(State::idle);
    co_await moveIn();
}

QCoro::Task<> FirstRunAttach::run(QPointer<FirstRunAttach> self) {
    Preferences& preferences = *self->parts_.preferences;
    const PendingSetup setup = *PendingSetup::load(preferences);
    const QString folder = self->parts_.dataFolder;
    FirstRunService* service = self->parts_.service.get();
    bool whole = true;
    // Nothing to read: only the bot's identity goes (no arrival record, no refresh).
    const bool reading = setup.hasSomethingToRead();

    // Takes what arrived out of the stored setup, so a retry sends only what is still missing.
    auto takeOut = [&preferences](auto change) {
        std::optional<PendingSetup> stored = PendingSetup::load(preferences);
        if (!stored) return;
        change(*stored);
        stored->save(preferences);
    };

    if (reading) {
        const FirstRunAsk ask = makeAsk(setup);
        const bool hasText = ask.website || ask.links || ask.about;
        // A read that arrived earlier in this session is not sent again for the files that stayed behind.
        if (hasText || !self->readDone_) {
            std::optional<FirstRunAnswer> answer;
            try {
                answer = co_await service->read(ask);
            } catch (...) {
            }
            if (!self) co_return;
            if (!answer) {
                self->running_ = false;
                self->setState(State::failed);
                co_return;
            }
            FirstRunArrival arrival;
            arrival.business = answer->business.value_or(ask.business);
            if (const std::optional<QUrl> url = setup.websiteURL(); url && !url->host(QUrl::FullyEncoded).isEmpty())
                arrival.host = url->host(QUrl::FullyEncoded);
            else
                arrival.host = displayHost(setup.website);
            for (const FirstRunAnswer::Page& page : answer->pages.value_or(QList<FirstRunAnswer::Page>()))
                arrival.pages.append(FirstRunArrival::Page{page.id, page.title});
            arrival.wrote = answer->wrote.value_or(QStringList());
            arrival.approvalId = answer->approvalId;
            arrival.found = answer->found.value_or(0);
            arrival.at = FirstRunArrival::referenceSeconds(self->parts_.clock->now());
            if (answer->facts) arrival.trade = answer->facts->trade;
            FirstRunStore::saveArrival(preferences, arrival);
            self->readDone_ = true;
            takeOut([](PendingSetup& stored) {
                stored.website.clear();
                stored.links.reset();
                stored.about.reset();
            });
        }
    }

    const bool named = co_await service->saveIdentity(setup.botName, setup.botColor, setup.botShape);
    if (!self) co_return;
    if (!named) {
        qCWarning(lcAttach) << "move-in: the bot's name and look did not arrive; kept for the next try";
        whole = false;
    }

    if (reading) {
        const QList<BusinessSources::File> files = setup.loadFiles(folder).files;
        if (!files.isEmpty()) {
            co_await service->readFiles({}, files);
            if (!self) co_return;
            const bool arrived = !self->parts_.business || !self->parts_.business->problem();
            if (arrived) {
                takeOut([](PendingSetup& stored) { stored.files.reset(); });
                PendingSetup::clearFiles(folder);
            } else {
                qCWarning(lcAttach) << "move-in: the kept files were not read; kept for the next try";
                whole = false;
            }
        }
        if (self->parts_.model) co_await self->parts_.model->refresh();
        if (!self) co_return;
    }

    if (!whole) {
        self->running_ = false;
        self->setState(State::failed);
        co_return;
    }
    preferences.remove(PendingSetup::key);
    PendingSetup::clearFiles(folder);
    if (self->parts_.standard) self->parts_.standard->setFlag(FirstRunStore::onboardedKey, true);
    self->running_ = false;
    self->setState(State::done);
}

#include "moc_FirstRunAttach.cpp"
