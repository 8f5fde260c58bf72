/*
 * Turns dictation into one message. listen() hands the recogniser the words so far, its callback
 * replaces words_, and sync() sets the labels, buttons and ring from words_ and the dictation's
 * state. No mode is stored: what the main button does and what it is called are worked out afresh
 * from whether there are words and whether the dictation listens. The dictation's signal, newly
 * heard words and the end of a toggle all lead to sync(), which needs every widget to exist.
 */
#include "Quorlith/ChatScreen/VoiceModeSheet.h"
#include "Quorlith/ChatScreen/ChatButton.h"

#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/FocusRing.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Voice/Dictation.h"
#include "Quorlith/VoiceCore/VoiceRing.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <optional>

namespace {

constexpr int buttonSide = 64;

// A round 64 px button with one symbol: the main button is a disc in the text colour with the symbol
// in the background colour; the others are the kit's glass disc (a faint fill in the label colour and
// a hairline) with the symbol in the text colour.
class VoiceButton final : public ChatButton {
public:
    VoiceButton(SymbolName symbol, const QString& label, bool filled, std::function<void()> action, QWidget* parent)
        : ChatButton(parent), symbol_(symbol), filled_(filled) {
        setFixedSize(buttonSide, buttonSide);
        setCursor(Qt::PointingHandCursor);
        setLabel(label);
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    }
    void setSymbol(SymbolName symbol) {
        symbol_ = symbol;
        update();
    }
    // A new symbol takes the old one's place with the symbol's replace: the old one shrinks and fades
    // about the centre as the new one grows in (a cross-fade under reduced motion).
    void replaceSymbol(SymbolName symbol, const LowPower* power) {
        // sync() asks for a symbol at every change, so the same one must end here, or each newly
        // heard word would start the motion again.
        if (symbol == symbol_) return;
        old_ = symbol_;
        symbol_ = symbol;
        // The motion calls back later, when the button may be gone, so the callback holds a
        // guarded pointer and not a bare this.
        const QPointer<VoiceButton> self(this);
        moves_ = QLTransition::drive(this, QLTransition::Transition::symbol, QLMotion::spring(0.25, 1.0), power, true,
                                     [self](qreal progress, bool done) {
                                         if (!self) return;
                                         self->progress_ = done ? 1.0 : progress;
                                         // Without an old symbol paintEvent() goes back to drawing
                                         // the single symbol at full size.
                                         if (done) self->old_.reset();
                                         self->update();
                                     });
    }
    void setLabel(const QString& label) {
        setAccessibleName(label);
        setToolTip(label);
    }
    [[nodiscard]] SymbolName symbol() const { return symbol_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(filled_ ? QPen(Qt::NoPen) : QPen(Color::separator(), 1));
        painter.setBrush(filled_ ? Color::primary() : Color::withOpacity(Color::ink(), 0.06));
        painter.setOpacity(isDown() ? 0.7 : 1.0);
        // The half pixel inset keeps the one pixel outline inside the widget: at a side of 64 the
        // circle runs from 0.5 to 63.5.
        painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        // The symbol at the title-2 size.
        const qreal side = QLFont::title2().pixelSize();
        const QRectF box(width() / 2.0 - side / 2, height() / 2.0 - side / 2, side, side);
        const QColor ink = filled_ ? adaptiveBackground() : Color::primary();
        if (!old_) {
            QLGlyph::paint(painter, box, symbol_, false, ink);
        } else {
            const QLTransition::SymbolShares shares = QLTransition::symbolShares(progress_, moves_);
            // setOpacity() replaces the painter's value and does not multiply it, so the pressed
            // state is multiplied in by hand: a symbol at half opacity on a held button is drawn
            // at 0.7 x 0.5 = 0.35.
            const qreal pressed = painter.opacity();
            const auto draw = [&](SymbolName name, qreal opacity, qreal scale) {
                if (opacity <= 0) return;
                painter.save();
                painter.setOpacity(pressed * opacity);
                // Scaling works about the origin, so the centre of the box is moved there and
                // back; otherwise a shrinking symbol would slide towards the top left corner.
                painter.translate(box.center());
                painter.scale(scale, scale);
                painter.translate(-box.center());
                QLGlyph::paint(painter, box, name, false, ink);
                painter.restore();
            };
            draw(*old_, shares.oldOpacity, shares.oldScale);
            draw(symbol_, shares.newOpacity, shares.newScale);
        }
        if (hasFocus()) FocusRing::paint(painter, QRectF(rect()), buttonSide / 2.0, palette());
    }

private:
    SymbolName symbol_;
    // The symbol on its way out while a replace runs, and how far the replace is.
    std::optional<SymbolName> old_;
    qreal progress_ = 1;
    bool moves_ = false;
    bool filled_;
};

}

