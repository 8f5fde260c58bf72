/*
 * Shows one remote machine's screen and lets the user drive it. The constructor builds the
 * widgets, requests the machine list and starts polling for steps; the list's answer picks a
 * machine, and that starts the frame loop. Answers, timers and user actions write to shared
 * members such as current_, image_, problem_ and inputLive_, then refresh() derives the visible
 * state from them. Frame work carries the generation it was started under and ends once
 * frameGeneration_ has moved on. Clicks, keys and typed text pass through sendInput() into a
 * queue, whose results come back through inputDone().
 */
#include "Quorlith/Computers/ComputerLiveView.h"

#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Computers/LiveScreenGeometry.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLMenuButton.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Computers/FrameCache.h"
#include "Quorlith/Stores/Computers/LiveInputQueue.h"
#include "Quorlith/Stores/Work/JobRequests.h"
#include "Quorlith/Wire/JobRecords.h"
#include "Quorlith/Wire/ServerText.h"

#include "Quorlith/Stores/AppContext.h"
#include "Quorlith/Views/QLTipPopover.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <qcoro/qcorofuture.h>

namespace {

// The values are page indices of stage_, so they have to match the order in which setupContent()
// adds the spinner, the empty state and the picture.
enum StagePage { spinnerPage = 0, emptyPage = 1, picturePage = 2 };

// Falls back to the same words for a time that does not parse and for one the formatter has no
// words for, so the text after "Last seen " is never blank.
QString relativeTime(const QString& at) {
    if (!parseISODate(at)) return QStringLiteral("a while ago");
    const QString words = relativeDateText(at);
    return words.isEmpty() ? QStringLiteral("a while ago") : words;
}

// The list and frame requests show the server's own text for this status alone; their other
// failures put up no message.
bool is503(const APIError& error) { return error.kind() == APIError::Kind::server && error.status() == 503; }

}

ComputerLiveView::ComputerLiveView(API api, AppModel& model, FrameCache& cache, MachinesPage machinesPage, Timing timing,
                                   UiKit* kit, QWidget* parent)
    : QWidget(parent), api_(std::move(api)), model_(model), cache_(cache), machinesPage_(std::move(machinesPage)),
      timing_(timing), kit_(kit) {
    setObjectName(QStringLiteral("live.view"));
    // The outcome travels as an int because the header only forward-declares LiveInputQueue and so
    // cannot name its nested enum; inputDone() casts it back.
    inputs_ = new LiveInputQueue(
        api_, [this](const LiveInputQueue::Result& result) { inputDone(result.input, int(result.outcome), result.problem); },
        this);
    // Single shot, because each loop starts its timer again after its answer has been handled. A
    // slow request therefore delays the next one instead of overlapping it.
    frameTimer_.setSingleShot(true);
    stepTimer_.setSingleShot(true);
    connect(&stepTimer_, &QTimer::timeout, this, &ComputerLiveView::fetchSteps);
    connect(&model_, &AppModel::changed, this, &ComputerLiveView::refresh);
    // Has to run before refresh(), which uses the widgets made here without null checks.
    setupContent();
    refresh();
    // The three loops start together: the list (which picks the machine and so starts the frames) and
    // the steps.
    loadScreens();
    fetchSteps();
}

// Raises closed_, which refresh() and inputDone() test on entry, and outdates the frame work.
// Requests still in flight hold a QPointer, which they test before they touch a member.
ComputerLiveView::~ComputerLiveView() {
    closed_ = true;
    ++frameGeneration_;
}

// The dialog is returned without being shown. The parent owns it; with a null parent that falls to
// the caller.
QDialog* ComputerLiveView::sheet(AccountSession& account, MachinesPage machinesPage, UiKit* kit, QWidget* parent) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("sheet.computerLive"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setMinimumSize(560, 560);
    dialog->resize(720, 620);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    // The empty braces take the default waits of 900, 3000 and 4000 ms.
    auto* view = new ComputerLiveView(account.api(), account.model(), account.frames(), std::move(machinesPage), {}, kit, dialog);
    layout->addWidget(view);
    // "Watch it work", at the control button the first time it shows.
    new QLTipPopover(account.context().preferences(), {QLTip::computer()}, 0, view->controlButton_);
    // Set once by hand, since the view's constructor emitted changed() before the connection below
    // existed.
    dialog->setWindowTitle(view->title());
    connect(view, &ComputerLiveView::changed, dialog, [dialog, view] { dialog->setWindowTitle(view->title()); });
    connect(view, &ComputerLiveView::closeRequested, dialog, &QDialog::reject);
    // The sheet's session may close under it (sign-out): the sheet goes with it.
    connect(&account, &AccountSession::closing, dialog, &QDialog::reject);
    return dialog;
}

