/*
 * Puts the repeat jobs and the routines on one root page and wires them to the pages that open on
 * top of it. A section or page pushes a route value through the AutomationsNav callbacks, and the
 * NavStack builds the page from the destination registered for that value's type. Saving in the
 * new-automation form counts up reload_ and replaces the routines section, while F5 loads into the
 * sections already there. The window and the account are held by QPointer, because either may be
 * gone when a callback runs.
 */
#include "Quorlith/Automations/AutomationsView.h"

#include "Quorlith/Automations/AutomationPages.h"
#include "Quorlith/Automations/HealInline.h"
#include "Quorlith/Automations/NewAutomationSheet.h"
#include "Quorlith/Automations/RepeatJobDetailView.h"
#include "Quorlith/Automations/RepeatJobsSection.h"
#include "Quorlith/Automations/RoutinesSection.h"
#include "Quorlith/Automations/RunView.h"
#include "Quorlith/Automations/SavedRunView.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/NavStack.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Navigation/Navigator.h"
#include "Quorlith/Navigation/Router.h"
#include "Quorlith/Service/ServerFeatures.h"
#include "Quorlith/Stores/Models/ModelCatalogStore.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppContext.h"
#include "Quorlith/Stores/Automations/RepeatJobsStore.h"
#include "Quorlith/Stores/Tools/HealCache.h"
#include "Quorlith/Views/NeedsServer.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPointer>
#include <QShortcut>
#include <QSizePolicy>
#include <QToolButton>
#include <QVBoxLayout>

