// A bot's side of a chat row: the header, the body's pieces in their order, and how a streamed
// reply's text reaches them.
#include "Quorlith/ChatScreen/MessageRow.h"

#include "Quorlith/BotFace/BotLook.h"
#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/Cards/GenUIView.h"
#include "Quorlith/ChatScreen/ChatMediaStack.h"
#include "Quorlith/ChatScreen/ChatScreenLog.h"
#include "Quorlith/ChatScreen/InlineApproval.h"
#include "Quorlith/ChatScreen/MessageRowParts.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Navigation/AppLinks.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Chat/CardWork.h"
#include "Quorlith/Stores/Chat/ChatClock.h"
#include "Quorlith/Stores/Chat/LiveTextBook.h"
#include "Quorlith/Stores/Models/ModelCatalogStore.h"
#include "Quorlith/Views/MarkdownView.h"
#include "Quorlith/Wire/A2UISurface.h"
#include "Quorlith/Wire/ServerText.h"
#include "Quorlith/Work/StepNarration.h"
#include "Quorlith/Work/ThinkingOrbs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace MessageRowRules;
using namespace MessageRowParts;

void MessageRow::makeReply() {
    auto* stack = new QVBoxLayout(content_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    makeHeader();
    stack->addWidget(header_);
    body_ = new QWidget(content_);
    body_->setObjectName(QStringLiteral("chat.reply.body"));
    auto* bodyLayout = new QVBoxLayout(body_);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(10);
    stack->addWidget(body_);
    makeStrip();
    stack->addWidget(strip_);
}

void MessageRow::updateReply() {
    const bool running = isReplyRunning();
    if (wasRunning_ && !running) {
        // The reply ended: the face plays its finish once, and the settled pieces arrive.
        ++finishEvents_;
        lastFinishError_ = inputs_.message.state == QLatin1String("failed") || inputs_.message.state == QLatin1String("stopped");
        if (face_) face_->setEvent(BotEventTrigger::make(lastFinishError_ ? BotEvent::error : BotEvent::success));
    }
    wasRunning_ = running;
    // Whether the header opens another bot's chat is its make-up: it is made again only when that changes.
    const AskThreadMessage& message = inputs_.message;
    const RowCast rowCast = cast();
    const bool opensBot = message.employeeId && actions_.onOpenBot && (!rowCast.mainID || *rowCast.mainID != *message.employeeId);
    if (header_->property("opensBot").toBool() != opensBot) {
        QWidget* old = header_;
        makeHeader();
        static_cast<QVBoxLayout*>(content_->layout())->insertWidget(0, header_);
        header_->show();
        retireWidget(old, header_);
        // A new header takes its place as it stands, without motion.
        headerWanted_.reset();
    }
    refreshFace();
    refreshHeader();
    syncBody();
    refreshStrip();
}

void MessageRow::refreshLive() {
    if (isUser()) return;
    const bool running = isReplyRunning();
    const QString text = shownText();
    // The end of the reply and its first revealed text bring pieces: the whole record is shown again.
    if ((wasRunning_ && !running) || (!answer_ && !text.isEmpty())) {
        showRecord();
        return;
    }
    wasRunning_ = running;
    if (answer_ && !text.isEmpty()) {
        // Only the blocks from the first changed one are drawn again; a selection in the kept ones stays.
        answer_->setText(answerText());
        fitAnswer();
    }
    refreshFace();
    refreshHeader();
    refreshStrip();
}

// ---------------------------------------------------------------------------------------------------
// The header

void MessageRow::makeHeader() {
    const AskThreadMessage& message = inputs_.message;
    const RowCast rowCast = cast();
    const bool opensBot = message.employeeId && actions_.onOpenBot && (!rowCast.mainID || *rowCast.mainID != *message.employeeId);
    if (opensBot) {
        auto* button = new ReplyHeader(content_);
        connect(button, &QAbstractButton::clicked, this, [this] {
            if (actions_.onOpenBot && inputs_.message.employeeId) actions_.onOpenBot(*inputs_.message.employeeId);
        });
        header_ = button;
    } else {
        header_ = new QWidget(content_);
    }
    header_->setObjectName(QStringLiteral("chat.reply.header"));
    header_->setProperty("opensBot", opensBot);
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    face_ = nullptr;
    if (context_.kit) {
        BotViewInput input;
        input.look = rowCast.look;
        input.key = rowCast.key;
        input.size = 34;
        input.motionSeed = rowCast.key + QStringLiteral(".inline.") + message.id;
        input.thinking = isWaitingForText();
        input.busy = isReplyRunning() && !input.thinking;
        input.lively = true;
        face_ = new BotView(*context_.kit, input, header_);
        face_->setFixedSize(34, 34);
        row->addWidget(face_);
    } else {
        auto* face = new QLabel(header_);
        face->setObjectName(QStringLiteral("chat.reply.disc"));
        face->setFixedSize(34, 34);
        row->addWidget(face);
    }
    // The orbs think beside the face until the first words come (a reply run as a job has its live
    // card instead).
    orbs_ = nullptr;
    orbsWanted_.reset();
    if (context_.kit) {
        orbs_ = new ThinkingOrbs(*context_.kit, OrbState::solving, 20, header_);
        orbs_->setObjectName(QStringLiteral("chat.reply.orbs"));
        row->addWidget(orbs_);
    }
    // The name, or the working line: its lead and the seconds, which roll as they count.
    headerLine_ = new QWidget(header_);
    headerLine_->setObjectName(QStringLiteral("chat.reply.headerLine"));
    auto* line = new QHBoxLayout(headerLine_);
    line->setContentsMargins(0, 0, 0, 0);
    const QFont font = QLFont::subheadline(QFont::DemiBold);
    line->setSpacing(QFontMetrics(font).horizontalAdvance(QLatin1Char(' ')));
    headerLabel_ = new HeaderWords(headerLine_);
    headerLabel_->setObjectName(QStringLiteral("chat.reply.headerText"));
    headerLabel_->setTextFormat(Qt::PlainText);
    headerLabel_->setFont(font);
    line->addWidget(headerLabel_, 0, Qt::AlignVCenter);
    // Digits of one width, so the counting line does not shift as they change.
    auto* words = static_cast<HeaderWords*>(headerLabel_);
    headerSeconds_ = new HeaderSeconds(QLFont::monospacedDigits(font), *words, headerLine_);
    words->setSeconds(headerSeconds_);
    headerSeconds_->setObjectName(QStringLiteral("chat.reply.seconds"));
    headerSeconds_->hide();
    line->addWidget(headerSeconds_, 0, Qt::AlignVCenter);
    row->addWidget(headerLine_);
    row->addStretch(1);
    if (opensBot) {
        header_->setCursor(Qt::PointingHandCursor);
        header_->setToolTip(QStringLiteral("Opens this bot's chat"));
        header_->setAccessibleDescription(QStringLiteral("Opens this bot's chat"));
    }
}

void MessageRow::refreshFace() {
    const RowCast rowCast = cast();
    if (!face_) {
        if (auto* disc = header_->findChild<QLabel*>(QStringLiteral("chat.reply.disc"))) {
            const QString sheet = QStringLiteral("QLabel { background: %1; border-radius: 17px; }").arg(colorFromHex(rowCast.look.hex).name());
            if (disc->styleSheet() != sheet) disc->setStyleSheet(sheet);
        }
        return;
    }
    // Set only when something it shows changed: a new input restarts none of its motion otherwise.
    BotViewInput input = face_->input();
    input.look = rowCast.look;
    input.key = rowCast.key;
    input.motionSeed = rowCast.key + QStringLiteral(".inline.") + inputs_.message.id;
    input.thinking = isWaitingForText();
    input.busy = isReplyRunning() && !input.thinking;
    const BotViewInput& was = face_->input();
    if (!(input.look == was.look) || input.key != was.key || input.motionSeed != was.motionSeed || input.thinking != was.thinking ||
        input.busy != was.busy)
        face_->setInput(input);
}

QString MessageRow::headerText() const {
    if (!header_ || !headerWanted_.value_or(false)) return {};
    return headerSeconds_->isHidden() ? headerLabel_->text() : headerLabel_->text() + QLatin1Char(' ') + headerSeconds_->text();
}

void MessageRow::refreshHeader() {
    if (!header_) return;
    const bool running = isReplyRunning();
    if (!headerWanted_) {
        header_->setVisible(running);
    } else if (*headerWanted_ != running) {
        // It comes in growing from 0.6 at its leading edge as it fades in, and goes the same way as
        // the reply settles, on the row's settling spring (0.15 s late, but not under Reduce Motion).
        const QLTransition::Far far{0.6, Qt::AlignLeft | Qt::AlignVCenter, {}, std::nullopt};
        const QLMotion::Animation curve = QLMotion::spring(0.2, 1.0);
        if (running) {
            header_->setVisible(true);
            QLTransition::arrive(header_, far, curve, lowPower());
        } else {
            QLTransition::leave(header_, far, QLMotion::reduceMotion() ? curve : curve.delayed(0.15), lowPower(),
                                [self = QPointer<MessageRow>(this), header = QPointer<QWidget>(header_)] {
                                    if (self && header && !self->headerWanted_.value_or(false)) header->hide();
                                });
        }
    }
    // Inside a header that stays, the first words trade the working line for the name with a
    // cross-fade and the orbs shrink away, on the row's spring of the text's coming (0.25); a header
    // on its way out goes as it stands.
    const bool moves = headerWanted_.has_value() && running;
    headerWanted_ = running;
    const QLMotion::Animation textCurve = QLMotion::spring(0.25, 1.0);
    const QString speaker = speakerName(inputs_.message, cast());
    const bool working = isWaitingForText() && !inputs_.message.jobId;
    const QString seconds = QString::number(elapsedSeconds(inputs_.message.at, context_.clock.now())) + QLatin1Char('s');
    const QVariant was = headerLine_->property("working");
    const auto setLine = [this, working, speaker, seconds] {
        headerLine_->setProperty("working", working);
        QPalette palette;
        if (working) palette.setColor(QPalette::WindowText, Color::secondary());
        headerLabel_->setPalette(palette);
        headerLabel_->setText(working ? workingLead(speaker) : speaker);
        static_cast<HeaderWords*>(headerLabel_)->setShimmering(working);
        if (working) headerSeconds_->setText(seconds);
        headerSeconds_->setVisible(working);
    };
    if (was.isValid() && was.toBool() != working && moves) QLTransition::swap(headerLine_, setLine, textCurve, lowPower());
    else if (!was.isValid() || was.toBool() != working || headerLabel_->text() != (working ? workingLead(speaker) : speaker)) setLine();
    // The seconds roll as they count.
    if (working && headerSeconds_->text() != seconds) headerSeconds_->rollTo(seconds, textCurve, lowPower());
    if (orbs_) {
        if (!orbsWanted_ || !moves) {
            orbs_->setVisible(working);
        } else if (*orbsWanted_ != working) {
            const QLTransition::Far far{0.6, Qt::AlignCenter, {}, std::nullopt};
            if (working) {
                orbs_->setVisible(true);
                QLTransition::arrive(orbs_, far, textCurve, lowPower());
            } else {
                QLTransition::leave(orbs_, far, textCurve, lowPower(), [self = QPointer<MessageRow>(this), orbs = QPointer<QWidget>(orbs_)] {
                    if (self && orbs && !self->orbsWanted_.value_or(false)) orbs->hide();
                });
            }
        }
        orbsWanted_ = working;
    }
    if (working) tickWhileWaiting();
    if (header_->property("opensBot").toBool()) header_->setAccessibleName(headerText().isEmpty() ? speaker : headerText());
}

void MessageRow::tickWhileWaiting() {
    // One tick a second while the reply waits for text; only the working line is redrawn.
    if (ticking_) return;
    ticking_ = true;
    context_.clock.after(1000, this, [this] {
        ticking_ = false;
        if (isWaitingForText()) refreshHeader();
    });
}

// ---------------------------------------------------------------------------------------------------
// The body's pieces, in order

void MessageRow::syncBody() {
    const AskThreadMessage& message = inputs_.message;
    const bool settled = isReplySettled();
    const QString shown = shownText();
    QList<std::pair<QString, PieceMaker>> wanted;
    auto want = [&wanted](QString key, PieceMaker make) { wanted.append({std::move(key), std::move(make)}); };

    // The job's live card heads the reply, above its words.
    if (message.jobId && !message.jobId->isEmpty() && context_.makeLiveCard)
        want(QStringLiteral("liveCard"), [this](QWidget* kept) { return liveCardPiece(kept); });
    if (hasReplyContent(message, shown, context_.cardCatalogId)) {
        if (!shown.isEmpty()) want(QStringLiteral("answer"), [this](QWidget* kept) { return answerPiece(kept); });
        if (message.ui)
            for (qsizetype i = 0; i < message.ui->size(); ++i) {
                const UiBlock block = message.ui->at(i);
                want(QStringLiteral("block#") + QString::number(i), [this, block, i](QWidget* kept) { return blockPiece(block, i, kept); });
            }
        if (settled && !message.surfaces.isEmpty()) {
            QList<QJsonValue> raw;
            for (const JSONValue& value : message.surfaces) raw.append(value.toJson());
            for (A2UISurface& surface : A2UISurface::decodeAll(raw, context_.cardCatalogId)) {
                const QString key = QStringLiteral("card:") + surface.surfaceId;
                want(key, [this, card = std::move(surface)](QWidget* kept) { return cardPiece(card, kept); });
            }
        }
        const std::optional<int> worked = context_.live ? context_.live->elapsedSeconds(message) : std::nullopt;
        if (settled && (worked || (message.toolsUsed && !message.toolsUsed->isEmpty())))
            want(QStringLiteral("worked"), [this](QWidget* kept) { return workSummaryPiece(kept); });
    }
    if ((!message.media.isEmpty() || message.mediaJob) && context_.api && context_.mediaSaver)
        want(QStringLiteral("media"), [this](QWidget* kept) { return mediaPiece(kept); });
    if (showsInlineApproval(message) && context_.poller && context_.approvals && context_.kit)
        want(QStringLiteral("approval:") + *message.approvalId, [this](QWidget* kept) { return approvalPiece(kept); });
    if (showsCardChoices(message)) want(QStringLiteral("cardChoices"), [this](QWidget* kept) { return cardChoicesPiece(kept); });
    if (goAheadAction(message.actions) && context_.approvals)
        want(QStringLiteral("goAhead"), [this](QWidget* kept) { return goAheadPiece(kept); });
    const QList<AskReplyAction> quick = quickActions(message.actions);
    if (!quick.isEmpty())
        want(QStringLiteral("quickActions"), [this, quick](QWidget* kept) { return quickActionsPiece(quick, kept); });
    if (settled && message.modeNote) {
        const QString note = *message.modeNote;
        want(QStringLiteral("modeNote"), [this, note](QWidget* kept) { return captionPiece(QStringLiteral("reply.modeNote"), note, kept); });
    }
    if (settled && message.ranOn) {
        std::optional<QString> maker;
        std::optional<QString> model;
        if (context_.catalog && context_.catalog->chatPick() && context_.catalog->chatPick()->chosen) {
            maker = context_.catalog->chatPick()->chosen->maker;
            model = context_.catalog->chatPick()->chosen->model;
        }
        if (const std::optional<QString> line = message.ranOn->ranOnLine(maker, model))
            want(QStringLiteral("ranOn"), [this, text = *line](QWidget* kept) { return captionPiece(QStringLiteral("reply.ranOn"), text, kept); });
    }
    if (message.state == QLatin1String("failed") || message.state == QLatin1String("stopped"))
        want(QStringLiteral("stopped"), [this](QWidget* kept) { return stoppedPiece(kept); });
    const bool settledNow = settledShown_ && !*settledShown_ && settled;
    const bool drawnBefore = settledShown_.has_value();
    settledShown_ = settled;
    const QStringList arrived = placePieces(wanted);
    // A row made as it stands shows its pieces without motion.
    if (drawnBefore) arrivePieces(arrived, settledNow);
}

void MessageRow::arrivePieces(const QStringList& arrived, bool settledNow) {
    // What waited for the end (cards, the summary, the notes) fades in together once the reply has
    // settled, 0.15 s after it (at once under Reduce Motion), as the header goes.
    const QLMotion::Animation settling = QLMotion::reduceMotion() ? QLMotion::spring(0.2, 1.0) : QLMotion::spring(0.2, 1.0).delayed(0.15);
    for (const QString& key : arrived) {
        QWidget* widget = keptPiece(key);
        if (!widget) continue;
        if (key == QLatin1String("answer")) {
            // The first revealed words bring the bubble in.
            QLTransition::arrive(widget, {}, QLMotion::spring(0.25, 1.0), lowPower());
        } else if (settledNow && (key.startsWith(QLatin1String("card:")) || key == QLatin1String("worked") ||
                                  key == QLatin1String("modeNote") || key == QLatin1String("ranOn") ||
                                  key == QLatin1String("stopped"))) {
            QLTransition::arrive(widget, {}, settling, lowPower());
        } else if (key == QLatin1String("stopped")) {
            QLTransition::arrive(widget, {}, QLMotion::spring(0.2, 1.0), lowPower());
        }
    }
}

QWidget* MessageRow::answerPiece(QWidget* kept) {
    // The bubble's tint is its make-up: another bot's look makes it again.
    const QString tint = cast().look.hex;
    if (kept && answer_ && sameMakeUp(kept, tint)) {
        answer_->setText(answerText());
        answer_->setAccessibleName(speakerName(inputs_.message, cast()));
        fitAnswer();
        return kept;
    }
    return made(answerBubble(answerText()), tint);
}

QWidget* MessageRow::answerBubble(const QString& text) {
    // | answer bubble (tint, radius 20, text inset 14 x 10), at most 820 wide | 32 free |
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("chat.reply.answer"));
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 32, 0);
    line->setSpacing(0);
    const bool dark = Color::paper().lightness() < 128;
    QColor tint = colorFromHex(cast().look.hex);
    tint.setAlphaF(dark ? 0.18f : 0.10f);
    auto* bubble = new AnswerBubble(tint, holder);
    bubble->setObjectName(QStringLiteral("chat.bot.bubble"));
    auto* inset = new QVBoxLayout(bubble);
    inset->setContentsMargins(14, 10, 14, 10);
    answer_ = new MarkdownView(context_.markdown, bubble);
    // Reached with Tab to read and select its words: it is named by who wrote them.
    answer_->setAccessibleName(speakerName(inputs_.message, cast()));
    answer_->setFont(QLFont::body());
    answer_->setText(text);
    // Links that stay in the app (a path, no scheme) are routed here; web links the view hands to
    // the desktop itself.
    connect(answer_, &MarkdownView::linkActivated, this, [this](const QUrl& url) {
        if (!url.scheme().isEmpty() || url.path().isEmpty()) return;
        AppLinkAction link;
        link.kind = QStringLiteral("link");
        link.path = url.toString();
        openAppLink(link, context_.router, [this](const QUrl& web) { openURL(web); },
                    actions_.onAsk ? actions_.onAsk : [](const QString&) {});
    });
    inset->addWidget(answer_);
    line->addWidget(bubble, 100);
    line->addStretch(1);
    fitAnswer();
    // The answer piece is the holder; placePieces knows it by the bubble it holds.
    answerBubble_ = holder;
    return holder;
}