void ComputerLiveView::setupContent() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Page 0 is the live screen and page 1 the machines page; the Back button relies on that 0.
    nav_ = new QStackedWidget(this);
    outer->addWidget(nav_);

    auto* root = new QWidget(nav_);
    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Toolbar: close, title, more.
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 8, 12, 8);
    auto* close = new QLIconButton("xmark", QStringLiteral("Close"), QLIconSize::regular, false, QLButtonPhase::idle(), std::nullopt,
                                   [this] { Q_EMIT closeRequested(); }, root);
    close->setObjectName(QStringLiteral("live.close"));
    close->setToolTip(QStringLiteral("Close"));
    titleLabel_ = new QLabel(root);
    titleLabel_->setObjectName(QStringLiteral("live.title"));
    titleLabel_->setAlignment(Qt::AlignCenter);
    QFont titleFont = titleLabel_->font();
    titleFont.setWeight(QFont::DemiBold);
    titleLabel_->setFont(titleFont);
    more_ = new QLMenuButton(root);
    more_->setObjectName(QStringLiteral("live.more"));
    more_->setIcon(QIcon(Glyphs::pixmap("ellipsis", 16, Color::ink(), devicePixelRatioF())));
    more_->setAccessibleName(QStringLiteral("More"));
    more_->setToolTip(QStringLiteral("More"));
    more_->setPopup(new QMenu(more_));
    bar->addWidget(close);
    bar->addWidget(titleLabel_, 1);
    bar->addWidget(more_);
    column->addLayout(bar);

    // The picture area: a spinner before the list answered, the empty state, or the picture.
    stage_ = new QStackedWidget(root);
    auto* spinnerHolder = new QWidget(stage_);
    auto* spinnerLayout = new QVBoxLayout(spinnerHolder);
    spinnerLayout->addWidget(new QLSpinner(spinnerHolder, 20), 0, Qt::AlignCenter);
    stage_->addWidget(spinnerHolder);

    auto* empty = new QWidget(stage_);
    empty->setObjectName(QStringLiteral("live.empty"));
    auto* emptyLayout = new QVBoxLayout(empty);
    emptyLayout->setContentsMargins(28, 28, 28, 28);
    emptyLayout->setSpacing(12);
    emptyLayout->addStretch();
    auto* emptySymbol = new QLGlyph(SymbolName("desktopcomputer"), QLScaledGlyph{40, QFont::Normal, 1.6, false}.size(), false, empty);
    emptySymbol->setObjectName(QStringLiteral("live.emptySymbol"));
    emptySymbol->setColor(Color::inkSecondary());
    emptyText_ = new QLText(QString(), QLFont::subheadline(), QLText::Tone::secondary, 0, empty);
    emptyText_->setObjectName(QStringLiteral("live.emptyText"));
    emptyText_->setAlignment(Qt::AlignHCenter);
    auto* emptyHint = new QLText(QStringLiteral("A machine shows its screen here while it runs a job for you. Ask your bot in "
                                                "chat to do something on the computer and watch it live."),
                                 QLFont::footnote(), QLText::Tone::tertiary, 0, empty);
    emptyHint->setAlignment(Qt::AlignHCenter);
    auto* machinesButton = new QLCapsuleButton(QLCapsuleButton::Look::glass, QStringLiteral("Machines and runs"), empty);
    machinesButton->setObjectName(QStringLiteral("live.machines"));
    emptyLayout->addWidget(emptySymbol, 0, Qt::AlignHCenter);
    emptyLayout->addWidget(emptyText_);
    emptyLayout->addWidget(emptyHint);
    emptyLayout->addWidget(machinesButton, 0, Qt::AlignCenter);
    // Without a page to push there is nowhere to go.
    if (!machinesPage_) machinesButton->hide();
    emptyLayout->addStretch();
    stage_->addWidget(empty);

    picture_ = new LivePictureArea(stage_);
    stage_->addWidget(picture_);
    column->addWidget(stage_, 1);
    connect(picture_, &LivePictureArea::tapped, this, &ComputerLiveView::tapPicture);
    connect(picture_, &LivePictureArea::doubleTapped, this, &ComputerLiveView::toggleZoom);
    connect(picture_, &LivePictureArea::pinchChanged, this, &ComputerLiveView::pinch);
    connect(picture_, &LivePictureArea::pinchEnded, this, &ComputerLiveView::pinchEnd);

    // The control area.
    auto* controls = new QWidget(root);
    controls->setObjectName(QStringLiteral("live.controls"));
    controls_ = controls;
    auto* controlColumn = new QVBoxLayout(controls);
    controlColumn->setContentsMargins(16, 16, 16, 16);
    controlColumn->setSpacing(10);
    inputRow_ = new QWidget(controls);
    auto* inputLayout = new QHBoxLayout(inputRow_);
    inputLayout->setContentsMargins(0, 0, 0, 0);
    inputLayout->setSpacing(8);
    typeField_ = new QLineEdit(inputRow_);
    typeField_->setObjectName(QStringLiteral("live.type"));
    typeField_->setPlaceholderText(QStringLiteral("Type on the computer"));
    typeField_->setMinimumHeight(40);
    // A capsule 40 high with 14 inside on each side, on the kit's glass (a faint wash of ink in a
    // hairline ring), in the colours of the appearance of the moment.
    const auto glass = [field = typeField_] {
        const auto css = [](const QColor& c) {
            return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
        };
        field->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 20px; padding: 0 14px; background: %2; }")
                                 .arg(css(Color::separator()), css(Color::withOpacity(Color::ink(), 0.06))));
    };
    glass();
    new AppearanceWatch(typeField_, glass);
    connect(typeField_, &QLineEdit::returnPressed, this, &ComputerLiveView::sendTyped);
    inputLayout->addWidget(typeField_, 1);
    // Each key a glass circle 40 across holding its symbol at the subheadline's semibold size, in ink.
    const qreal keySymbol = QLScaledGlyph{15, QFont::DemiBold, 1.4}.size();
    // The first string of each pair is more than a label: it is the key name passed to sendKey(),
    // and also the tooltip, the accessible name and the end of the object name, as in
    // "live.key.Return". Rewording it changes what is sent.
    for (const auto& [key, symbol] : {std::pair{QStringLiteral("Return"), SymbolName("return")},
                                      std::pair{QStringLiteral("Backspace"), SymbolName("delete.left")}}) {
        auto* button = new QLCapsuleButton(QLCapsuleButton::Look::glass, QString(), inputRow_);
        button->setSymbol(symbol);
        button->setSymbolSide(keySymbol);
        button->setObjectName(QStringLiteral("live.key.") + key);
        button->setAccessibleName(key);
        button->setToolTip(key);
        button->setFixedSize(40, 40);
        // The init capture gives each button its own copy of the name; the loop's binding is gone
        // by the time of a click.
        connect(button, &QAbstractButton::clicked, this, [this, key = key] { sendKey(key); });
        inputLayout->addWidget(button);
    }
    hint_ = new QLText(QStringLiteral("Click the picture to click there."), QLFont::caption(), QLText::Tone::secondary, 1, controls);
    hint_->setObjectName(QStringLiteral("live.hint"));
    hint_->setAlignment(Qt::AlignHCenter);
    relayNote_ = new QWidget(controls);
    relayNote_->setObjectName(QStringLiteral("live.relayNote"));
    {
        auto* note = new QHBoxLayout(relayNote_);
        note->setContentsMargins(0, 0, 0, 0);
        note->setSpacing(6);
        auto* info = new QLGlyph(SymbolName("info.circle"), 13, false, relayNote_);
        info->setColor(Color::inkSecondary());
        note->addWidget(info, 0, Qt::AlignTop);
        note->addWidget(new QLText(QStringLiteral("The bot is paused for you. Driving it from the phone needs the input relay on "
                                                  "the server; until then, use the machine itself and hand it back here."),
                                   QLFont::footnote(), QLText::Tone::secondary, 0, relayNote_),
                        1);
    }
    // Created without text: refresh() sets its words, symbol and tint according to who has
    // control.
    controlButton_ = new QLInkCapsuleButton(QString(), controls);
    controlButton_->setObjectName(QStringLiteral("live.control"));
    controlButton_->setControlSize(QLControlSize::large);
    controlButton_->setFont(QLFont::body(QFont::DemiBold));
    controlButton_->setMinimumHeight(44);
    // As wide as the area allows.
    controlButton_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(controlButton_, &QAbstractButton::clicked, this, &ComputerLiveView::toggleControl);
    problemLine_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::primary, 0, controls);
    problemLine_->setObjectName(QStringLiteral("live.problem"));
    problemLine_->setColor(Color::caution());
    controlColumn->addWidget(inputRow_);
    controlColumn->addWidget(hint_, 0, Qt::AlignCenter);
    controlColumn->addWidget(relayNote_);
    controlColumn->addWidget(controlButton_);
    controlColumn->addWidget(problemLine_);
    column->addWidget(controls);
    nav_->addWidget(root);

    // "Machines and runs": the Computer screen pushed inside the sheet, with a way back.
    machinesHolder_ = new QWidget(nav_);
    auto* machinesColumn = new QVBoxLayout(machinesHolder_);
    machinesColumn->setContentsMargins(0, 0, 0, 0);
    auto* back = new QLButton(QStringLiteral("Back"), QLButtonStyle{QLButtonKind::tertiary, QLButtonSize::compact, false}, machinesHolder_);
    back->setObjectName(QStringLiteral("live.back"));
    back->setSymbol(SymbolName("chevron.left"));
    machinesColumn->addWidget(back, 0, Qt::AlignLeft);
    nav_->addWidget(machinesHolder_);
    connect(back, &QAbstractButton::clicked, this, [this] { nav_->setCurrentIndex(0); });
    // Builds the machines page on the first visit and keeps it. The holder's layout starts with
    // one item, the Back button; once the page is added the count is 2 and later visits only
    // switch to it. Without a factory, or when it returns null, the live screen stays in front and
    // the next attempt asks again.
    auto showMachines = [this] {
        auto* layout = static_cast<QVBoxLayout*>(machinesHolder_->layout());
        if (layout->count() < 2) {
            QWidget* page = machinesPage_ ? machinesPage_(machinesHolder_) : nullptr;
            if (!page) return;
            page->setObjectName(page->objectName().isEmpty() ? QStringLiteral("live.machinesPage") : page->objectName());
            layout->addWidget(page, 1);
        }
        nav_->setCurrentWidget(machinesHolder_);
    };
    connect(machinesButton, &QAbstractButton::clicked, this, showMachines);
    // Filled again at each opening, so the check mark follows machine_ and the icons take the ink
    // colour of that moment.
    connect(more_->popup(), &QMenu::aboutToShow, this, &ComputerLiveView::rebuildMenu);
    // Connected on the menu rather than on the action, because rebuildMenu() replaces the actions
    // while the menu stays. The object name tells which entry was chosen.
    connect(more_->popup(), &QMenu::triggered, this, [showMachines](QAction* action) {
        if (action->objectName() == QLatin1String("live.menu.machines")) showMachines();
    });
    rebuildMenu();
}

