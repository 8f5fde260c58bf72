/*
 * Lets the owner pick the bot's voice, talking speed and writing style, and hear a sample. Showing
 * the page sets the slider from the store and loads the voice list; hiding it drops a list still
 * on its way and stops the sample. Picks and slider releases go through save, whose answer sets
 * problem_ and redraws from the store's page. The sections are built once in the constructor, and
 * later redraws refresh them in place. An application-wide event filter makes Space play the
 * sample and notices when the slider is let go.
 */
#include "Quorlith/Bots/rows/BotVoicePage.h"

#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Bots/rows/BotChoiceRow.h"
#include "Quorlith/Bots/rows/BotRowPageFrame.h"
#include "Quorlith/Bots/rows/VoiceSampleAudio.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Stores/Bots/BotPageStore.h"
#include "Quorlith/VoiceCore/VoiceRing.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QSlider>
#include <QVBoxLayout>

namespace {

// The slider counts twentieths: 0.8 to 1.2 in steps of 0.05.
constexpr int minSteps = 16;
// Both ends also clamp a saved speed: 1.5 would be 30 steps and becomes 24, that is 1.2.
constexpr int maxSteps = 24;

// The build functions cast the box's layout back to QVBoxLayout, so a box handed to them must have
// this kind.
QWidget* stackBox(QWidget* parent, int spacing) {
    auto* box = new QWidget(parent);
    auto* list = new QVBoxLayout(box);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(spacing);
    return box;
}

// The keys that move a QSlider. The release of another key, such as the Tab that brought the focus
// to the slider, must not save a speed.
bool changesSlider(int key) {
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

}  // namespace

// The id is what is saved and compared with the page's writingStyle; the position is the index
// into styleRows_, so the two arrays must keep the same length and order.
const std::array<BotVoicePage::WritingStyle, 3> BotVoicePage::writingStyles = {{
    {QStringLiteral("short"), QStringLiteral("Short and direct"), QStringLiteral("Done. Thursday at 10 is booked.")},
    {QStringLiteral("warm"), QStringLiteral("Warm"), QStringLiteral("All set. I booked Thursday at 10 for you.")},
    {QStringLiteral("formal"), QStringLiteral("Formal"), QStringLiteral("The inspection is confirmed for Thursday at 10 AM.")},
}};

// player_ is built from api_ and *audio_, so the class must declare those two ahead of it: members
// are initialised in the order of declaration, not of this list.
BotVoicePage::BotVoicePage(BotPageStore& store, API api, std::unique_ptr<VoiceSampleAudio> audio, UiKit* kit,
                           QString botName, BotLook look, QString lookKey, QWidget* parent)
    : QWidget(parent),
      store_(store),
      api_(std::move(api)),
      audio_(std::move(audio)),
      player_(std::make_unique<VoiceSamplePlayer>(api_, *audio_)),
      kit_(kit),
      botName_(std::move(botName)) {
    setWindowTitle(QStringLiteral("How I sound"));
    // Lets the page itself hold the keyboard, so that Space reaches the filter when no control has
    // the focus.
    setFocusPolicy(Qt::StrongFocus);
    frame_ = new BotRowPageFrame(QStringLiteral("How I sound"), std::nullopt, std::nullopt, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame_);
    QVBoxLayout* content = frame_->content();
    content->setSpacing(24);

    // The sample header: the face in the orb, the line the sample says, the play button.
    auto* header = stackBox(frame_, 16);
    auto* headerList = static_cast<QVBoxLayout*>(header->layout());
    auto* stage = new QWidget(header);
    stage->setFixedSize(120, 120);
    auto* overlay = new QGridLayout(stage);
    overlay->setContentsMargins(0, 0, 0, 0);
    orb_ = new VoiceRing(VoiceRingType::mono, VoiceSource::fromLevel([this] { return player_->level(); }), VoiceStyle(),
                         120, kit, stage);
    orb_->setObjectName(QStringLiteral("botvoice.orb"));
    // A grey orb behind the face, decoration only.
    orb_->setSaturation(0);
    orb_->setAccessibleHidden(true);
    overlay->addWidget(orb_, 0, 0, Qt::AlignCenter);
    // kit may be null: then there is no face, and the picks give no haptic feedback.
    if (kit) {
        BotViewInput face;
        face.look = look;
        face.key = lookKey + QStringLiteral(".voice");
        face.size = 56;
        face.animated = false;
        auto* faceView = new BotView(*kit, face, stage);
        faceView->setAttribute(Qt::WA_TransparentForMouseEvents);
        overlay->addWidget(faceView, 0, 0, Qt::AlignCenter);
    }
    headerList->addWidget(stage, 0, Qt::AlignHCenter);
    line_ = new QLText(QString(), QLFont::subheadline(), QLText::Tone::secondary, 0, header);
    line_->setObjectName(QStringLiteral("botvoice.line"));
    line_->setAlignment(Qt::AlignHCenter);
    headerList->addWidget(line_);
    play_ = new QLInkCapsuleButton(QStringLiteral("Play sample"), header);
    play_->setObjectName(QStringLiteral("botvoice.play"));
    connect(play_, &QAbstractButton::clicked, this, [this] { playSample(); });
    headerList->addWidget(play_, 0, Qt::AlignHCenter);
    sampleProblem_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0, header);
    sampleProblem_->setObjectName(QStringLiteral("botvoice.sampleProblem"));
    sampleProblem_->setAlignment(Qt::AlignHCenter);
    headerList->addWidget(sampleProblem_);
    content->addWidget(header);