void MessageRow::fitAnswer() {
    // As wide as the answer's longest line wants, up to the limit; a narrower row wraps it. A streamed
    // answer only grows, so once at the limit it is not measured again.
    QWidget* bubble = answer_ ? answer_->parentWidget() : nullptr;
    if (!bubble || bubble->maximumWidth() == bubbleMaxWidth) return;
    bubble->setMaximumWidth(std::min(bubbleMaxWidth, answer_->naturalWidth() + 28 + 4));
    bubble->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// A generated block's view, kept while the block there stays the same.
QWidget* MessageRow::blockPiece(const UiBlock& block, qsizetype index, QWidget* kept) {
    if (auto* view = qobject_cast<GenUIView*>(kept); view && view->block() == block) return view;
    // A kept block asks through the row's actions of the moment, not those of when it was made.
    QPointer<MessageRow> self(this);
    std::shared_ptr<PlanWork> plan;
    if (const auto* value = std::get_if<UiBlock::Plan>(&block.value); value && context_.work)
        plan = context_.work->plan(inputs_.message.id, index, value->title, value->questions, value->steps);
    auto* view = new GenUIView(block, cast().mainName, [self](const QString& words) {
        if (self && self->actions_.onAsk) self->actions_.onAsk(words);
    }, context_.router, context_.openURL, body_, std::move(plan));
    view->setContentsMargins(0, 0, 8, 0);
    return made(view);
}

// A card by its surface id: an unchanged surface is left alone (what the person typed, the caret and
// the keyboard in its fields stay); a changed one is handed to the card to take in place.
QWidget* MessageRow::cardPiece(A2UISurface surface, QWidget* kept) {
    if (auto* view = qobject_cast<A2UIView*>(kept)) {
        if (!(view->surface() == surface)) view->setSurface(std::move(surface));
        return view;
    }
    const AskThreadMessage& message = inputs_.message;
    std::shared_ptr<CardDraft> draft = context_.work ? context_.work->card(message.id, surface.surfaceId) : nullptr;
    auto* view = new A2UIView(std::move(surface), message.id, actions_.onCardAnswer, message.body);
    if (draft) view->keepDraftIn(std::move(draft));
    connect(view, &A2UIView::shownChanged, this, [this, card = QPointer<A2UIView>(view)] {
        if (!card || context_.place.isEmpty()) return;
        if (const std::optional<QString> line = card->settledLine())
            qCInfo(lcChatScreen).noquote() << QStringLiteral("card settled in %1: %2 %3").arg(context_.place, inputs_.message.id, *line);
    });
    view->setParent(body_);
    view->setMaximumWidth(surfaceMaxWidth);
    view->setContentsMargins(0, 0, 8, 0);
    return made(view);
}

// The media stack: kept for the row's life, so a job being asked after keeps its pace and what it found.
QWidget* MessageRow::mediaPiece(QWidget* kept) {
    auto* media = qobject_cast<ChatMediaStack*>(kept);
    if (!media) {
        media = new ChatMediaStack(*context_.api, *context_.mediaSaver, context_.makePlayer);
        media->setKit(context_.kit);
        media->setParent(body_);
        media->setContentsMargins(0, 0, 32, 0);
        made(media);
    }
    media->setMessage(inputs_.message);
    return media;
}

// The approval the reply asks for, kept by its id: its card takes each poll's record in place.
QWidget* MessageRow::approvalPiece(QWidget* kept) {
    if (kept) return kept;
    const std::function<void(const QUrl&)> open = context_.openURL;
    ApprovalCardNeeds needs{*context_.kit, context_.model, context_.router, *context_.approvals, context_.clock,
                            [open](const QUrl& url) {
                                if (open) open(url);
                            }};
    return made(new InlineApproval(*inputs_.message.approvalId, *context_.poller, std::move(needs), body_));
}

QWidget* MessageRow::workSummaryPiece(QWidget* kept) {
    const AskThreadMessage& message = inputs_.message;
    const QList<ToolStep> tools = distinctTools(message.toolsUsed);
    const std::optional<int> worked = context_.live ? context_.live->elapsedSeconds(message) : std::nullopt;
    const QString text = workSummaryLabel(tools, worked);
    // The first four tools' logos, each known by its connector, else its logo's address.
    QStringList logos;
    for (qsizetype i = 0; i < qMin<qsizetype>(tools.size(), 4); ++i)
        logos.append(tools.at(i).connectorId.value_or(tools.at(i).logoUrl));
    const QString signature = text + QLatin1Char('\n') + logos.join(QLatin1Char('\n')) + (context_.openSteps ? "\nsteps" : "");
    if (sameMakeUp(kept, signature)) return kept;
    QWidget* row = workSummaryButton();
    row->setObjectName(QStringLiteral("chat.worked"));
    row->setMinimumHeight(28);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(14, 0, 0, 0);
    line->setSpacing(6);
    auto* label = captionLine(text, row);
    label->setObjectName(QStringLiteral("chat.worked.row"));
    label->setFont(QLFont::footnote());
    label->setWordWrap(false);
    label->setAccessibleDescription(QStringLiteral("Shows the steps"));
    if (qobject_cast<QAbstractButton*>(row)) row->setAccessibleName(label->text());
    line->addWidget(label, 0, Qt::AlignVCenter);
    if (!logos.isEmpty()) {
        auto* stack = new WorkedLogos(logos, row);
        QStringList names;
        for (qsizetype i = 0; i < logos.size(); ++i) names.append(tools.at(i).displayName);
        stack->setToolTip(names.join(QStringLiteral(", ")));
        line->addWidget(stack, 0, Qt::AlignVCenter);
    }
    auto* chevron = new QLGlyph("chevron.right", QLFont::caption2().pixelSize(), false, row);
    chevron->setObjectName(QStringLiteral("chat.worked.chevron"));
    chevron->setColor(Color::secondary());
    line->addWidget(chevron, 0, Qt::AlignVCenter);
    line->addStretch(1);
    return made(row, signature);
}

// Whether the reply has finished steps for the step list: the lines the live book recorded, with
// their logos, else one step per tool used.
bool MessageRow::hasWorkedSteps() const {
    const AskThreadMessage& message = inputs_.message;
    QStringList lines;
    QList<std::optional<QString>> logos;
    if (context_.live) {
        if (const std::optional<LiveTextBook::Entry> entry = context_.live->entryFor(message.id)) lines = entry->steps;
        logos = context_.live->stepsWithLogos(message);
    }
    return !StepNarration::finishedSteps(lines, logos, message.toolsUsed.value_or(QList<ToolStep>())).isEmpty();
}

// The summary line's holder: a button that opens the answer's steps when the owner can show them.
QWidget* MessageRow::workSummaryButton() {
    if (!context_.openSteps) return new QWidget(body_);
    auto* button = new WorkedButton(body_);
    connect(button, &QAbstractButton::clicked, this, [this, button] {
        // A reply with no finished steps to list opens nothing: no empty sheet.
        if (!context_.openSteps || !hasWorkedSteps()) return;
        const QLabel* label = button->findChild<QLabel*>(QStringLiteral("chat.worked.row"));
        context_.openSteps(inputs_.message, label ? label->text() : QString());
    });
    return button;
}

// The live card of the job the reply started, made by the row's owner, which gives the kept one back
// while it is the same job's.
QWidget* MessageRow::liveCardPiece(QWidget* kept) {
    const AskThreadMessage& message = inputs_.message;
    const QString shown = shownText();
    const QString replyText = hasReplyContent(message, shown, context_.cardCatalogId) ? shown : QString();
    QWidget* card = context_.makeLiveCard(message, speakerName(message, cast()), replyText, kept, body_);
    if (!card) return nullptr;
    if (card != kept) {
        made(card);
        card->setParent(body_);
        card->setContentsMargins(14, 0, 16, 0);
    }
    return card;
}

QWidget* MessageRow::captionPiece(const QString& name, const QString& text, QWidget* kept) {
    if (auto* label = qobject_cast<QLabel*>(kept)) {
        if (label->text() != text) label->setText(text);
        return label;
    }
    QLabel* label = captionLine(text, body_);
    label->setObjectName(name);
    return made(label);
}

QWidget* MessageRow::stoppedPiece(QWidget* kept) {
    const bool stopped = inputs_.message.state == QLatin1String("stopped");
    const QString signature = QString::number(stopped) + (actions_.onTryAgain ? QStringLiteral("again") : QString());
    if (sameMakeUp(kept, signature)) return kept;
    auto* holder = new QWidget(body_);
    holder->setObjectName(QStringLiteral("chat.stoppedNote"));
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    QLabel* text = captionLine(stopped ? QStringLiteral("Stopped.") : QStringLiteral("I did not finish this answer."), holder);
    text->setFont(QLFont::footnote());
    text->setWordWrap(false);
    line->addWidget(text);
    if (actions_.onTryAgain) {
        auto* again = new QLTextButton(QStringLiteral("Try again"), QLTextButtonStyle{false, QLFont::footnote(QFont::DemiBold)}, holder);
        again->setObjectName(QStringLiteral("chat.stoppedNote.tryAgain"));
        connect(again, &QAbstractButton::clicked, this, [this] {
            if (actions_.onTryAgain) actions_.onTryAgain();
        });
        line->addWidget(again);
    }
    line->addStretch(1);
    // It goes as it came, with a fade.
    setOwnLeave(holder, [power = lowPower()](QWidget* note, std::function<void()> done) {
        QLTransition::leave(note, {}, QLMotion::spring(0.2, 1.0), power, std::move(done));
    });
    return made(holder, signature);
}