// Clearing the menu deletes the actions it owns, along with their connections, so do not keep a
// pointer to one across a call. With fewer than two machines there is nothing to choose, and the
// machine section is left out.
void ComputerLiveView::rebuildMenu() {
    QMenu* menu = more_->popup();
    menu->clear();
    if (screens_.size() >= 2) {
        menu->addSection(QStringLiteral("Machines with a screen"));
        for (const ComputerScreenRow& row : screens_) {
            // Being chosen outranks being live: the chosen machine gets the check mark even while
            // it is live. The live flag here is the one from the list's answer; the frame loop
            // updates current_, not these rows.
            const SymbolName mark = machine_ == row.machine ? SymbolName("checkmark")
                                    : row.live              ? SymbolName("dot.radiowaves.left.and.right")
                                                            : SymbolName("moon");
            QAction* action = menu->addAction(QIcon(Glyphs::pixmap(mark, 14, Color::ink(), devicePixelRatioF())), row.machine);
            action->setObjectName(QStringLiteral("live.menu.machine.") + row.machine);
            // The name is copied into the lambda because the row reference does not outlast the
            // loop.
            connect(action, &QAction::triggered, this, [this, id = row.machine] { select(id); });
        }
    }
    QAction* machines =
        menu->addAction(QIcon(Glyphs::pixmap("server.rack", 14, Color::ink(), devicePixelRatioF())), QStringLiteral("Machines and runs"));
    machines->setObjectName(QStringLiteral("live.menu.machines"));
}

