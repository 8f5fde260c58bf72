/*
 * Builds the message input area of a chat and keeps it in step with the stores behind it. Changes
 * in the chat, the permission modes, the attachments, the dictation or the app model lead to one
 * refresh, which reads the state again and sets buttons, labels and rows from it. What the user
 * does goes the other way, into the stores or through the callbacks in actions_, which may each be
 * absent. Speech comes back as text that replaces the draft, so typing and dictation share the
 * field's change signal. Menus, the model popover and the sheets are built when they are opened,
 * from the stores' values at that moment.
 */
#include "Quorlith/ChatScreen/Composer.h"

#include "Quorlith/BotFace/BotLook.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/ChatScreen/AttachmentsRow.h"
#include "Quorlith/ChatScreen/ChatButton.h"
#include "Quorlith/ChatScreen/ComposerCapsule.h"
#include "Quorlith/ChatScreen/ComposerAttachments.h"
#include "Quorlith/ChatScreen/ComposerField.h"
#include "Quorlith/ChatScreen/ComposerGlyphButton.h"
#include "Quorlith/ChatScreen/ComposerPlusMenu.h"
#include "Quorlith/ChatScreen/ComputersSheet.h"
#include "Quorlith/ChatScreen/QueuedTurnsStrip.h"
#include "Quorlith/ChatScreen/VoiceModeSheet.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/FocusRing.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/Logos.h"
#include "Quorlith/Design/PressScale.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLSheetCard.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Navigation/Navigator.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Chat/AskStore.h"
#include "Quorlith/Stores/Chat/ChatModes.h"
#include "Quorlith/Stores/Models/ModelCatalogStore.h"
#include "Quorlith/Stores/Models/ModelStore.h"
#include "Quorlith/Voice/Dictation.h"
#include "Quorlith/VoiceCore/Input/DictationWaveform.h"

#include <QActionGroup>
#include <QLoggingCategory>
#include <QScreen>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The model button: the logo of the chat's model in a 36 x 44 target.
class ModelButton final : public ChatButton {
public:
    explicit ModelButton(QWidget* parent) : ChatButton(parent) {
        setObjectName(QStringLiteral("composer.model"));
        setFixedSize(36, 44);
        setCursor(Qt::PointingHandCursor);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setAlignment(Qt::AlignCenter);
    }
    // Replaces the glyph and the press look together, since both depend on the id. The caller
    // passes only an id that differs from the one shown, because each call builds both anew.
    void setLogo(const QString& id) {
        // The old glyph is deleted from the event loop, not at once, so a call made while it is
        // handling an event does not pull it away. On the first call there is none.
        if (logo_) logo_->deleteLater();
        logo_ = new LogoGlyph(id, 17, "cpu", this);
        // The glyph covers part of the button, so it lets the mouse through; otherwise a click on
        // the logo would land on the child and not on the button.
        logo_->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout()->addWidget(logo_);
        // Held, the logo gives way to the brand's own at 17, scaled to 0.92; the press of the logo
        // before goes with its look.
        delete press_;
        press_ = BrandPressStyle::apply(this, id, 17);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!FocusRing::shows(this)) return;
        QPainter painter(this);
        // The ring is drawn as a square inside the taller click target: 36 x 44 less 4 at the top
        // and 4 at the bottom leaves 36 x 36.
        FocusRing::paint(painter, QRectF(rect()).adjusted(0, 4, 0, -4), 10, palette());
    }

private:
    QPointer<LogoGlyph> logo_;
    QPointer<PressScale> press_;
};

QLabel* hiddenCaption(QWidget* parent, const QString& name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setFont(QLFont::caption());
    label->setWordWrap(true);
    // These captions show messages handed over at run time, so markup characters in them appear as
    // they are and are not read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->hide();
    return label;
}

}

// The model popover, in the models' category the scenarios read.
Q_LOGGING_CATEGORY(lcComposerModels, "com.kovsolutions.quorlith.models")

// Where the popover goes: above its button, its trailing edge on the button's, kept inside the
// button's window where it fits and always on the screen.
QPoint Composer::popoverPlace(const QWidget& anchor, QSize size) {
    const QPoint top = anchor.mapToGlobal(QPoint(0, 0));
    // For a button 36 wide at (500, 700) and a popover of 320 x 400, x is 500 + 36 - 320 = 216 and
    // y is 700 - 400 - 6 = 294, which leaves a gap of 6 above the button.
    QPoint place(top.x() + anchor.width() - size.width(), top.y() - size.height() - 6);
    QRect room = anchor.window()->geometry();
    if (const QScreen* screen = anchor.screen()) {
        const QRect screenRoom = screen->availableGeometry();
        // A window narrower than the popover could not hold it, so the whole screen becomes the
        // room. Otherwise the part of the window that lies off the screen is cut away first.
        room = room.width() >= size.width() ? room.intersected(screenRoom) : screenRoom;
        // No room above: below the button instead.
        if (place.y() < screenRoom.top())
            place.setY(qMin(top.y() + anchor.height() + 6, qMax(screenRoom.top(), screenRoom.bottom() - size.height())));
    }
    // qBound needs its lower limit to be no greater than its upper one. The inner qMax sees to
    // that when the popover is wider than the room, and the popover then starts at the room's left
    // edge.
    place.setX(qBound(room.left(), place.x(), qMax(room.left(), room.right() - size.width())));
    return place;
}

