/*
 * Hosts a RunningNowList and supplies it with tasks from one of two sources: a followed
 * HomeBaseLoader, or the panel's own read. load() chooses between them, so F5 and the callback
 * after a row's action need not know which is in use. Results from either source reach the list
 * through setOps(), and a read that brings no tasks leaves the previous ones on show. The static
 * factory connects the list's open callbacks to the window's navigation and also serves screens
 * that have no panel.
 */
#include "Quorlith/Automations/RunningNowPanel.h"

#include "Quorlith/Automations/RunningNowList.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Navigation/Navigator.h"
#include "Quorlith/Navigation/Router.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/Computers/HomeBaseLoader.h"
#include "Quorlith/Stores/Work/JobRequests.h"

#include <QShortcut>
#include <QVBoxLayout>

RunningNowList* RunningNowPanel::makeList(Navigator& window, API api, std::optional<OpsTasksView> ops,
                                          std::function<QCoro::Task<>()> changed, QWidget* parent) {
    // The callbacks are kept by the list and may run after the window is gone, so they hold a
    // guarded pointer.
    QPointer<Navigator> navigator(&window);
    RunningNowList::Needs needs{std::move(api),
                                window.account()->approvals(),
                                std::move(changed),
                                false,
                                [navigator](const RunPage& page) {
                                    if (!navigator) return;
                                    Route route = Route::of(Route::Kind::run, page.jobId, page.title);
                                    if (page.routineId) route.record = *page.routineId;
                                    navigator->open(route);
                                },
                                [navigator](const QString& approvalId) {
                                    if (!navigator) return;
                                    Router& router = navigator->router();
                                    // The tab is switched before the approval is set, and only
                                    // when another tab is showing.
                                    if (router.tab() != Router::TabID::inbox) router.setTab(Router::TabID::inbox);
                                    router.setOpenApproval(approvalId);
                                },
                                &window.kit().lowPower()};
    return new RunningNowList(std::move(needs), std::move(ops), parent);
}

RunningNowPanel::RunningNowPanel(Navigator& window, API api, HomeBaseLoader* loader, QWidget* parent)
    : QWidget(parent), window_(&window), api_(std::move(api)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QPointer<RunningNowPanel> self(this);
    list_ = makeList(
        window, api_, std::nullopt,
        [self]() -> QCoro::Task<> {
            // Starts the reload without waiting for it, so the row's action ends before the new
            // tasks arrive.
            if (self) self->load();
            co_return;
        },
        this);
    layout->addWidget(list_);
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // F5 acts only while the focus is in the panel or one of its children.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, &RunningNowPanel::load);
    // Comes last because follow() writes to the list at once.
    if (loader) follow(*loader);
}

HomeBaseLoader* RunningNowPanel::following() const { return loader_; }

void RunningNowPanel::follow(HomeBaseLoader& loader) {
    // Drops the connection to the previous loader; following the same loader twice would otherwise
    // apply each change twice.
    if (loader_) disconnect(loader_, nullptr, this, nullptr);
    loader_ = &loader;
    auto take = [this] {
        if (!loader_) return;
        // The home base's own status tells whether its AI sign-in works; a failed read keeps the last list.
        if (loader_->status()) list_->setSignInFine(loader_->status()->signInFine());
        if (loader_->ops()) list_->setOps(loader_->ops());
    };
    connect(&loader, &HomeBaseLoader::changed, this, take);
    // Shows what the loader already holds without waiting for its next change.
    take();
}

void RunningNowPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A followed loader reads on its own pace while its screen shows.
    if (!loader_) load();
}

void RunningNowPanel::load() {
    if (loader_) {
        [](QPointer<HomeBaseLoader> loader) -> QCoro::Task<> {
            if (loader) co_await loader->load();
        }(loader_);
        return;
    }
    // The number taken here identifies the newest read. If F5 starts read 5 while read 4 is still
    // under way, the answer to 4 no longer matches and is dropped, even when it arrives last.
    [](QPointer<RunningNowPanel> self, API api, quint64 generation) -> QCoro::Task<> {
        std::optional<OpsTasksView> ops;
        try {
            ops = co_await JobRequests::readOpsTasks(api);
        } catch (const Failure&) {
            // The last list stays; nothing is shown until one arrives.
        }
        if (!self || generation != self->generation_ || !ops) co_return;
        self->list_->setOps(std::move(ops));
    }(this, api_, ++generation_);
}

#include "moc_RunningNowPanel.cpp"