void ComputerLiveView::paintEvent(QPaintEvent*) {
    // The sheet stands on the paper colour, asked while painting so it follows the appearance.
    QPainter painter(this);
    painter.fillRect(rect(), Color::paper());
}

// Joins the main bot's name and the machine: a bot named "Ada" on "studio" gives "Ada on studio".
// Before a machine is chosen the title is plain "Computer".
QString ComputerLiveView::title() const {
    if (!machine_) return QStringLiteral("Computer");
    return model_.botName(model_.mainBotID()) + QStringLiteral(" on ") + *machine_;
}

QString ComputerLiveView::statusText() const {
    // cachedAt_ is set while the picture on show came from the cache, so it outranks the row: the
    // status describes the picture the user sees, even if the machine has since been reported
    // live. A cached picture without a time reads "Last frame".
    if (cachedAt_) return cachedAt_->isEmpty() ? QStringLiteral("Last frame") : QStringLiteral("Last seen ") + relativeTime(*cachedAt_);
    if (!current_) return QStringLiteral("Not live");
    if (current_->live) return hasControl() ? QStringLiteral("You have control") : QStringLiteral("The bot is working");
    return QStringLiteral("Last seen ") + relativeTime(current_->at);
}

// Derives the view from the members, so callers change state first and then call this. It may run
// as often as needed. changed() goes out at the end, when a listener such as the sheet's title
// reads the finished state.
void ComputerLiveView::refresh() {
    if (closed_) return;
    titleLabel_->setText(title());
    const bool hasImage = !image_.isNull();
    // A picture outranks the rest, so the last one stays up while requests fail. Without one,
    // loaded_ decides between the spinner, for a list that has not answered yet, and the empty
    // state.
    stage_->setCurrentIndex(hasImage ? picturePage : loaded_ ? emptyPage : spinnerPage);
    // The empty page carries the message itself; the problem line under the controls shows only
    // when there is a picture, so the same text does not appear twice.
    emptyText_->setText(problem_.value_or(QStringLiteral("No machine is showing its screen right now.")));
    picture_->setImage(image_);

    LivePictureArea::Overlay overlay;
    overlay.status = statusText();
    // Being live and having control are separate facts. A row that is not live but driven by the
    // owner gets the secondary dot and still offers to hand back.
    const bool live = current_ && current_->live;
    overlay.dot = live ? (hasControl() ? LivePictureArea::Dot::orange : LivePictureArea::Dot::green) : LivePictureArea::Dot::secondary;
    overlay.working = live && !hasControl();
    overlay.workingTitle = model_.botName(model_.mainBotID()) + QStringLiteral(" is working");
    // Prefers the running task's step, then its title, then a stock phrase for when neither is
    // known.
    overlay.workingStep = step_.value_or(stepTitle_.value_or(QStringLiteral("On it")));
    overlay.ownerDrives = hasControl();
    {
        // The face in the working chip is the main bot's, keyed by its role.
        const std::optional<Agent> main = model_.mainBotID() ? model_.agent(*model_.mainBotID()) : std::nullopt;
        picture_->setFace(kit_, model_.mainBotLook(), main ? main->roleKey() : QStringLiteral("ops"));
    }
    picture_->setOverlay(overlay);

    // inputLive_ has three states, and an unset optional does not equal false. Until an input has
    // come back with noRelay the relay counts as present and the input row is offered; after that
    // the note takes its place.
    const bool relayKnownMissing = inputLive_ == false;
    inputRow_->setVisible(hasControl() && !relayKnownMissing);
    hint_->setVisible(hasControl() && !relayKnownMissing);
    relayNote_->setVisible(hasControl() && relayKnownMissing);
    // Without a row it is unknown who drives. select() clears the row, so the button disappears
    // until the chosen machine's first answer.
    controlButton_->setVisible(current_.has_value());
    controlButton_->setText(hasControl() ? QStringLiteral("Hand back to the bot") : QStringLiteral("Take control"));
    controlButton_->setAccessibleName(controlButton_->text());
    // Taking control is the orange capsule with white words; handing back the ink one with paper words.
    controlButton_->setSymbol(hasControl() ? SymbolName("arrow.uturn.backward") : SymbolName("hand.raised"));
    controlButton_->setTint(hasControl() ? std::nullopt : std::optional<QColor>(QColor(0xFF, 0x95, 0x00)));
    controlButton_->setEnabled(!busy_);
    // Each change of who drives is felt, whoever made it (the owner, an answer or a fetched row).
    if (drew_ && drewWithControl_ != hasControl() && kit_) kit_->haptics().impact(Haptics::Impact::Medium, 1.0);
    // Recorded after the comparison above, which would otherwise never see a difference. drew_
    // keeps the first drawing from being felt, when drewWithControl_ still holds its default.
    drew_ = true;
    drewWithControl_ = hasControl();
    problemLine_->setVisible(problem_ && hasImage);
    problemLine_->setText(problem_.value_or(QString()));
    Q_EMIT changed();
}

