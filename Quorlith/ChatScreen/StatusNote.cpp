#include "Quorlith/ChatScreen/StatusNote.h"

#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/AppModel.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>

namespace {

constexpr int maxLineWidth = 820;

QLabel* symbolLabel(const QString& name, QWidget* parent) {
    auto* label = new QLabel(parent);
    const QColor color = parent->palette().color(QPalette::PlaceholderText);
    if (const auto symbol = SymbolName::find(name))
        label->setPixmap(Glyphs::pixmap(*symbol, 11, color, parent->devicePixelRatioF()));
    label->setFixedSize(12, 12);
    return label;
}

BotView* face(UiKit& kit, const AppModel& model, const QString& id, QWidget* parent) {
    BotViewInput input;
    input.size = 16;
    input.key = id;
    input.animated = false;
    if (const std::optional<Agent> agent = model.agent(id)) input.look = model.lookForKey(agent->roleKey(), id);
    else input.look = model.mainBotLook();
    auto* view = new BotView(kit, input, parent);
    view->setFixedSize(16, 16);
    return view;
}

}

std::optional<StatusNote::Handoff> StatusNote::parseHandoff(const QString& text) {
    static const QString prefix = QStringLiteral("handoff:");
    if (!text.startsWith(prefix)) return std::nullopt;
    const QString rest = text.mid(prefix.size());
    // One split at the first ">" that leaves a piece on both sides; empty pieces use up no split.
    qsizetype start = 0;
    while (start < rest.size() && rest[start] == u'>') ++start;
    const qsizetype cut = rest.indexOf(u'>', start);
    if (start < rest.size() && cut > start) {
        const qsizetype toStart = cut + 1;
        if (toStart < rest.size()) return Handoff{rest.mid(start, cut - start), rest.mid(toStart)};
    }
    return Handoff{std::nullopt, rest};
}

QString StatusNote::handoffSentence(const AppModel& model, const Handoff& handoff) {
    const QString to = model.botName(handoff.to.isEmpty() ? std::nullopt : std::optional<QString>(handoff.to));
    if (!handoff.from) return QStringLiteral("Handed to ") + to;
    return model.botName(*handoff.from) + QStringLiteral(" handed this to ") + to;
}

StatusNote::StatusNote(UiKit& kit, const AppModel& model, const QString& text, const QString& symbol,
                       std::function<void()> onEarlier, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("chat.status"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    if (text == QLatin1String("earlier")) {
        form_ = Form::earlier;
        // The kit's quiet text button in the footnote size, with the note's own symbol, centred.
        auto* button = new QLTextButton(QStringLiteral("Earlier messages"), QLTextButtonStyle{true, QLFont::footnote()}, this);
        button->setObjectName(QStringLiteral("chat.earlier"));
        button->setAccessibleName(QStringLiteral("Earlier messages"));
        if (const auto name = SymbolName::find(symbol)) button->setSymbol(*name);
        connect(button, &QAbstractButton::clicked, this, [onEarlier] { if (onEarlier) onEarlier(); });
        row->addStretch();
        row->addWidget(button);
        row->addStretch();
        return;
    }
    if (const std::optional<Handoff> handoff = parseHandoff(text)) {
        form_ = Form::handoff;
        row->setSpacing(6);
        if (handoff->from) row->addWidget(face(kit, model, *handoff->from, this));
        row->addWidget(symbolLabel(QStringLiteral("arrow.right"), this));
        row->addWidget(face(kit, model, handoff->to, this));
        const QString sentence = handoffSentence(model, *handoff);
        // The sentence wraps as long as it needs; it is never cut.
        auto* words = new QLText(sentence, QLFont::footnote(), QLText::Tone::secondary, 0, this);
        words->setObjectName(QStringLiteral("chat.status.text"));
        row->addWidget(words, 1);
        setAccessibleName(sentence);
        return;
    }
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(5);
    // The symbol at the small scale stands on the first line's baseline, 5 before the words.
    auto* icon = symbolLabel(symbol, this);
    const int onBaseline = std::max(0, QFontMetrics(QLFont::footnote()).ascent() - icon->height() + 1);
    icon->setContentsMargins(0, onBaseline, 0, 0);
    icon->setFixedHeight(icon->height() + onBaseline);
    icon->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* words = new QLText(text, QLFont::footnote(), QLText::Tone::secondary, 2, this);
    words->setObjectName(QStringLiteral("chat.status.text"));
    // Symbol, space and words together are at most 820 wide.
    words->setMaximumWidth(maxLineWidth - icon->width() - row->spacing());
    row->addWidget(words, 1);
    // Past 820 the rest of a wide row stays empty after the words (the line stands at the leading edge).
    row->addStretch(0);
    setAccessibleName(text);
}

void StatusNote::arrive(const LowPower* power) {
    // A status line grows out of 0.96 about its centre as it fades in; a hand-over has no motion of its
    // own and comes as every new row of the list does, up from 12 below.
    const QLTransition::Far far = form_ == Form::plain ? QLTransition::Far{0.96, Qt::AlignCenter, {}, std::nullopt}
                                                       : QLTransition::Far{1, Qt::AlignCenter, {0, 12}, std::nullopt};
    QLTransition::arrive(this, far, QLMotion::spring(0.38, 0.84), power);
}

#include "moc_StatusNote.cpp"