// The stores are used by reference for the composer's whole life, its destructor included, so they
// have to outlive it. The dictation is owned.
Composer::Composer(UiKit& kit, AppModel& model, AskStore& store, ChatModes& modes, ComposerAttachments& files,
                   ModelStore& models, ModelCatalogStore& catalog, Navigator& window, API api, Actions actions,
                   std::unique_ptr<Dictation> dictation, QWidget* parent)
    : QWidget(parent), kit_(kit), appModel_(model), store_(store), modes_(modes), files_(files), models_(models),
      catalog_(catalog), window_(window), api_(std::move(api)), actions_(std::move(actions)), dictation_(std::move(dictation)) {
    setObjectName(QStringLiteral("composer"));
    setAcceptDrops(true);
    // From here on dictation_ is never null, so the other methods use it without a check. It has
    // to be set before the content is built and the signals are connected.
    if (!dictation_) dictation_ = std::make_unique<Dictation>();
    // The connections, the tint and the refreshes below all use widgets made here, so this comes
    // before them.
    setupContent();

    connect(&store_, &AskStore::changed, this, &Composer::refresh);
    connect(&modes_, &ChatModes::changed, this, &Composer::refresh);
    connect(&modes_, &ChatModes::changed, this, &Composer::refreshUnlock);
    connect(&files_, &ComposerAttachments::changed, this, &Composer::refresh);
    connect(&files_, &ComposerAttachments::noteChanged, this, &Composer::refreshFileNote);
    connect(&files_, &ComposerAttachments::focusField, this, &Composer::focusField);
    connect(dictation_.get(), &Dictation::changed, this, &Composer::refresh);
    connect(&appModel_, &AppModel::changed, this, &Composer::refresh);
    // The field's tint is set apart from refresh, which also runs on each text change, while the
    // tint depends on the main bot's look alone.
    connect(&appModel_, &AppModel::changed, this, [this] { field_->setTint(colorFromHex(appModel_.mainBotLook().hex)); });
    // The notice's secondary colour follows the appearance shown.
    const auto tint = [this] {
        QPalette colours = unlock_->palette();
        colours.setColor(QPalette::WindowText, Color::secondary());
        unlock_->setPalette(colours);
        update();
    };
    new AppearanceWatch(this, tint);
    // Applied once by hand, so the first colour does not wait for a change of appearance.
    tint();
    refreshModel();
    refresh();
    refreshUnlock();
}

Composer::~Composer() {
    // The field is a child widget, destroyed by the QWidget base after this class's members are
    // gone. A text or focus signal sent that late would run refresh on dead members, so its
    // connections to the composer are cut first.
    field_->disconnect(this);
    // The unlock notice leaves with the composer.
    if (unlockTimer_->isActive()) modes_.setUnlockProblem(std::nullopt);
    if (dictation_) dictation_->stop();
}