    voiceBox_ = stackBox(frame_, 0);
    buildVoiceList(voiceBox_);
    content->addWidget(voiceBox_);
    // The speed section lives as long as the page, so a save's answer never takes the slider from
    // under the hand or the keyboard focus.
    speedBox_ = stackBox(frame_, 8);
    slider_ = new QSlider(Qt::Horizontal);
    slider_->setObjectName(QStringLiteral("botvoice.speed"));
    slider_->setAccessibleName(QStringLiteral("Speed"));
    slider_->setRange(minSteps, maxSteps);
    slider_->setSingleStep(1);
    slider_->setPageStep(1);
    slider_->setValue(speedSteps_);
    // Dragging only updates the number; saving waits for the release seen by eventFilter, so a
    // drag makes one save and not one per step.
    connect(slider_, &QSlider::valueChanged, this, [this](int steps) { speedSteps_ = steps; });
    buildSpeed(speedBox_);
    content->addWidget(speedBox_);
    styleBox_ = stackBox(frame_, 0);
    buildStyles(styleBox_);
    content->addWidget(styleBox_);

    // Space is caught before any control on the page sees it (a button would click on it); the same
    // filter sees the slider being let go.
    qApp->installEventFilter(this);
    connect(&store_, &BotPageStore::changed, this, &BotVoicePage::rebuild);
    connect(player_.get(), &VoiceSamplePlayer::changed, this, &BotVoicePage::updateHeader);
    rebuild();
}

BotVoicePage::~BotVoicePage() {
    // Taken off first, so that no event runs through the filter while the members it reads are
    // going away.
    qApp->removeEventFilter(this);
    // The player stops its audio on the way out; the audio must outlive it.
    player_.reset();
}

// nullopt stands for no page, no voice and a voice without an id alike; each shows "Text only" as
// picked and hides the speed and style sections.
std::optional<QString> BotVoicePage::savedVoice() const {
    const auto& page = store_.page();
    if (!page || !page->voice) return std::nullopt;
    return page->voice->id;
}

QString BotVoicePage::currentStyle() const {
    const auto& page = store_.page();
    if (page && page->voice && page->voice->writingStyle) return *page->voice->writingStyle;
    return QStringLiteral("short");
}

