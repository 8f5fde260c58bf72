/*
 * Shows one notice read-only, all of it built in the constructor from the event. Two static
 * helpers prepare the data: bodyLines() picks the labelled lines out of the detail, and
 * sourceLink() decides whether there is an address to open. The texts pass through
 * tidyServerText() and sit in one focusable block, whose accessible name joins the same words as
 * shown. The view neither closes itself nor opens anything: it emits closeRequested and calls the
 * given openLink.
 */
#include "Quorlith/Bots/NoticeDetailView.h"

#include "Quorlith/Bots/AgentFigures.h"
#include "Quorlith/Bots/BarButton.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Wire/ServerText.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The notice's words as one stop of the keyboard: what a person reading with Tab or a screen reader
// lands on, with a faint rounded fill while it has the focus.
class NoticeBody final : public QWidget {
public:
    // Tab reaches the block, a mouse click does not, so the fill does not appear for someone who
    // merely clicks on the text.
    explicit NoticeBody(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::TabFocus); }

protected:
    // The fill lies behind the words, because child widgets are painted after their parent.
    void paintEvent(QPaintEvent*) override {
        if (!hasFocus()) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Color::withOpacity(Color::ink(), 0.06));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    // The fill depends on hasFocus(), so both focus changes ask for a repaint.
    void focusInEvent(QFocusEvent* event) override {
        update();
        QWidget::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override {
        update();
        QWidget::focusOutEvent(event);
    }
};

}  // namespace

// Keeps the order and any duplicates. No detail at all and a detail without body entries both give
// an empty list.
QStringList NoticeDetailView::bodyLines(const std::optional<QStringList>& detail) {
    QStringList lines;
    if (!detail) return lines;
    for (const QString& entry : *detail) {
        // Lower case serves the comparison alone; the line keeps its own capitals. "Body:  Paid
        // twice" passes and gives "Paid twice", since mid(5) drops the five characters of the
        // label. An entry with a space before the label is skipped.
        if (!entry.toLower().startsWith(QStringLiteral("body:"))) continue;
        const QString line = trimSpacesAndTabs(entry.mid(5));
        if (!line.isEmpty()) lines.append(line);
    }
    return lines;
}

std::optional<QUrl> NoticeDetailView::sourceLink(const std::optional<QString>& evidenceUrl) {
    if (!evidenceUrl) return std::nullopt;
    // Strict mode rejects a malformed address instead of repairing it, so what is opened is what
    // the notice said.
    const QUrl url(*evidenceUrl, QUrl::StrictMode);
    // QUrl lower-cases a scheme, so the text itself must start with it in lower case.
    if (!url.isValid() || url.scheme() != QStringLiteral("https") || !evidenceUrl->startsWith(QStringLiteral("https:")) ||
        url.host().isEmpty())
        return std::nullopt;
    return url;
}

// The event is moved into event_ before the body runs, so the code below must read event_ and not
// the parameter.
NoticeDetailView::NoticeDetailView(AgentEvent event, QString mainBotName, std::function<void(QUrl)> openLink, QWidget* parent)
    : QWidget(parent), event_(std::move(event)) {
    setObjectName(QStringLiteral("notice.detail"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 8, 12, 16);
    outer->setSpacing(12);

    auto* bar = new QHBoxLayout;
    auto* back = barButton("chevron.left", QStringLiteral("Back"), QStringLiteral("notice.back"), this, QStringLiteral("Back (Esc)"));
    connect(back, &QToolButton::clicked, this, &NoticeDetailView::closeRequested);
    bar->addWidget(back);
    bar->addWidget(new QLText(navigationTitle, QLFont::headline(), QLText::Tone::primary, 1, this), 1);
    outer->addLayout(bar);

    // The first section: the summary with its mark, the body lines and the time.
    auto* body = new NoticeBody(this);
    body->setObjectName(QStringLiteral("notice.body"));
    auto* section = new QVBoxLayout(body);
    section->setContentsMargins(8, 4, 8, 4);
    section->setSpacing(6);
    auto* label = new QHBoxLayout;
    label->setSpacing(10);
    // The match is exact: any other outcome, or none, gets the blue bell.
    const bool failed = event_.outcome == QStringLiteral("failed");
    auto* mark = new QLGlyph(failed ? SymbolName("exclamationmark.circle.fill") : SymbolName("bell.fill"), 17, false, body);
    mark->setObjectName(QStringLiteral("notice.mark"));
    // Red and blue as the appearance in force has them, also after a switch.
    const auto tint = [mark, failed] { mark->setColor(AgentFigures::color(failed ? AgentFigures::Tint::red : AgentFigures::Tint::blue)); };
    tint();
    // The lambda runs again after this constructor has returned, which is why it captures the mark
    // and the flag by value.
    new AppearanceWatch(mark, tint);
    label->addWidget(mark, 0, Qt::AlignTop);
    auto* summary = new QLText(tidyServerText(event_.summary, mainBotName), QLFont::body(QFont::DemiBold), QLText::Tone::primary, 0, body);
    summary->setObjectName(QStringLiteral("notice.summary"));
    label->addWidget(summary, 1);
    section->addLayout(label);
    // Takes the text back from the label, so a screen reader hears the tidied words and not the
    // raw ones. "Backup done" with the line "3 files" is read as "Backup done. 3 files".
    QStringList spoken{summary->text()};
    for (const QString& line : bodyLines(event_.detail)) {
        auto* text = new QLText(tidyServerText(line, mainBotName), QLFont::subheadline(), QLText::Tone::secondary, 0, body);
        spoken << text->text();
        text->setObjectName(QStringLiteral("notice.line"));
        section->addWidget(text);
    }
    auto* time = new QLText(relativeDateText(event_.at), QLFont::caption(), QLText::Tone::tertiary, 1, body);
    time->setObjectName(QStringLiteral("notice.time"));
    section->addWidget(time);
    // An empty time is left out, or the spoken text would end in a stray separator.
    if (!time->text().isEmpty()) spoken << time->text();
    body->setAccessibleName(spoken.join(QStringLiteral(". ")));
    outer->addWidget(body);

    // Without an acceptable link no button is made, and sourceButton() stays null.
    if (const auto link = sourceLink(event_.evidenceUrl)) {
        auto* button = new QLButton(QStringLiteral("Open the source"), QLButtonStyle{QLButtonKind::tertiary, QLButtonSize::regular, false}, this);
        button->setSymbol(SymbolName("arrow.up.right.square"));
        button->setObjectName(QStringLiteral("notice.source"));
        // The address is copied into the handler, because the local link ends with this block. An
        // empty openLink makes the click do nothing.
        connect(button, &QAbstractButton::clicked, this, [openLink = std::move(openLink), url = *link] {
            if (openLink) openLink(url);
        });
        source_ = button;
        outer->addWidget(button, 0, Qt::AlignLeft);
    }
    // Takes up the spare height, so the notice stays at the top.
    outer->addStretch(1);
}