// Lays out a column: queued turns, unlock notice, file note, capsule, draft note. Inside the
// capsule come the attachments, the editing banner, the dictation problem, and then the listening
// row and the input row, which refresh shows in turn. Labels and symbols that depend on state get
// their real values in refresh, so that has to run before the composer is shown.
void Composer::setupContent() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 0, 12, 4);
    outer->setSpacing(0);

    strip_ = new QueuedTurnsStrip(&kit_.lowPower(), this);
    strip_->setObjectName(QStringLiteral("composer.queue"));
    strip_->setActions([this](const QueuedTurn& turn) { editQueuedTurn(turn); },
                       [this](const QueuedTurn& turn) { store_.removeQueuedTurn(turn.id); },
                       [this](const QueuedTurn& turn) { sendQueuedTurnNow(turn); });
    outer->addWidget(strip_);

    unlock_ = hiddenCaption(this, QStringLiteral("composer.unlock"));
    unlock_->setContentsMargins(0, 0, 0, 6);
    outer->addWidget(unlock_);
    unlockTimer_ = new QTimer(this);
    unlockTimer_->setSingleShot(true);
    unlockTimer_->setInterval(unlockNoticeMs);
    // The timeout clears the problem in the chat modes and not the label, so the stored state and
    // the notice end together; the label follows through refreshUnlock.
    connect(unlockTimer_, &QTimer::timeout, this, [this] { modes_.setUnlockProblem(std::nullopt); });
    fileNote_ = hiddenCaption(this, QStringLiteral("composer.fileNote"));
    fileNote_->setContentsMargins(0, 0, 0, 6);
    outer->addWidget(fileNote_);

    capsule_ = new ComposerCapsule(&kit_.lowPower(), this);
    QWidget* rows = capsule_->rows();
    outer->addWidget(capsule_);
    // Under the capsule, where the words at risk are.
    draftNote_ = hiddenCaption(this, QStringLiteral("composer.draftNote"));
    // The words of this note never change, so they are set once here, and setDraftSaveFailing only
    // shows or hides it.
    draftNote_->setText(draftNoteText);
    draftNote_->setAccessibleName(draftNoteText);
    draftNote_->setContentsMargins(0, 6, 0, 0);
    outer->addWidget(draftNote_);

    attachmentsRow_ = new AttachmentsRow(files_, rows);
    capsule_->addRow(attachmentsRow_);

    banner_ = new QWidget(rows);
    banner_->setObjectName(QStringLiteral("composer.editing"));
    auto* bannerRow = new QHBoxLayout(banner_);
    bannerRow->setContentsMargins(10, 0, 10, 0);
    bannerRow->setSpacing(6);
    auto* pencil = new QLGlyph("pencil", QLFont::footnote().pixelSize(), false, banner_);
    pencil->setColor(Color::secondary());
    bannerRow->addWidget(pencil);
    auto* bannerText = new QLText(QStringLiteral("Editing your last message"), QLFont::footnote(QFont::Medium),
                                  QLText::Tone::secondary, 1, banner_);
    bannerRow->addWidget(bannerText, 1);
    auto* stopEditingButton = new QLIconButton("xmark", QStringLiteral("Stop editing"), QLIconSize::small, false,
                                               QLButtonPhase::idle(), Color::secondary(), [this] { stopEditing(); }, banner_);
    stopEditingButton->setObjectName(QStringLiteral("composer.stopEditing"));
    stopEditingButton->setFixedHeight(28);
    bannerRow->addWidget(stopEditingButton);
    banner_->hide();
    capsule_->addRow(banner_);

    problem_ = hiddenCaption(rows, QStringLiteral("composer.dictationProblem"));
    problem_->setContentsMargins(10, 0, 10, 0);
    capsule_->addRow(problem_);

    listeningRow_ = new QWidget(rows);
    listeningRow_->setObjectName(QStringLiteral("composer.listening"));
    auto* listening = new QHBoxLayout(listeningRow_);
    listening->setContentsMargins(2, 0, 2, 0);
    listening->setSpacing(10);
    auto* cancel = new QLIconButton("xmark", QStringLiteral("Cancel"), QLIconSize::small, true, QLButtonPhase::idle(),
                                    std::nullopt, [this] { cancelDictation(); }, listeningRow_);
    cancel->setObjectName(QStringLiteral("composer.dictation.cancel"));
    listening->addWidget(cancel);
    // The level reaches the waveform only through the dictation's box (one lock, one read).
    auto* wave = new DictationWaveform(kit_, [this] { return double(dictation_->level()); },
                                       colorFromHex(appModel_.mainBotLook().hex), 30, listeningRow_);
    wave->setObjectName(QStringLiteral("composer.waveform"));
    listening->addWidget(wave, 1);
    modelLoading_ = new QLSpinner(listeningRow_);
    modelLoading_->setObjectName(QStringLiteral("composer.dictation.loading"));
    // The spinner has no text, so the accessible name is what tells a screen reader that speech
    // recognition is still loading.
    modelLoading_->setAccessibleName(QStringLiteral("Loading speech recognition"));
    modelLoading_->hide();
    listening->addWidget(modelLoading_);
    auto* done = new QLIconButton("checkmark", QStringLiteral("Done"), QLIconSize::small, true, QLButtonPhase::idle(),
                                  std::nullopt, [this] { finishDictation(); }, listeningRow_);
    done->setObjectName(QStringLiteral("composer.dictation.done"));
    listening->addWidget(done);
    listeningRow_->hide();
    capsule_->addRow(listeningRow_);

    inputRow_ = new QWidget(rows);
    auto* input = new QHBoxLayout(inputRow_);
    input->setContentsMargins(0, 0, 0, 0);
    input->setSpacing(0);
    plus_ = new ComposerGlyphButton(QStringLiteral("composer.plus"), QStringLiteral("Add"), SymbolName("plus"),
                                    {17, QFont::Medium, 1.3}, ComposerGlyphButton::Shape::circle, {44, 44}, inputRow_);
    connect(plus_, &QAbstractButton::clicked, this, &Composer::openPlusMenu);
    // Each control of this row is aligned to the bottom, so the buttons stay beside the last line
    // when the field makes the row taller than 44.
    input->addWidget(plus_, 0, Qt::AlignBottom);
    // Created without a name, because refresh sets the symbol, the label and the tint from the
    // chat's current mode.
    mode_ = new ComposerGlyphButton(QStringLiteral("composer.mode"), QString(), SymbolName("scope"), {14, QFont::DemiBold, 1.4},
                                    ComposerGlyphButton::Shape::rectangle, {32, 44}, inputRow_);
    connect(mode_, &QAbstractButton::clicked, this, &Composer::openModeMenu);
    input->addWidget(mode_, 0, Qt::AlignBottom);
    field_ = new ComposerField(files_, inputRow_);
    field_->setTint(colorFromHex(appModel_.mainBotLook().hex));
    // Typing, dictated words and setDraft all pass through this signal. The buttons are brought up
    // to date before draftChanged goes out, so a listener that looks at the composer finds it
    // matching the new text.
    connect(field_, &QPlainTextEdit::textChanged, this, [this] {
        refresh();
        Q_EMIT draftChanged(draft());
    });
    connect(field_, &ComposerField::submitted, this, &Composer::submit);
    connect(field_, &ComposerField::focusChanged, this, &Composer::typingChanged);
    input->addWidget(field_, 1, Qt::AlignBottom);
    auto* modelButton = new ModelButton(inputRow_);
    connect(modelButton, &QAbstractButton::clicked, this, &Composer::openModels);
    // Kept under a more general type, while refreshModel casts it back to ModelButton. No other
    // kind of widget may be stored here without changing that cast.
    model_ = modelButton;
    input->addWidget(model_, 0, Qt::AlignBottom);
    // Stop and talk come and go in places of their own, so the controls beside them glide: stop grows
    // out of its centre, talk fades.
    stop_ = new ComposerGlyphButton(QStringLiteral("composer.stop"), QStringLiteral("Stop"), SymbolName("stop.fill"),
                                    {11, QFont::Bold, 1.4}, ComposerGlyphButton::Shape::ringedCircle, {44, 44}, inputRow_);
    connect(stop_, &QAbstractButton::clicked, this, &Composer::stopReply);
    stopPlace_ = new ComposerSlot(stop_, 0.00001, &kit_.lowPower(), inputRow_);
    input->addWidget(stopPlace_, 0, Qt::AlignBottom);
    talk_ = new QLIconButton("mic", QStringLiteral("Talk"), QLIconSize::small, true, QLButtonPhase::idle(), std::nullopt,
                             [this] { toggleDictation(); }, inputRow_);
    talk_->setObjectName(QStringLiteral("composer.talk"));
    talkPlace_ = new ComposerSlot(talk_, 1, &kit_.lowPower(), inputRow_);
    input->addWidget(talkPlace_, 0, Qt::AlignBottom);
    // Starts as the voice mode button, which is what it means with an empty draft. refresh swaps
    // its symbol and label, while the click goes to sendOrTalk in both cases.
    send_ = new QLSendButton("waveform", QStringLiteral("Voice mode"), QLSendButtonStyle{36}, inputRow_);
    send_->setObjectName(QStringLiteral("composer.send"));
    connect(send_, &QAbstractButton::clicked, this, &Composer::sendOrTalk);
    input->addWidget(send_, 0, Qt::AlignBottom);
    capsule_->addRow(inputRow_);
}