AutomationsView::AutomationsView(Navigator& window, AccountSession& account, QWidget* parent)
    : QWidget(parent), window_(&window), account_(&account) {
    setObjectName(QStringLiteral("automations.page"));
    setWindowTitle(QStringLiteral("Automations"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    // The callbacks below can run after the page is gone, so they hold this guard instead of a
    // plain this. stack_ is read at the time of the call and is set only further down, so nothing
    // may push while the sections are still being built.
    QPointer<AutomationsView> self(this);
    AutomationsNav nav;
    nav.push = [self](const QVariant& page) {
        if (self) self->stack_->push(page);
    };
    nav.toChat = [self](const QString& text) {
        if (!self || !self->window_) return;
        // The draft is in place before the tab changes, so the ops tab can read it as soon as it
        // appears. If that tab is already showing, it is not set again.
        Router& router = self->window_->router();
        router.setAskDraft(text);
        if (router.tab() != Router::TabID::ops) router.setTab(Router::TabID::ops);
    };

    auto* root = new QWidget;
    auto* rootLayout = new QVBoxLayout(root);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    rootLayout->setSpacing(0);
    auto* bar = new QWidget(root);
    titleBar_ = bar;
    auto* barLine = new QHBoxLayout(bar);
    barLine->setContentsMargins(20, 12, 14, 0);
    barLine->addWidget(new QLText(QStringLiteral("Automations"), QLFont::title2(QFont::DemiBold), QLText::Tone::primary, 1, bar));
    barLine->addStretch(1);
    // Processes and the plus: on the page's own line, or on the bar of a stack the page is pushed on.
    auto* actions = new QWidget(bar);
    actions->setObjectName(QStringLiteral("automations.actions"));
    auto* actionsLine = new QHBoxLayout(actions);
    actionsLine->setContentsMargins(0, 0, 0, 0);
    auto* processes = new QLButton(QStringLiteral("Processes"), QLButtonStyle{QLButtonKind::tertiary, QLButtonSize::compact, false}, actions);
    processes->setObjectName(QStringLiteral("automations.processes"));
    connect(processes, &QAbstractButton::clicked, this, [self] {
        if (self && self->window_) self->window_->open(Route::of(Route::Kind::processAudits));
    });
    // Hidden once the service is known to lack process audits.
    new NeedsServer(*processes, account.features(), ServerFeatures::Feature::processAudits);
    actionsLine->addWidget(processes);
    plus_ = new QToolButton(actions);
    plus_->setObjectName(QStringLiteral("automations.new"));
    plus_->setAccessibleName(QStringLiteral("New Automation"));
    plus_->setToolTip(QStringLiteral("New Automation"));
    plus_->setAutoRaise(true);
    // Drawn in the ink of the appearance in force, also after a switch.
    const auto paintPlus = [plus = plus_] { plus->setIcon(QIcon(Glyphs::pixmap("plus", 18, Color::ink(), plus->devicePixelRatioF()))); };
    paintPlus();
    new AppearanceWatch(plus_, paintPlus);
    plus_->setIconSize(QSize(18, 18));
    connect(plus_, &QToolButton::clicked, this, &AutomationsView::addAutomation);
    // Shown only once the service has answered for its saved jobs (the repeat jobs section reads them).
    {
        // A hidden plus gives up its place in the line instead of leaving a gap.
        QSizePolicy policy = plus_->sizePolicy();
        policy.setRetainSizeWhenHidden(false);
        plus_->setSizePolicy(policy);
        ServerFeatures& features = account.features();
        const auto gate = [plus = QPointer<QToolButton>(plus_), features = QPointer<ServerFeatures>(&features)] {
            if (plus && features) plus->setVisible(features->isOffered(ServerFeatures::Feature::automations));
        };
        // With plus_ as the context, the connection ends when the button is deleted.
        connect(&features, &ServerFeatures::changed, plus_, gate);
        // The service may have answered before this page was built, so the state already known is
        // applied without waiting for a signal.
        gate();
    }
    actionsLine->addWidget(plus_);
    barLine->addWidget(actions);
    setProperty(NavStack::toolbarItemProperty, QVariant::fromValue<QWidget*>(actions));
    rootLayout->addWidget(bar);

    auto* form = new QLForm(root);
    auto* repeatJobs = new RepeatJobsSection(account.repeatJobs(), account.features(), account.context().preferences(), nav);
    repeatJobs->followFixes(account.heal());
    form->addSection(std::nullopt, {repeatJobs});
    // The slot holds the routines' place in the form, so makeRoutines can swap the section without
    // touching the form. routinesSlot_ must be set before makeRoutines runs.
    auto* slot = new QWidget;
    slot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    routinesSlot_ = new QVBoxLayout(slot);
    routinesSlot_->setContentsMargins(0, 0, 0, 0);
    form->addSection(std::nullopt, {slot});
    rootLayout->addWidget(form, 1);
    makeRoutines();

    stack_ = new NavStack(root, this);
    outer->addWidget(stack_);
    stack_->addDestination<RepeatJobPage>([self, nav](const RepeatJobPage& page) -> QWidget* {
        if (!self || !self->account_) return nullptr;
        auto* view = new RepeatJobDetailView(self->account_->repeatJobs(), page.jobId, nav);
        QPointer<RepeatJobDetailView> shown(view);
        // Set after construction because it needs the view's own pointer. dismiss is given that
        // pointer, so the call names this page and not whichever one is on top.
        view->leave = [self, shown] {
            if (self && shown) self->stack_->dismiss(shown);
        };
        return view;
    });
    // The run travels inside the page value, so no store is asked for it here; the account matters
    // only when fixFor is called.
    stack_->addDestination<SavedRunPage>([self](const SavedRunPage& page) -> QWidget* {
        // A failed judgment step carries the proposed fix of the job that judged it.
        auto fixFor = [self](const QString& jobId) -> QWidget* {
            if (!self || !self->account_) return nullptr;
            auto* fix = new HealInline(self->account_->heal(), self->account_->features(), jobId, [self] {
                if (self && self->window_) self->window_->open(Route::to(MacPlace::connectors));
            });
            // With the window gone nothing would show the sheet, and a sheet that never closes is
            // not deleted by WA_DeleteOnClose, so it is deleted here.
            fix->present = [self](QDialog* sheet) {
                if (self && self->window_) self->window_->presentSheet(sheet, self);
                else delete sheet;
            };
            return fix;
        };
        return new SavedRunView(page.run, fixFor);
    });
    stack_->addDestination<RunPage>([self](const RunPage& page) -> QWidget* {
        if (!self || !self->account_) return nullptr;
        // The kit goes by pointer and is null when the window is gone; the account is checked
        // above because the page cannot be built without it.
        return new RunView(self->account_->api(), self->account_->clock(), self->window_ ? &self->window_->kit() : nullptr,
                           &self->account_->repeatJobs(), page.jobId,
                           page.title, page.routineId);
    });
    stack_->addDestination<NewAutomationPage>([self, nav](const NewAutomationPage&) -> QWidget* {
        if (!self || !self->account_ || !self->window_) return nullptr;
        // The callbacks are made before the sheet they dismiss, so they share this holder, which
        // is filled once the sheet exists. The QPointer inside turns null if the sheet is deleted
        // first, and then there is nothing to dismiss.
        auto holder = std::make_shared<QPointer<QWidget>>();
        NewAutomationSheet::Needs needs{self->window_->kit(),
                                        self->account_->api(),
                                        self->account_->model(),
                                        self->account_->models(),
                                        &self->account_->repeatJobs(),
                                        [self] {
                                            if (!self) return;
                                            ++self->reload_;
                                            self->makeRoutines();
                                        },
                                        nav.toChat,
                                        [self, holder] {
                                            if (self && *holder) self->stack_->dismiss(*holder);
                                        },
                                        [self](QDialog* sheet) {
                                            if (self && self->window_) self->window_->presentSheet(sheet, self);
                                            else delete sheet;
                                        },
                                        &self->account_->modelCatalog()};
        auto* form = new NewAutomationSheet(std::move(needs));
        *holder = form;
        return form;
    });

    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), root);
    // The key works while the focus is on root or one of its children, not from elsewhere in the
    // window.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, &AutomationsView::reloadAll);
}