// The voice a sample uses, which need not be a saved one: under "Text only" it is the list's
// default, or else its first voice. nullopt, with nothing to choose from, leaves the play button
// off.
std::optional<QString> BotVoicePage::currentVoiceID() const {
    if (auto saved = savedVoice()) return saved;
    if (!voices_) return std::nullopt;
    if (voices_->defaultId) return voices_->defaultId;
    if (!voices_->voices.isEmpty()) return voices_->voices.first().id;
    return std::nullopt;
}

QString BotVoicePage::sampleLine() const {
    QString line = QStringLiteral("Hi, this is {name}. I will keep it short.");
    if (voices_ && voices_->sample && voices_->sample->line) line = *voices_->sample->line;
    return line.replace(QStringLiteral("{name}"), botName_);
}

double BotVoicePage::speed() const { return speedSteps_ / 20.0; }

void BotVoicePage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, as when a minimised window returns. Skipping
    // them keeps an open page from resetting the slider and loading again.
    if (event->spontaneous()) return;
    const auto& page = store_.page();
    const double saved = page && page->voice && page->voice->speed ? *page->voice->speed : 1.0;
    const QSignalBlocker quiet(slider_);
    // A saved speed goes to the nearest step: 0.93 is 18.6 twentieths, becomes 19 and counts as
    // 0.95. The slider's signals are blocked, so speedSteps_ is set here by hand.
    speedSteps_ = std::clamp(int(qRound(saved * 20)), minSteps, maxSteps);
    slider_->setValue(speedSteps_);
    load();
}

void BotVoicePage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (event->spontaneous()) return;
    ++loads_;  // a list still on its way belongs to the last showing
    player_->stop();
}

// Serves each showing and the "Try again" button. An earlier list is kept, so a reload shows the
// known voices meanwhile, and placeholders appear only when no list has been read yet.
void BotVoicePage::load() {
    failed_ = false;
    rebuild();
    [](QPointer<BotVoicePage> self, API api, int load) -> QCoro::Task<> {
        std::optional<VoicesView> answer;
        try {
            answer = co_await api.get<VoicesView>(QStringLiteral("/api/world/ask/voices"), 20);
        } catch (...) {
        }
        // Each load takes the next number and only the latest may write. If load 1 is waiting,
        // hiding moves the count to 2 and the next showing asks as 3, so a late answer to 1 is
        // dropped.
        if (!self || load != self->loads_) co_return;
        if (answer)
            self->voices_ = std::move(answer);
        else
            self->failed_ = true;
        self->rebuild();
    }(this, api_, ++loads_);
}

void BotVoicePage::playSample() {
    if (auto id = currentVoiceID()) player_->toggle(*id, botName_);
}

void BotVoicePage::pickVoice(const std::optional<QString>& id) {
    // nullopt means "Text only". Picking the saved choice again does nothing, and while a save
    // holds busy_ further picks are dropped.
    if (id == savedVoice() || busy_) return;
    ++picks_;
    if (kit_) kit_->haptics().selection();
    // The second value names the busy row and must match what showVoices compares: the voice's id,
    // or "text". The third is the voice to play after the save; nullopt, for "Text only", plays
    // nothing.
    save({BotChange::voice(id)}, id.value_or(QStringLiteral("text")), id);
}

void BotVoicePage::pickStyle(const WritingStyle& style, const QString& current) {
    if (style.id == current || busy_) return;
    ++picks_;
    if (kit_) kit_->haptics().selection();
    // The prefix sets style marks apart from voice ids in the shared busy_; showStyles builds the
    // same string.
    save({BotChange::writingStyle(style.id)}, QStringLiteral("style-") + style.id, std::nullopt);
}

void BotVoicePage::saveSpeed() {
    BotChange change;
    change.fields = {{QStringLiteral("kind"), QStringLiteral("voice_speed")}, {QStringLiteral("speed"), speed()}};
    // No busy mark, so the slider stays usable during the save, and a speed can be saved while a
    // voice or style save is under way.
    save({change}, std::nullopt, std::nullopt);
}