// --- What the screen gives ---------------------------------------------------------------------------

void Composer::setBotName(const QString& name) {
    if (botName_ == name) return;
    botName_ = name;
    const QString prompt = QStringLiteral("Message ") + name;
    field_->setPlaceholderText(prompt);
    // A plain text edit repaints for its placeholder only when the placeholder shows or hides, not
    // when its words change: without this the empty field keeps showing the last bot's name.
    field_->viewport()->update();
    field_->setAccessibleName(prompt);
    // The name also appears in the send button's label and is handed to the queue strip, so both
    // have to be set again.
    refresh();
}

void Composer::setAgentID(std::optional<QString> agentID) {
    if (agentID_ == agentID) return;
    agentID_ = std::move(agentID);
    // The agent decides which queued turns are listed and whether the chat counts as busy, so both
    // are worked out again.
    refresh();
}

void Composer::setChatKey(const QString& chatKey) {
    if (chatKey_ == chatKey) return;
    chatKey_ = chatKey;
    // The permission mode is looked up by this key, so another chat may show another mode button
    // or none.
    refresh();
}

QWidget* Composer::capsule() const { return capsule_; }
QWidget* Composer::stopPlace() const { return stopPlace_; }
QWidget* Composer::talkPlace() const { return talkPlace_; }

QString Composer::draft() const { return field_->toPlainText(); }

void Composer::setDraft(const QString& text) {
    // Setting the same text again would reset the undo history, move the cursor and announce a
    // change that did not happen.
    if (draft() == text) return;
    field_->setPlainText(text);
    // setPlainText leaves the cursor at the start. It is moved to the end so that typing goes on
    // after the text just put in.
    QTextCursor end = field_->textCursor();
    end.movePosition(QTextCursor::End);
    field_->setTextCursor(end);
}

// Turns the banner on or off and leaves the draft alone; stopEditing is the one that also empties
// the field. The signal goes out only on a real change, after the banner has been updated.
void Composer::setEditing(bool editing) {
    if (editing_ == editing) return;
    editing_ = editing;
    refresh();
    Q_EMIT editingChanged(editing_);
}

void Composer::focusField() { field_->setFocus(Qt::OtherFocusReason); }

// --- Derived -----------------------------------------------------------------------------------------

bool Composer::canSend() const { return !draft().trimmed().isEmpty() || !files_.isEmpty(); }

bool Composer::busy() const { return store_.isBusy(agentID_); }