void AutomationsView::showEvent(QShowEvent* event) {
    // Decided at each show and not in the constructor, because the page can be placed in a stack
    // after it is built.
    QWidget::showEvent(event);
    // Pushed on another page's stack, the stack's bar names the page and holds its actions: the
    // page's own title line would be a second bar.
    titleBar_->setVisible(!qobject_cast<NavStack*>(parentWidget()));
}

void AutomationsView::makeRoutines() {
    // A new section: its state starts over and it loads again.
    if (routines_) {
        // The old one goes without another read.
        routines_->hide();
        // Losing its parent takes the old section out of the slot at once, so the new one does not
        // share the space. The deletion itself waits for the event loop, in case one of the
        // section's own functions is still on the call stack.
        routines_->setParent(nullptr);
        routines_->deleteLater();
    }
    routines_ = new RoutinesSection(account_->api(), account_->features());
    // It reads the routines when it comes on screen.
    routinesSlot_->addWidget(routines_);
}

void AutomationsView::addAutomation() {
    // A second press while the form is on top does nothing. The depth is tested first, so topRoute
    // is read only when a page has been pushed.
    if (stack_->depth() > 0 && stack_->topRoute().canConvert<NewAutomationPage>()) return;
    stack_->push(NewAutomationPage{});
}

void AutomationsView::reloadAll() {
    if (routines_) routines_->load();
    // The store is a parameter and not a capture: parameters are copied into the coroutine's
    // frame, while captures live in the lambda object, which is gone at the end of this statement.
    // The task is not awaited, so reloadAll can return before the jobs have loaded.
    [](QPointer<RepeatJobsStore> store) -> QCoro::Task<> {
        if (store) co_await store->load();
    }(&account_->repeatJobs());
}

#include "moc_AutomationsView.cpp"