// A voice or style save marks its row busy; a speed save marks nothing. Each answer replaces the
// page's problem; a saved voice then plays two seconds of itself.
void BotVoicePage::save(QList<BotChange> changes, std::optional<QString> busy, std::optional<QString> thenPlay) {
    // Remembered for the answer: a speed save coming back must not clear the mark of a pick that
    // is still being saved.
    const bool guarded = busy.has_value();
    if (guarded) {
        busy_ = std::move(busy);
        rebuild();
    }
    // Parameters, not captures, because the temporary lambda is gone while the coroutine waits.
    // self turns null if the page is destroyed, and everything after the wait depends on it.
    [](QPointer<BotVoicePage> self, QPointer<BotPageStore> store, QList<BotChange> changes, bool guarded,
       std::optional<QString> thenPlay) -> QCoro::Task<> {
        std::optional<QString> words = BotPageStore::saveFailed;
        try {
            if (store) words = co_await store->save(std::move(changes));
        } catch (...) {
        }
        if (!self) co_return;
        self->problem_ = std::move(words);
        if (guarded) self->busy_.reset();
        self->rebuild();
        // No problem text means the save went through; only then is the new voice heard.
        if (!self->problem_ && thenPlay) self->player_->toggle(*thenPlay, self->botName_, 2.0);
    }(this, &store_, std::move(changes), guarded, std::move(thenPlay));
}

void BotVoicePage::updateHeader() {
    line_->setText(sampleLine());
    const bool playing = player_->playing().has_value();
    play_->setText(playing ? QStringLiteral("Stop")
                           : player_->loading() ? QStringLiteral("Loading")
                                                : QStringLiteral("Play sample"));
    play_->setEnabled(currentVoiceID().has_value());
    // The setting as it stands now: one turned on while the page is open keeps the next sample still.
    orb_->setState(playing && !QLMotion::reduceMotion() ? VoiceState::speaking : VoiceState::idle);
    sampleProblem_->setText(player_->problem().value_or(QString()));
    sampleProblem_->setVisible(player_->problem().has_value());
}

void BotVoicePage::rebuild() {
    updateHeader();
    showVoices();
    const bool hasVoice = savedVoice().has_value();
    speedBox_->setVisible(hasVoice);
    styleBox_->setVisible(hasVoice);
    if (hasVoice) showStyles();
    frame_->setProblem(problem_);
    // The page's parts stand 24 apart, the problem line at the bottom too (the frame keeps 16).
    frame_->content()->setContentsMargins(0, 0, 0, problem_ ? 24 - BotRowPageFrame::spacing : 0);
}

void BotVoicePage::buildVoiceList(QWidget* box) {
    auto* list = static_cast<QVBoxLayout*>(box->layout());
    auto* header = new QLSectionHeader(QStringLiteral("Voice"), std::nullopt, {}, box);
    header->setContentsMargins(0, 0, 0, 4);
    list->addWidget(header);
    voiceRows_ = new KeyedRows({.orientation = Qt::Vertical, .spacing = 0, .dividerInset = 0}, box);
    voiceRows_->setObjectName(QStringLiteral("botvoice.voices"));
    list->addWidget(voiceRows_);
    // The apology under the list while the voices could not be read.
    voiceFailure_ = new QWidget(box);
    auto* failure = new QVBoxLayout(voiceFailure_);
    failure->setContentsMargins(0, 12, 0, 0);
    failure->setSpacing(4);
    auto* words = new QLText(couldNotLoad, QLFont::footnote(), QLText::Tone::secondary, 0, voiceFailure_);
    words->setObjectName(QStringLiteral("botvoice.failed"));
    failure->addWidget(words);
    auto* retry = new QLTextButton(QStringLiteral("Try again"), QLTextButtonStyle{false, QLFont::subheadline(QFont::DemiBold)},
                                   voiceFailure_);
    retry->setObjectName(QStringLiteral("botvoice.retry"));
    connect(retry, &QAbstractButton::clicked, this, [this] { load(); });
    failure->addWidget(retry, 0, Qt::AlignLeft);
    list->addWidget(voiceFailure_);
}