QString Composer::sendLabel() const {
    // This test comes first, so a busy chat with nothing to send still reads "Voice mode", which
    // matches what sendOrTalk does then. With a draft of "hi", a busy chat and a bot called Iris,
    // the label is "Send, it reaches Iris next".
    if (!canSend()) return QStringLiteral("Voice mode");
    if (busy()) return QStringLiteral("Send, it reaches ") + botName_ + QStringLiteral(" next");
    return QStringLiteral("Send");
}

PermissionMode Composer::mode() const { return modes_.currentMode(chatKey_); }

bool Composer::listening() const { return dictation_->listening(); }

// Works from the present state alone and not from what changed, so it can be run at any time and
// more than once in a row. It runs on every text change, which is why the animated parts below
// first check that something differs.
void Composer::refresh() {
    const bool sendable = canSend();
    const bool isBusy = busy();
    const bool isListening = listening();

    // The store's queue can hold turns for other agents, so only those meant for this chat's agent
    // reach the strip.
    QList<QueuedTurn> waiting;
    for (const QueuedTurn& turn : store_.queued())
        if (turn.isFor(agentID_)) waiting.append(turn);
    // The strip shows while a turn waits or its last row is still leaving.
    strip_->setTurns(waiting, botName_);

    const PermissionMode current = mode();
    // The automatic mode is the one without a button; any other mode stays in sight beside the
    // field.
    mode_->setVisible(current != PermissionMode::autoMode);
    mode_->setSystemName(ComposerPlusMenu::modeSymbol(current));
    // Only the bypass mode gets the caution colour. An empty value takes the tint away again when
    // the mode changes.
    mode_->setTint(current == PermissionMode::bypass ? std::optional<QColor>(Color::caution()) : std::nullopt);
    const QString modeLabel = modes_.chip(current);
    mode_->setAccessibleName(modeLabel);
    mode_->setToolTip(modeLabel);

    // What comes into the capsule comes on its short spring, as the capsule takes its new height: the
    // listening row fades in, the editing banner rises from the bottom edge.
    const QLMotion::Animation motion = QLMotion::spring(ComposerCapsule::response, ComposerCapsule::damping);
    const auto appear = [this, &motion](QWidget* widget, bool shown, const QLTransition::Far& far) {
        // Read before setVisible changes it. isHidden looks at the widget's own flag and not at
        // its parents, so a row already turned on inside a composer not yet on screen does not
        // count as arriving again at each refresh.
        const bool arrives = shown && widget->isHidden();
        widget->setVisible(shown);
        if (arrives) QLTransition::arrive(widget, far, motion, &kit_.lowPower());
    };
    stopPlace_->setShown(isBusy);
    // Talk gives way both to stop and to a draft. Idle and empty shows talk and voice mode, idle
    // with text shows send alone, busy and empty shows stop and voice mode, and busy with text
    // shows stop and send.
    talkPlace_->setShown(!isBusy && !sendable);
    talk_->setSystemName(isListening ? SymbolName("checkmark") : SymbolName("mic"));
    const QString talkLabel = isListening ? QStringLiteral("Done") : QStringLiteral("Talk");
    talk_->setAccessibleName(talkLabel);
    talk_->setToolTip(talkLabel);
    // Send and voice mode trade places with the symbol's replace.
    const SymbolName sendSymbol = sendable ? SymbolName("arrow.up") : SymbolName("waveform");
    // Without this comparison the replace animation would start again with each letter typed.
    if (!(send_->symbol() == sendSymbol))
        QLTransition::replaceSymbol(send_, [this, sendSymbol] { send_->setSymbol(sendSymbol); }, QLMotion::spring(0.2, 1.0),
                                    &kit_.lowPower());
    const QString label = sendLabel();
    send_->setAccessibleName(label);
    send_->setToolTip(label);

    const std::optional<QString>& problem = dictation_->problem();
    problem_->setText(problem.value_or(QString()));
    problem_->setStyleSheet(QStringLiteral("color: %1;").arg(Color::caution().name()));
    problem_->setVisible(problem.has_value());
    appear(listeningRow_, isListening, {});
    modelLoading_->setVisible(isListening && dictation_->modelLoading());
    // The input row is hidden while listening, the opposite of the listening row, so the capsule
    // holds one of the two and never both.
    inputRow_->setVisible(!isListening);
    appear(banner_, editing_, {1, Qt::AlignCenter, {}, Qt::BottomEdge});
    // The constructor connects no signal of models_ or catalog_, so the model button and an open
    // computers sheet read them again with each refresh.
    refreshModel();
}

void Composer::refreshModel() {
    // The catalog's chat pick's maker, else the selected engine's provider, else "ops".
    QString logo = QStringLiteral("ops");
    // An empty name counts as no name, here and for the engine's provider below. With a maker of
    // "" and a provider of "abc" the logo is "abc"; with both empty it stays "ops".
    if (const std::optional<QString> maker = catalog_.chatPickMakerName(); maker && !maker->isEmpty())
        logo = *maker;
    else if (const std::optional<EngineChoice> engine = models_.selectedEngine(); engine && !engine->provider.isEmpty())
        logo = engine->provider;
    // Setting a logo rebuilds the glyph and the press look, so it is done only when the id differs
    // from the one shown.
    if (logo != logo_) {
        logo_ = logo;
        static_cast<ModelButton*>(model_)->setLogo(logo_);
    }
    const QString label = QStringLiteral("Model, ") + models_.currentModelLabel();
    model_->setAccessibleName(label);
    model_->setToolTip(label);
    // An open computers sheet shows the list the store has now (it waits for it after a switch).
    if (computersSheet_) {
        computersSheet_->setMachines(models_.worldMachines());
        computersSheet_->setSelectedMachine(models_.selectedMachine());
        computersSheet_->setDefaultMachine(models_.defaultMachine());
    }
}