// Runs once, from the constructor. The coroutine lambda takes what it needs as parameters, as the
// others here do: parameters are copied into the coroutine's frame, while captures would vanish
// with the temporary lambda at the first suspension.
void ComputerLiveView::loadScreens() {
    [](QPointer<ComputerLiveView> self, API api) -> QCoro::Task<> {
        std::optional<ComputerScreens> answer;
        std::optional<QString> problem;
        try {
            answer = co_await api.get<ComputerScreens>(listPath, 20);
        } catch (const APIError& error) {
            if (is503(error)) problem = error.text();
        } catch (...) {
        }
        // The view may have been deleted during the wait, so the pointer is tested before any
        // member is read.
        if (!self || self->closed_) co_return;
        if (answer) {
            self->screens_ = answer->screens;
            // With no machines an earlier message is dropped and the empty page shows its default
            // text. With machines listed, the message is left to fetchFrame().
            if (self->screens_.isEmpty()) self->problem_.reset();
        } else {
            // Empty unless the status was 503, so other failures also lead to the default text.
            self->problem_ = problem;
        }
        self->loaded_ = true;
        // A machine already chosen through select() is kept. Otherwise the first live row wins, or
        // the first row when none is live: for a (idle), b (live), c (live) it is b.
        if (!self->machine_ && !self->screens_.isEmpty()) {
            const auto live = std::find_if(self->screens_.cbegin(), self->screens_.cend(), [](const auto& row) { return row.live; });
            self->machine_ = live != self->screens_.cend() ? live->machine : self->screens_.first().machine;
            self->startFrames();
        }
        self->rebuildMenu();
        self->refresh();
    }(this, api_);
}