VoiceModeSheet::VoiceModeSheet(UiKit& kit, AppModel& model, std::unique_ptr<Dictation> dictation,
                               std::function<void(QString)> send, QWidget* parent)
    : QDialog(parent), kit_(kit), model_(model), dictation_(std::move(dictation)), send_(std::move(send)) {
    setObjectName(QStringLiteral("voice.sheet"));
    setWindowModality(Qt::WindowModal);
    resize(440, 620);

    auto* column = new QVBoxLayout(this);
    column->setSpacing(28);
    column->setContentsMargins(24, 24, 24, 24);
    column->addStretch(1);

    // The face inside the ring that follows the microphone, drawn in greys.
    auto* stage = new QWidget(this);
    stage->setFixedSize(280, 280);
    auto* stageLayout = new QGridLayout(stage);
    stageLayout->setContentsMargins(0, 0, 0, 0);
    ring_ = new VoiceRing(VoiceRingType::ring, VoiceSource::fromLevel([this] { return double(dictation_->level()); }),
                          VoiceStyle(), 280, &kit_, stage);
    ring_->setObjectName(QStringLiteral("voice.ring"));
    ring_->setSaturation(0);
    stageLayout->addWidget(ring_, 0, 0, Qt::AlignCenter);
    // With no main bot, or an id the model has no agent for, the key falls back to "ops"; the look
    // comes from mainBotLook() either way.
    const std::optional<Agent> main = model_.mainBotID() ? model_.agent(*model_.mainBotID()) : std::nullopt;
    BotViewInput face;
    face.look = model_.mainBotLook();
    face.key = main ? main->roleKey() : QStringLiteral("ops");
    face.size = 56;
    auto* bot = new BotView(kit_, face, stage);
    bot->setObjectName(QStringLiteral("voice.face"));
    // The face shares the ring's grid cell, so their centres coincide, and being created after the
    // ring it is drawn over it.
    stageLayout->addWidget(bot, 0, 0, Qt::AlignCenter);
    column->addWidget(stage, 0, Qt::AlignHCenter);

    wordsLine_ = new QLabel(this);
    wordsLine_->setObjectName(QStringLiteral("voice.words"));
    wordsLine_->setFont(QLFont::title3());
    wordsLine_->setAlignment(Qt::AlignCenter);
    wordsLine_->setWordWrap(true);
    column->addWidget(wordsLine_);

    problemLine_ = new QLabel(this);
    problemLine_->setObjectName(QStringLiteral("voice.problem"));
    problemLine_->setFont(QLFont::footnote());
    problemLine_->setAlignment(Qt::AlignCenter);
    problemLine_->setWordWrap(true);
    QPalette palette = problemLine_->palette();
    palette.setColor(QPalette::WindowText, Color::caution());
    problemLine_->setPalette(palette);
    column->addWidget(problemLine_);
    column->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(40);
    buttons->addStretch(1);
    auto* close = new VoiceButton("xmark", QStringLiteral("Close"), false, [this] { pressClose(); }, this);
    close->setObjectName(QStringLiteral("voice.close"));
    main_ = new VoiceButton("mic.fill", QStringLiteral("Talk"), true, [this] { pressMain(); }, this);
    main_->setObjectName(QStringLiteral("voice.main"));
    keepTalking_ = new VoiceButton("mic.fill", QStringLiteral("Keep talking"), false, [this] { pressKeepTalking(); }, this);
    keepTalking_->setObjectName(QStringLiteral("voice.keepTalking"));
    // The list needs one element type: close is still a VoiceButton*, while the other two are kept
    // as QAbstractButton*.
    for (QAbstractButton* button : {static_cast<QAbstractButton*>(close), main_, keepTalking_}) buttons->addWidget(button);
    buttons->addStretch(1);
    column->addLayout(buttons);

    // The lambda keeps the last listening state for itself, so the haptic comes only when
    // listening starts or stops, while sync() runs at every change.
    connect(dictation_.get(), &Dictation::changed, this, [this, listening = dictation_->listening()]() mutable {
        if (dictation_->listening() != listening) {
            listening = dictation_->listening();
            kit_.haptics().impact(Haptics::Impact::Medium, 1.0);
        }
        sync();
    });
    // The first run fills the empty labels and settles whether Keep talking shows, so it comes
    // after all the widgets are made.
    sync();
}