void Composer::refreshUnlock() {
    const std::optional<QString>& problem = modes_.unlockProblem();
    unlock_->setText(problem.value_or(QString()));
    unlock_->setVisible(problem.has_value());
    // Cleared 4 s after it came; a problem that takes its place while it shows ends with it.
    if (problem) {
        if (!unlockTimer_->isActive()) unlockTimer_->start();
    } else {
        // A timer left running would cut the next notice short: with a problem cleared after 3 s
        // and a new one at 3.5 s, the old timer would remove the new one at 4 s.
        unlockTimer_->stop();
    }
}

void Composer::setDraftSaveFailing(bool failing) {
    // The note is hidden exactly when saving is not failing, so the two values differ when nothing
    // has to change. Hidden with failing false compares true with false and returns; hidden with
    // failing true goes on and shows the note.
    if (draftNote_->isHidden() != failing) return;
    draftNote_->setVisible(failing);
}

void Composer::refreshFileNote() {
    const std::optional<QString>& note = files_.note();
    fileNote_->setText(note.value_or(QString()));
    fileNote_->setVisible(note.has_value());
}

// --- Operations --------------------------------------------------------------------------------------

void Composer::submit() {
    // Submitting from the field with nothing to send does nothing, whereas the send button opens
    // voice mode in that case.
    if (!canSend()) return;
    // The callback gets the text alone. Neither the draft nor the attachments are cleared here, so
    // that is left to whoever receives it.
    if (actions_.send) actions_.send(draft());
    focusField();
}

void Composer::sendOrTalk() {
    if (!canSend()) {
        openVoiceMode();
        return;
    }
    // Recognition is ended before the draft is read, so that dictated words do not go on replacing
    // a draft that is being sent.
    if (listening()) dictation_->stop();
    if (actions_.send) actions_.send(draft());
}

void Composer::toggleDictation() {
    if (listening()) {
        dictation_->stop();
        focusField();
        return;
    }
    // Remembered so that cancelDictation can put back what stood in the field before the first
    // word was heard.
    dictationBase_ = draft();
    QPointer<Composer> self(this);
    std::function<void(QString)> onWords = [self](QString words) {
        // The words replace the whole draft, which is why the text already typed is handed to the
        // dictation as a prefix. The guarded pointer covers words that arrive after the composer
        // is gone.
        if (self) self->setDraft(words);
    };
    // The coroutine takes all it needs as parameters and captures nothing. Parameters are copied
    // into its frame, while captures would die with this temporary lambda at the end of the
    // statement. The returned task is dropped, so no caller could receive an exception.
    [](QPointer<Dictation> dictation, QString prefix, std::function<void(QString)> onWords) -> QCoro::Task<> {
        if (!dictation) co_return;
        try {
            co_await dictation->toggle(std::move(prefix), std::move(onWords));
        } catch (...) {
            // The dictation reports its own problems.
        }
    }(dictation_.get(), draft(), std::move(onWords));
}

void Composer::cancelDictation() {
    // Stopped before the draft is restored, so that later words do not overwrite it. With "Buy"
    // typed and "milk" spoken, the field goes back to "Buy".
    dictation_->stop();
    setDraft(dictationBase_);
}

// Keeps the words already in the field, unlike cancelDictation, and returns the focus so that they
// can be corrected or sent.
void Composer::finishDictation() {
    dictation_->stop();
    focusField();
}

void Composer::stopReply() {
    ++stops_;
    kit_.haptics().impact(Haptics::Impact::Medium, 1.0);
    store_.stop();
}

void Composer::stopEditing() {
    setEditing(false);
    // The text being edited is dropped, not kept as a new draft; setting it empty also announces
    // the change through draftChanged.
    setDraft(QString());
}

void Composer::editQueuedTurn(const QueuedTurn& turn) {
    store_.removeQueuedTurn(turn.id);
    const QString current = draft();
    // A draft already begun is kept, and the turn's words go on a new line below it: "a" in the
    // field and "b" in the turn give "a", a line break, "b". The turn's files are likewise added
    // after those already attached.
    setDraft(current.isEmpty() ? turn.words : current + QLatin1Char('\n') + turn.words);
    if (!turn.files.isEmpty()) files_.setFiles(files_.files() + turn.files);
    focusField();
}

// The turn is not taken out of the queue here, unlike in editQueuedTurn; the callback receives it
// whole.
void Composer::sendQueuedTurnNow(const QueuedTurn& turn) {
    if (actions_.sendNow) actions_.sendNow(turn);
}