// Begins a new frame loop for machine_ and retires the previous one. Raising the generation makes
// the old loop's pending answer, decode or cache load stop at its next check.
void ComputerLiveView::startFrames() {
    const int generation = ++frameGeneration_;
    frameTimer_.stop();
    // The timer's slot carries its generation, so the old connection is removed before the new one
    // is made; otherwise one would be added with each switch.
    frameTimer_.disconnect();
    connect(&frameTimer_, &QTimer::timeout, this, [this, generation] { fetchFrame(generation); });
    // Makes the first frame of this loop count as new, even if its time equals that of the
    // previous machine's last picture.
    lastAt_.clear();
    if (!machine_) return;
    // With a picture already on show there is nothing to gain from the cache.
    if (!image_.isNull()) return fetchFrame(generation);
    [](QPointer<ComputerLiveView> self, QString machine, int generation) -> QCoro::Task<> {
        const std::optional<FrameCache::Cached> cached = co_await self->cache_.load(machine);
        if (!self || generation != self->frameGeneration_) co_return;
        // Choosing the same machine again keeps the generation and may have filled image_ during
        // the load, so the check is repeated here.
        if (cached && self->image_.isNull()) {
            self->image_ = cached->image;
            self->cachedAt_ = cached->at;
            self->refresh();
        }
        // Started only after the cache has answered, whether or not it had a picture, so on this
        // path the older picture cannot land on top of a newer one.
        self->fetchFrame(generation);
    }(this, *machine_, generation);
}

// The wait starts after the previous answer has been handled, so it adds to the request time: a
// 400 ms request at the default live wait of 900 ms gives a picture about every 1300 ms. After a
// failure the last known row still decides which wait applies.
void ComputerLiveView::scheduleFrame(int generation) {
    if (generation != frameGeneration_ || closed_) return;
    frameTimer_.start(current_ && current_->live ? timing_.liveMs : timing_.idleMs);
}

void ComputerLiveView::fetchFrame(int generation) {
    if (!machine_ || generation != frameGeneration_) return;
    // The name is encoded because a space or an ampersand in it would otherwise break the query.
    const QString path = QStringLiteral("/api/world/computer/screen?machine=") + API::encodeQueryValue(*machine_);
    [](QPointer<ComputerLiveView> self, API api, QString path, int generation) -> QCoro::Task<> {
        std::optional<ComputerScreenRow> row;
        std::optional<APIError> failure;
        try {
            row = co_await api.get<ComputerScreenRow>(path, 10);
        } catch (const APIError& error) {
            failure = error;
        } catch (...) {
            // Anything that is not an APIError is treated as a network failure.
            failure = APIError::network();
        }
        if (!self || generation != self->frameGeneration_) co_return;
        if (row) {
            // Stored before the decode, so the refresh below can already show the new status while
            // the picture is still being worked on.
            self->current_ = *row;
            if (row->at != self->lastAt_ && row->frame) {
                self->refresh();
                // Decoded on the pool: only a picture with a new `at` costs a decode and a cache write.
                const std::optional<FrameCache::Decoded> decoded = co_await FrameCache::decodeFrame(*row->frame);
                // The decode suspends as well, so the generation is checked a second time. Without
                // that, a switch during the decode would show this picture for the newly chosen
                // machine and save it under that machine's name.
                if (!self || generation != self->frameGeneration_) co_return;
                // A frame that does not decode leaves image_, cachedAt_ and lastAt_ alone, so the
                // same frame is tried again at the next poll. Resetting cachedAt_ on success moves
                // the status text from the cached time back to the row.
                if (decoded) {
                    self->image_ = decoded->image;
                    self->cachedAt_.reset();
                    self->lastAt_ = row->at;
                    self->cache_.save(decoded->bytes, *self->machine_, row->at);
                }
            }
            // Once an answer has arrived and there is a picture to show, an earlier message no
            // longer applies.
            if (self->problem_ && !self->image_.isNull()) self->problem_.reset();
        } else if (failure && is503(*failure)) {
            self->problem_ = failure->text();
        } else if (self->image_.isNull()) {
            // Failures other than 503 are silent. Without a picture the empty page returns to its
            // default text; with one, the picture and any message stay as they were.
            self->problem_.reset();
        }
        self->refresh();
        // Reached after failures too, so an error does not end the loop.
        self->scheduleFrame(generation);
    }(this, api_, path, generation);
}