VoiceModeSheet::~VoiceModeSheet() {
    // Nothing listens once the sheet is gone.
    dictation_->stop();
}

// Spaces alone count as no words: they leave the prompt showing and cannot be sent.
bool VoiceModeSheet::hasWords() const { return !words_.trimmed().isEmpty(); }

QString VoiceModeSheet::shownWords() const {
    if (hasWords()) return words_;
    return dictation_->listening() ? listeningText : tapToTalk;
}

QString VoiceModeSheet::mainLabel() const {
    return hasWords() || dictation_->listening() ? QStringLiteral("Send") : QStringLiteral("Talk");
}

void VoiceModeSheet::pressClose() {
    dictation_->stop();
    reject();
}

// Words are tested before listening, so one press during speech both stops and sends. Without
// words the press only switches listening off or on and the sheet stays open.
void VoiceModeSheet::pressMain() {
    if (hasWords()) {
        dictation_->stop();
        // The text is read after stop(), so words that reach words_ during the stop are sent too.
        const QString text = words_.trimmed();
        if (send_) send_(text);
        accept();
        return;
    }
    if (dictation_->listening()) {
        dictation_->stop();
        return;
    }
    listen();
}

void VoiceModeSheet::pressKeepTalking() { listen(); }

// A dialog gets a show event each time it is shown again; started_ lets only the first one start
// listening.
void VoiceModeSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Listening begins without a tap.
    if (started_) return;
    started_ = true;
    listen();
}

void VoiceModeSheet::listen() {
    // The coroutine outlives this call, and the lambda object does not. What it needs is therefore
    // passed as parameters, which are copied into the coroutine's frame; captures would dangle
    // after the first suspension. The words go along as the prefix: with "Book a table" held, Keep
    // talking may bring back "Book a table for two", which replaces the old text whole and is not
    // appended.
    [](QPointer<VoiceModeSheet> self, QPointer<Dictation> dictation, QString prefix) -> QCoro::Task<> {
        // Whatever the recogniser hears replaces the words: it reports the prefix with it.
        std::function<void(QString)> onWords = [self](QString text) {
            if (!self) return;
            self->words_ = std::move(text);
            self->sync();
        };
        // An exception ends here, so a failed start still reaches the sync() below, which shows
        // what problem() holds.
        try {
            if (dictation) co_await dictation->toggle(prefix, onWords);
        } catch (...) {
        }
        // The sheet may have been closed during the wait, so the pointer is tested again.
        if (self) self->sync();
    }(this, dictation_.get(), words_);
}

void VoiceModeSheet::sync() {
    wordsLine_->setText(shownWords());
    QPalette palette = wordsLine_->palette();
    palette.setColor(QPalette::WindowText, hasWords() ? Color::primary() : Color::secondary());
    wordsLine_->setPalette(palette);
    const std::optional<QString>& problem = dictation_->problem();
    problemLine_->setText(problem.value_or(QString()));
    problemLine_->setVisible(problem.has_value());
    // The symbol is chosen from the label, so the two cannot disagree.
    const bool send = mainLabel() == QLatin1String("Send");
    // The header knows main_ only as a QAbstractButton, because VoiceButton is local to this file;
    // the cast holds as long as the constructor makes it a VoiceButton.
    auto* main = static_cast<VoiceButton*>(main_);
    main->replaceSymbol(send ? SymbolName("arrow.up") : SymbolName("mic.fill"), &kit_.lowPower());
    main->setLabel(mainLabel());
    // Resuming makes sense only with words to add to and nothing listening, so the button hides
    // again as soon as listening starts.
    keepTalking_->setVisible(hasWords() && !dictation_->listening());
    ring_->setState(dictation_->listening() ? VoiceState::listening : VoiceState::idle);
}

#include "moc_VoiceModeSheet.cpp"