void Composer::openModels() {
    // A popover that is already open is left as it is, so asking again does not stack a second one
    // on top.
    if (modelPopup_) return;
    // The models' catalog for this chat, in a popup above the model button. The page closes its popup
    // (its window) when a model is picked, and hands its "connect" to the chat's window.
    auto* popover = new QWidget(model_, Qt::Popup);
    popover->setObjectName(QStringLiteral("composer.modelPopover"));
    popover->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(popover);
    layout->setContentsMargins(0, 0, 0, 0);
    // The catalog sizes itself for a popover.
    QWidget* catalog = window_.page(Route::of(Route::Kind::modelCatalog, {}, QStringLiteral("chat")), popover);
    // Read before the layout takes the page over, because the popover is then given this very size
    // and popoverPlace needs it too.
    const QSize size = catalog->size();
    layout->addWidget(catalog);
    popover->resize(size);
    // The kit's card: paper with its rim, so the panel stands apart from the chat beneath it.
    QLSheetCard::dress(*popover);
    // Placed before it is shown, so that it does not appear elsewhere first and then jump.
    popover->move(popoverPlace(*model_, size));
    modelPopup_ = popover;
    qCInfo(lcComposerModels) << "model popover shown";
    popover->show();
    // The catalog opens out of the model button's corner as it fades in, on the sheets' spring.
    QLTransition::arrive(catalog, {0.96, Qt::AlignBottom | Qt::AlignRight, {}, std::nullopt},
                         QLMotion::animation(QLMotion::Kind::sheet), &kit_.lowPower());
    // The keyboard goes on in the popover (Escape closes it, as any popup).
    popover->activateWindow();
    // Only a control of the popover's own: the chain may pass through other windows' widgets.
    for (QWidget* next = popover->nextInFocusChain(); next && next != popover; next = next->nextInFocusChain())
        if (popover->isAncestorOf(next) && (next->focusPolicy() & Qt::TabFocus) && next->isVisibleTo(popover) && next->isEnabled()) {
            // The focus chain is a ring. If the popover has no visible, enabled control that takes
            // Tab, the search comes back to the popover and ends without moving the focus.
            next->setFocus(Qt::TabFocusReason);
            break;
        }
}