// Reads the running tasks for the working chip, independently of which machine is chosen. A failed
// request keeps the last step on show, an answer with nothing running clears it, and in both cases
// the timer is started again.
void ComputerLiveView::fetchSteps() {
    [](QPointer<ComputerLiveView> self, API api) -> QCoro::Task<> {
        std::optional<OpsTasksView> tasks;
        try {
            tasks = co_await JobRequests::readOpsTasks(api);
        } catch (...) {
        }
        if (!self || self->closed_) co_return;
        if (tasks) {
            if (tasks->working.isEmpty()) {
                self->step_.reset();
                self->stepTitle_.reset();
            } else {
                self->step_ = tasks->working.first().step;
                self->stepTitle_ = tasks->working.first().title;
            }
            self->refresh();
        }
        self->stepTimer_.start(self->timing_.stepsMs);
    }(this, api_);
}

// Forgets what belonged to the previous picture. With current_ empty hasControl() is false, so the
// input row hides and clicks are ignored until the machine's next row arrives.
void ComputerLiveView::select(const QString& machine) {
    const bool other = machine_ != machine;
    machine_ = machine;
    current_.reset();
    image_ = QImage();
    cachedAt_.reset();
    zoom_ = baseZoom_ = 1.0;
    picture_->setZoom(zoom_);
    // image_ has been cleared by this point, which startFrames() needs: it skips the cache when it
    // finds a picture.
    if (other) {
        startFrames();
    } else {
        // The same machine: its cached picture again, the running loop untouched.
        [](QPointer<ComputerLiveView> self, QString machine, int generation) -> QCoro::Task<> {
            // lastAt_ still holds the time of the last decoded picture, so the running loop would
            // skip an unchanged frame and leave the stage empty; the cache brings the picture
            // back.
            const std::optional<FrameCache::Cached> cached = co_await self->cache_.load(machine);
            if (!self || generation != self->frameGeneration_ || !cached) co_return;
            self->image_ = cached->image;
            self->cachedAt_ = cached->at;
            self->refresh();
        }(this, machine, frameGeneration_);
    }
    rebuildMenu();
    refresh();
}

void ComputerLiveView::toggleControl() { setControl(hasControl() ? QStringLiteral("return") : QStringLiteral("take")); }

// Shows the new driver at once and asks the server afterwards, with the action being "take" or
// "return". The earlier row travels with the request so that a failure can restore it.
void ComputerLiveView::setControl(QString action) {
    if (!machine_ || busy_) return;
    // Set before changeControl(), whose refresh then draws the button disabled. A second press is
    // ignored until the answer is in.
    busy_ = true;
    const std::optional<ComputerScreenRow> before = current_;
    if (action == QLatin1String("return")) {
        typeField_->clearFocus();
        // Handing back means the bot drives from now on: what waits behind a slow input is not sent.
        inputs_->dropWaiting(*machine_);
    }
    changeControl([this, &action] {
        // Without a row there is nothing to mark, but the request is still sent.
        if (!current_) return;
        current_->control = action == QLatin1String("take") ? QStringLiteral("owner") : QStringLiteral("agent");
        // The picture on show is held in image_, so dropping the frame from the row changes
        // nothing visible.
        current_->frame.reset();
    });
    const QJsonObject body{{QStringLiteral("machine"), *machine_}, {QStringLiteral("action"), action}};
    [](QPointer<ComputerLiveView> self, API api, QJsonObject body, QString action,
       std::optional<ComputerScreenRow> before) -> QCoro::Task<> {
        std::optional<ComputerScreenRow> row;
        QString failure;
        try {
            row = co_await api.request<ComputerScreenRow>(QStringLiteral("POST"), listPath, QJsonValue(body), 20);
        } catch (const Failure& error) {
            failure = error.text();
        } catch (...) {
            failure = APIError::network().text();
        }
        if (!self || self->closed_) co_return;
        if (row) {
            row->frame.reset();
            self->current_ = *row;
            self->problem_.reset();
        } else {
            // Restored through changeControl() so the button and the control area move back the
            // way they came. busy_ is still set here, so the button stays disabled until the
            // refresh at the end.
            self->changeControl([&] { self->current_ = before; });
            self->problem_ = (action == QLatin1String("take") ? QStringLiteral("Could not take control. ")
                                                              : QStringLiteral("Could not hand it back. ")) +
                             failure;
        }
        // Cleared after success and failure alike; left set, it would make setControl() return
        // early from then on.
        self->busy_ = false;
        self->refresh();
    }(this, api_, body, action, before);
}