void BotVoicePage::showVoices() {
    // One kept row per choice: a save's answer or a reload updates the marks in place, so the row the
    // owner just picked keeps the keyboard and its check mark moves instead of the list being redrawn.
    struct Choice {
        // Kept rows are matched by this key. The "voice:" prefix keeps a voice whose id is "text"
        // or "own" apart from the fixed rows.
        QString key;
        QString title;
        std::optional<QString> line;
        std::optional<QString> id;  // the voice it picks; none for "Text only"
        enum class Kind { textOnly, voice, own, placeholder } kind;
    };
    QList<Choice> choices;
    const auto saved = savedVoice();
    const auto textOnly = voices_ && voices_->textOnly ? voices_->textOnly : std::nullopt;
    choices.append({QStringLiteral("text"), textOnly && textOnly->name ? *textOnly->name : QStringLiteral("Text only"),
                    textOnly && textOnly->character ? *textOnly->character : QStringLiteral("No voice"), std::nullopt,
                    Choice::Kind::textOnly});
    bool failedShown = false;
    if (voices_ && !voices_->voices.isEmpty()) {
        for (const VoicesView::Voice& voice : voices_->voices)
            choices.append({QStringLiteral("voice:") + voice.id, voice.name, voice.character ? voice.character : voice.description,
                            voice.id, Choice::Kind::voice});
    } else if (failed_ || voices_) {
        // Reached when the load failed with no voices to fall back on, or when the list came back
        // empty. The saved voice is still shown under the name the store has, provided it has both
        // name and id.
        const auto& page = store_.page();
        if (page && page->voice && page->voice->name && page->voice->id)
            choices.append({QStringLiteral("own"), *page->voice->name, std::nullopt, page->voice->id, Choice::Kind::own});
        failedShown = true;
    } else {
        // Placeholders in a voice row's shape while the list is on its way; they take no clicks.
        for (int i = 0; i < 4; ++i)
            choices.append({QStringLiteral("placeholder.%1").arg(i), QStringLiteral("A voice name"), QStringLiteral("Warm"),
                            std::nullopt, Choice::Kind::placeholder});
    }
    // Used by the factory for new rows and passed to setItems for kept ones, so both end up with
    // the same title, line and marks.
    auto present = [this, saved](BotChoiceRow* row, const Choice& choice) {
        row->setTitle(choice.title);
        row->setLine(choice.line);
        switch (choice.kind) {
        case Choice::Kind::textOnly:
            row->setPicked(!saved);
            row->setBusy(busy_ == QStringLiteral("text"));
            break;
        case Choice::Kind::voice:
            row->setPicked(saved == choice.id);
            row->setBusy(busy_ == choice.id);
            break;
        case Choice::Kind::own: row->setPicked(true); break;
        case Choice::Kind::placeholder: break;
        }
    };
    voiceRows_->setItems<BotChoiceRow>(
        choices, [](const Choice& choice) { return choice.key; },
        [this, present](const Choice& choice) {
            // Left empty for the saved voice's own row and for placeholders, which pick nothing.
            std::function<void()> action;
            if (choice.kind == Choice::Kind::textOnly) action = [this] { pickVoice(std::nullopt); };
            if (choice.kind == Choice::Kind::voice) action = [this, id = choice.id] { pickVoice(id); };
            auto* row = new BotChoiceRow(choice.title, choice.line, std::move(action));
            switch (choice.kind) {
            case Choice::Kind::textOnly: row->setObjectName(QStringLiteral("botvoice.textOnly")); break;
            case Choice::Kind::voice: row->setObjectName(QStringLiteral("botvoice.") + *choice.id); break;
            case Choice::Kind::own: row->setObjectName(QStringLiteral("botvoice.own")); break;
            case Choice::Kind::placeholder: {
                row->setObjectName(QStringLiteral("botvoice.placeholder"));
                row->setEnabled(false);
                row->setRedacted(true);
                break;
            }
            }
            present(row, choice);
            return row;
        },
        present);
    voiceFailure_->setVisible(failedShown);
}