void Composer::openPlusMenu() {
    // Made anew for each opening and deleted when it closes, so the values gathered below are a
    // snapshot and need no updating while the menu is open.
    auto* menu = new ComposerPlusMenu(modes_, this);
    menu->setObjectName(QStringLiteral("composer.plusMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setChatKey(chatKey_);
    ComposerPlusMenu::Models state;
    state.engine = models_.selectedEngine();
    state.model = models_.selectedModelInfo();
    state.modelLabel = models_.currentModelLabel();
    state.selectedMachine = models_.selectedMachine();
    state.defaultMachine = models_.defaultMachine();
    state.machines = models_.worldMachines();
    menu->setModels(std::move(state));
    connect(menu, &ComposerPlusMenu::photosRequested, this, [this] { files_.choosePhotos(this); });
    connect(menu, &ComposerPlusMenu::filesRequested, this, [this] { files_.chooseFiles(this); });
    connect(menu, &ComposerPlusMenu::modelsRequested, this, &Composer::openModels);
    connect(menu, &ComposerPlusMenu::computersRequested, this, &Composer::openComputers);
    connect(menu, &ComposerPlusMenu::computerUseRequested, this, [this] {
        if (actions_.openComputer) actions_.openComputer();
    });
    connect(menu, &ComposerPlusMenu::automationRequested, this, [this](const QString& text) {
        // The text offered by the menu replaces the current draft and is not sent, so the user can
        // still change it first.
        setDraft(text);
        focusField();
    });
    // Placed once its content is complete, since the height depends on it. With the button's top
    // at 900 and a menu 260 high, the menu starts at 640 and ends at the button.
    menu->popup(plus_->mapToGlobal(QPoint(0, 0)) - QPoint(0, menu->sizeHint().height()));
}

void Composer::addPermissionsPicker(QMenu& menu, ChatModes& modes, const QString& chatKey) {
    menu.addSection(QStringLiteral("Permissions"));
    // The rows are a method of their own, so that a menu can have them without the section title.
    // Both methods work on the menu, modes and key they are given and use no member of the
    // composer.
    addPermissionRows(menu, modes, chatKey);
}

void Composer::addPermissionRows(QMenu& menu, ChatModes& modes, const QString& chatKey) {
    // The group belongs to the menu and goes with it; being exclusive, it lets only one mode be
    // checked at a time.
    auto* group = new QActionGroup(&menu);
    group->setExclusive(true);
    const PermissionMode current = modes.currentMode(chatKey);
    // A mode's sentence stands in the menu's right-hand column, cut to a width that keeps the menu
    // inside the window; the whole sentence shows in the row's tooltip.
    menu.setToolTipsVisible(true);
    const QFontMetrics metrics(menu.font());
    for (PermissionMode mode : PermissionModes::menuOrder) {
        const std::optional<QString> locked = modes.lockedWhy(mode);
        // For a locked mode the reason takes the place of the description, and the row is disabled
        // further down, so the menu itself says why the mode cannot be picked.
        const QString second = locked ? *locked : modes.sentence(mode);
        const QString shown = metrics.elidedText(second, Qt::ElideRight, permissionSentenceWidth);
        // QMenu sets the text after a tab in its shortcut column, which is what puts the sentences
        // in line on the right.
        QAction* action = menu.addAction(modes.label(mode) + QLatin1Char('\t') + shown);
        if (shown != second) action->setToolTip(second);
        action->setIcon(QIcon(Glyphs::pixmap(ComposerPlusMenu::modeSymbol(mode), 16, Color::ink(), menu.devicePixelRatioF())));
        action->setCheckable(true);
        action->setChecked(mode == current);
        action->setEnabled(!locked);
        action->setData(PermissionModes::toString(mode));
        action->setObjectName(PermissionModes::toString(mode));
        group->addAction(action);
        // The menu does not own the chat modes, so the action holds a guarded pointer and does
        // nothing if they are gone by the time it is triggered.
        QPointer<ChatModes> target(&modes);
        QObject::connect(action, &QAction::triggered, &menu, [target, mode, chatKey] {
            if (!target) return;
            // As with the dictation, the mode, the key and the pointer travel as parameters,
            // because the change may still be waiting for its answer after the menu and this
            // lambda have been deleted.
            [](QPointer<ChatModes> modes, PermissionMode mode, QString key) -> QCoro::Task<> {
                if (!modes) co_return;
                try {
                    co_await modes->setMode(mode, std::move(key));
                } catch (...) {
                    // A refused change leaves its unlock problem on the chat modes.
                }
            }(target, mode, chatKey);
        });
    }
}

void Composer::openModeMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("composer.modeMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    addPermissionsPicker(*menu, modes_, chatKey_);
    // Opens upwards from its button by the menu's own height, the same way as the plus menu.
    menu->popup(mode_->mapToGlobal(QPoint(0, 0)) - QPoint(0, menu->sizeHint().height()));
}

void Composer::openComputers() {
    QPointer<ModelStore> models(&models_);
    // The sheet's callback holds only a guarded pointer to the model store, so a call after the
    // store has gone is ignored.
    auto* sheet = new ComputersSheet(kit_, api_, [models] {
        if (models) models->refreshLater();
    }, this);
    // Remembered so that refreshModel can hand the open sheet new machines and a new selection;
    // the three calls below only give it its first values.
    computersSheet_ = sheet;
    sheet->setMachines(models_.worldMachines());
    sheet->setSelectedMachine(models_.selectedMachine());
    sheet->setDefaultMachine(models_.defaultMachine());
    connect(sheet, &ComputersSheet::machinePicked, this, [this](const QString& name) {
        // The choice goes to the store and not straight to the sheet, which gets the selection
        // back through refreshModel.
        models_.setSelectedMachine(name);
    });
    connect(sheet, &ComputersSheet::openComputer, this, [this, sheet] {
        // Closed before the computer is opened, so the sheet does not stay on top of what comes
        // next.
        sheet->close();
        if (actions_.openComputer) actions_.openComputer();
    });
    // The host decides how a sheet is shown if it gave a way to do so; otherwise the sheet is
    // presented as a standard card. Voice mode follows the same rule.
    if (actions_.present) actions_.present(sheet);
    else QLSheetCard::present(*sheet);
}

void Composer::openVoiceMode() {
    QPointer<Composer> self(this);
    std::unique_ptr<Dictation> dictation = actions_.makeDictation ? actions_.makeDictation() : nullptr;
    // Reached both when no factory was given and when the factory returned null, so the sheet gets
    // a dictation in either case.
    if (!dictation) dictation = std::make_unique<Dictation>();
    // One recognition at a time: the sheet's dictation takes over from the composer's.
    if (listening()) dictation_->stop();
    // Words spoken in the sheet go straight to the send callback and leave the composer's draft as
    // it is. The sheet takes over its own dictation, apart from the one the composer keeps.
    auto* sheet = new VoiceModeSheet(kit_, appModel_, std::move(dictation), [self](QString words) {
        if (self && self->actions_.send) self->actions_.send(words);
    }, this);
    sheet->setObjectName(QStringLiteral("composer.voiceMode"));
    if (actions_.present) actions_.present(sheet);
    else QLSheetCard::present(*sheet);
}

void Composer::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The microphone's media start-up runs on a worker from the first show, not on the first "Talk".
    dictation_->prepare();
}

void Composer::dragEnterEvent(QDragEnterEvent* event) {
    // Qt delivers the drop only to a widget that accepted the drag on entry, so whatever is
    // refused here never reaches dropEvent.
    if (ComposerAttachments::canDrop(event->mimeData())) event->acceptProposedAction();
}

void Composer::dropEvent(QDropEvent* event) {
    // Accepted only if the attachments took something, so the source of the drag is not told that
    // a refused drop succeeded.
    if (files_.drop(event->mimeData())) event->acceptProposedAction();
}

#include "moc_Composer.cpp"