// Both transitions get the same motion, one for the area's size and one for the button's look. The
// change and refresh() run together inside them, because refresh() is what turns the new value
// into new texts and visibility.
void ComputerLiveView::changeControl(const std::function<void()>& change) {
    const QLMotion::Animation motion = LivePictureArea::overlayMotion();
    const LowPower* power = kit_ ? &kit_->lowPower() : nullptr;
    QLTransition::resize(
        controls_,
        [&] {
            QLTransition::swap(
                controlButton_,
                [&] {
                    change();
                    refresh();
                },
                motion, power);
        },
        motion, power);
}

// Lets an input through while inputLive_ is unset, since the outcome of the first one is how the
// view learns whether a relay exists.
void ComputerLiveView::sendInput(LiveInput input) {
    if (!machine_ || !hasControl() || inputLive_ == false) {
        // Nothing sent: typed text goes back where it was.
        if (input.kind == QLatin1String("type") && input.text) typeField_->setText(*input.text + typeField_->text());
        return;
    }
    // Stamped now, so an input that waits in the queue stays with the machine that was on show
    // when it was made. setControl() drops waiting inputs by the same name.
    input.machine = *machine_;
    inputs_->enqueue(std::move(input));
}

// Accepted and noRelay settle whether the relay exists; failed leaves that open and only shows the
// problem. Clicks and keys that fail are not repeated, but typed text returns to the field: if
// "ls" fails after " -a" has been typed, the field reads "ls -a".
void ComputerLiveView::inputDone(const LiveInput& input, int outcome, const QString& problem) {
    if (closed_) return;
    switch (LiveInputQueue::Outcome(outcome)) {
    case LiveInputQueue::Outcome::accepted:
        inputLive_ = true;
        break;
    case LiveInputQueue::Outcome::noRelay:
        inputLive_ = false;
        break;
    case LiveInputQueue::Outcome::failed:
        problem_ = problem;
        break;
    }
    // Text that did not go through comes back in front of whatever was typed since.
    if (outcome != int(LiveInputQueue::Outcome::accepted) && input.kind == QLatin1String("type") && input.text)
        typeField_->setText(*input.text + typeField_->text());
    refresh();
}

void ComputerLiveView::sendTyped() {
    // Taken at submit: what is typed while it is on its way stays in the field.
    const QString text = typeField_->text();
    // Cleared before sending, because sendInput() may put the text straight back when the input
    // cannot go out; clearing afterwards would lose it.
    typeField_->clear();
    sendInput(LiveInput::typed(text));
}

void ComputerLiveView::sendKey(const QString& key) { sendInput(LiveInput::keyPress(key)); }

// Takes a point in the picture area's coordinates and turns it into one on the remote screen,
// using the area's size, the image's size and the zoom. When clickAt() yields no point, nothing is
// sent.
void ComputerLiveView::tapPicture(QPointF location) {
    if (!hasControl() || image_.isNull()) return;
    // Where the picture is drawn now, also while a zoom is on its way.
    const auto click = LiveScreenGeometry::clickAt(location, QSizeF(picture_->size()), QSizeF(image_.size()), picture_->zoom());
    if (click) sendInput(LiveInput::click(click->x(), click->y()));
}

// Leaves baseZoom_ alone, which pinch() depends on while a gesture is running.
void ComputerLiveView::setZoom(double zoom) {
    zoom_ = LiveScreenGeometry::clampZoom(zoom);
    picture_->setZoom(zoom_);
}

void ComputerLiveView::toggleZoom() {
    // The double click moves the picture on the overlay spring; a pinch follows at once.
    zoom_ = LiveScreenGeometry::clampZoom(LiveScreenGeometry::toggledZoom(zoom_));
    picture_->setZoom(zoom_, true);
    // The next pinch then starts from the toggled zoom rather than from where the last pinch
    // ended.
    baseZoom_ = zoom_;
}

// The magnification counts from the start of the gesture, so it multiplies the base and not the
// current zoom. From a base of 2.0, readings of 1.1 and 1.2 ask for 2.2 and then 2.4 before
// clamping; multiplying zoom_ instead would compound to 2.64.
void ComputerLiveView::pinch(double magnification) { setZoom(baseZoom_ * magnification); }

void ComputerLiveView::pinchEnd() { baseZoom_ = zoom_; }

#include "moc_ComputerLiveView.cpp"