void BotVoicePage::buildSpeed(QWidget* box) {
    auto* list = static_cast<QVBoxLayout*>(box->layout());
    list->addWidget(new QLSectionHeader(QStringLiteral("How fast I talk"), std::nullopt, {}, box));
    auto* line = new QWidget(box);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLText(QStringLiteral("Slower"), QLFont::footnote(), QLText::Tone::primary, 1, line));
    row->addWidget(slider_, 1);
    row->addWidget(new QLText(QStringLiteral("Faster"), QLFont::footnote(), QLText::Tone::primary, 1, line));
    list->addWidget(line);
}

void BotVoicePage::buildStyles(QWidget* box) {
    auto* list = static_cast<QVBoxLayout*>(box->layout());
    auto* header = new QLSectionHeader(QStringLiteral("How I write"), std::nullopt, {}, box);
    header->setContentsMargins(0, 0, 0, 4);
    list->addWidget(header);
    for (std::size_t i = 0; i < writingStyles.size(); ++i) {
        const WritingStyle& style = writingStyles[i];
        // The style in use is read at the click: the row lives as long as the page.
        auto* row = new BotChoiceRow(style.title, style.line, [this, i] { pickStyle(writingStyles[i], currentStyle()); }, box);
        row->setObjectName(QStringLiteral("botvoice.style.") + style.id);
        // The same index links a style to its row here, in the click callback and in showStyles.
        styleRows_[i] = row;
        list->addWidget(row);
        if (i + 1 < writingStyles.size()) list->addWidget(new QLRowDivider(0, box));
    }
}

void BotVoicePage::showStyles() {
    const QString current = currentStyle();
    for (std::size_t i = 0; i < writingStyles.size(); ++i) {
        styleRows_[i]->setPicked(writingStyles[i].id == current);
        styleRows_[i]->setBusy(busy_ == QStringLiteral("style-") + writingStyles[i].id);
    }
}

bool BotVoicePage::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // No return in this branch: the slider must still get the event to finish its own release.
    if (watched == slider_) {
        // One change per release: the mouse let go, or a key that moved the slider let go.
        if (type == QEvent::MouseButtonRelease) {
            // The filter sees the release before the slider does. Queued, the save runs after the
            // slider has handled it and the value is final.
            QMetaObject::invokeMethod(this, [this] { saveSpeed(); }, Qt::QueuedConnection);
        } else if (type == QEvent::KeyRelease) {
            auto* key = static_cast<QKeyEvent*>(event);
            // A held key sends releases on auto-repeat too; skipping those leaves one save, when
            // the key is really let go.
            if (!key->isAutoRepeat() && changesSlider(key->key())) saveSpeed();
        }
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Space || key->modifiers() != Qt::NoModifier) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // The filter sees keys for the whole application. Objects that are not widgets, a hidden page
    // and widgets outside it are let through, so Space works as usual elsewhere.
    if (!widget || !isVisible() || (widget != this && !isAncestorOf(widget))) return false;
    if (type == QEvent::ShortcutOverride) {
        event->accept();  // ours: no shortcut takes it
        return true;
    }
    // Repeats are swallowed without toggling, or holding Space would start and stop the sample in
    // turn. The release is swallowed too, so a focused button sees neither half of a click.
    if (type == QEvent::KeyPress && !key->isAutoRepeat()) playSample();
    return true;
}
