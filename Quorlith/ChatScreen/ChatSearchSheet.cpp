#include "Quorlith/ChatScreen/ChatSearchSheet.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/FormSheetBar.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLSearchField.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Chat/MarkdownMemo.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <QTextCharFormat>
#include <QTextLayout>

#include <algorithm>
#include <functional>
#include <QVBoxLayout>

namespace {

constexpr int chatsWhenEmpty = 20;
constexpr int chatsWhenTyped = 8;
constexpr int messageLimit = 60;

QString trimSpacesTabs(const QString& s) {
    qsizetype a = 0, b = s.size();
    while (a < b && (s[a] == u' ' || s[a] == u'\t')) ++a;
    while (b > a && (s[b - 1] == u' ' || s[b - 1] == u'\t')) --b;
    return s.mid(a, b - a);
}

bool containsWords(const QString& haystack, const QString& words) { return haystack.contains(words, Qt::CaseInsensitive); }

// Titles the service gives the main bot's own turns.
bool meansMainBot(const QString& title) {
    return title.isEmpty() || title == QLatin1String("Chat") || title == QLatin1String("Ask Zev");
}

enum Role { kindRole = Qt::UserRole + 1, indexRole, keyRole };

// The rows' measures: text 12 in from the row's edges, a chat's row at least 44 high, a section's
// title above its rows, 3 between a message's speaker and its words, which take at most 3 lines.
constexpr int rowInset = 12;
constexpr int rowPadding = 8;
constexpr int chatRowHeight = 44;
constexpr int headerHeight = 30;
constexpr int speakerGap = 3;
constexpr int snippetLines = 3;
constexpr int iconSize = 16;

// The results drawn as the kit's rows on the sheet's own page: section titles in the footnote style,
// a chat's row with its symbol and its title, the row under the pointer or the keyboard on a soft
// rounded fill. A message's row is drawn by its label; this draws only the fill under it.
class ResultRows final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QString kind = index.data(kindRole).toString();
        if (kind == QLatin1String("empty")) {
            painter->restore();
            return;  // its label draws it
        }
        if (kind == QLatin1String("header")) {
            painter->setFont(QLFont::footnote(QFont::DemiBold));
            painter->setPen(Color::secondary());
            painter->drawText(option.rect.adjusted(rowInset, 0, -rowInset, -4), Qt::AlignLeft | Qt::AlignBottom,
                              index.data(Qt::DisplayRole).toString());
            painter->restore();
            return;
        }
        const bool selected = option.state & QStyle::State_Selected;
        if (selected || (option.state & QStyle::State_MouseOver)) {
            QPainterPath fill;
            fill.addRoundedRect(QRectF(option.rect).adjusted(2, 1, -2, -1), 8, 8);
            painter->fillPath(fill, Color::withOpacity(Color::ink(), selected ? 0.08 : 0.04));
        }
        if (kind == QLatin1String("chat")) {
            const QRect box = option.rect.adjusted(rowInset, 0, -rowInset, 0);
            const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
            if (!icon.isNull())
                icon.paint(painter, QRect(box.left(), box.center().y() - iconSize / 2 + 1, iconSize, iconSize));
            const QFont font = QLFont::body();
            const QRect text = box.adjusted(iconSize + rowInset, 0, 0, 0);
            painter->setFont(font);
            painter->setPen(Color::primary());
            painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                              QFontMetrics(font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, text.width()));
        }
        painter->restore();
    }

    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QString kind = index.data(kindRole).toString();
        if (kind == QLatin1String("header")) return {option.rect.width(), headerHeight};
        if (kind == QLatin1String("chat")) return {option.rect.width(), chatRowHeight};
        return QStyledItemDelegate::sizeHint(option, index);
    }
};

// The first occurrence of the query as typed, found case-insensitively in the plain text.
struct Snippet {
    QString plain;
    qsizetype boldAt = -1;
    qsizetype boldLength = 0;
};

Snippet snippetOf(const AskThreadMessage& message, const QString& query) {
    Snippet snippet{MarkdownText::plainText(message.body), -1, 0};
    if (!query.isEmpty()) snippet.boldAt = snippet.plain.indexOf(query, 0, Qt::CaseInsensitive);
    if (snippet.boldAt >= 0) snippet.boldLength = query.size();
    return snippet;
}

// One shown line of a snippet, with the part of the match that falls on it.
struct SnippetLine {
    QString text;
    qsizetype boldAt = -1;
    qsizetype boldLength = 0;
};

QList<QTextLayout::FormatRange> boldRange(qsizetype at, qsizetype length) {
    if (at < 0 || length <= 0) return {};
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    return {QTextLayout::FormatRange{int(at), int(length), bold}};
}

qreal naturalWidth(const QString& text, qsizetype boldAt, qsizetype boldLength) {
    QTextLayout layout(text, QLFont::subheadline());
    layout.setFormats(boldRange(boldAt, boldLength));
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) line.setLineWidth(1e6);
    layout.endLayout();
    return line.isValid() ? line.naturalTextWidth() : 0;
}

// The part of [at, at + length) that falls in [from, from + size), moved to start at `from`.
SnippetLine lineOf(const Snippet& snippet, qsizetype from, qsizetype size) {
    SnippetLine line{snippet.plain.mid(from, size), -1, 0};
    const qsizetype start = std::max(snippet.boldAt, from);
    const qsizetype end = std::min(snippet.boldAt + snippet.boldLength, from + size);
    if (snippet.boldAt >= 0 && start < end) {
        line.boldAt = start - from;
        line.boldLength = end - start;
    }
    return line;
}

// Wrapped at word boundaries (inside a word where it alone is wider), at most three lines; when the
// words go on past the third, it ends with as much of the rest as fits before "…".
QList<SnippetLine> snippetLinesAt(const Snippet& snippet, qreal width) {
    QList<SnippetLine> lines;
    if (snippet.plain.isEmpty()) return lines;
    width = std::max<qreal>(width, 1);
    QTextLayout layout(snippet.plain, QLFont::subheadline());
    layout.setFormats(boldRange(snippet.boldAt, snippet.boldLength));
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QList<std::pair<qsizetype, qsizetype>> spans;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        spans.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    for (qsizetype i = 0; i < std::min<qsizetype>(spans.size(), snippetLines); ++i) {
        const bool cut = i == snippetLines - 1 && spans.size() > snippetLines;
        if (!cut) {
            lines.append(lineOf(snippet, spans[i].first, spans[i].second));
            continue;
        }
        // The longest start of the rest that fits with the ellipsis after it.
        const qsizetype from = spans[i].first;
        const qsizetype rest = snippet.plain.size() - from;
        const QString ellipsis = QStringLiteral("\u2026");
        const auto fits = [&](qsizetype size) {
            SnippetLine line = lineOf(snippet, from, size);
            while (line.text.endsWith(u' ')) line.text.chop(1);
            return naturalWidth(line.text + ellipsis, line.boldAt, line.boldLength) <= width;
        };
        qsizetype low = 0, high = rest;
        while (low < high) {
            const qsizetype middle = (low + high + 1) / 2;
            if (fits(middle)) low = middle;
            else high = middle - 1;
        }
        SnippetLine line = lineOf(snippet, from, low);
        while (line.text.endsWith(u' ')) line.text.chop(1);
        if (line.boldAt >= 0 && line.boldAt + line.boldLength > line.text.size()) {
            line.boldLength = line.text.size() - line.boldAt;
            if (line.boldLength <= 0) line.boldAt = -1;
        }
        line.text += ellipsis;
        lines.append(line);
    }
    return lines;
}

QString lineHtml(const SnippetLine& line) {
    if (line.boldAt < 0) return line.text.toHtmlEscaped();
    return line.text.left(line.boldAt).toHtmlEscaped() + QStringLiteral("<b>") + line.text.mid(line.boldAt, line.boldLength).toHtmlEscaped()
        + QStringLiteral("</b>") + line.text.mid(line.boldAt + line.boldLength).toHtmlEscaped();
}

// The height a message's row takes: its speaker, the gap and its words' lines (at most three).
int messageRowHeight(int lines) {
    return QFontMetrics(QLFont::caption(QFont::DemiBold)).height() + speakerGap +
           QFontMetrics(QLFont::subheadline()).lineSpacing() * std::max(lines, 1) + 2 * rowPadding;
}

// A colour as rich text takes it: opaque, laid over the page.
QString richColour(const QColor& colour) { return Color::laidOver(colour, Color::paper()).name(); }

// A message's row: the speaker over the snippet's lines, laid out again at each new width, so the
// third line ends in "…" where the words go on; it tells its row how many lines it shows.
class SnippetLabel final : public QLabel {
public:
    using QLabel::QLabel;

    std::function<void(int lines)> onLines;

    // `head` is the speaker's part of the rich text, `style` the snippet's; `width` stands in for the
    // label's own until it has one.
    void setParts(const QString& head, const QString& style, const Snippet& snippet, int width) {
        head_ = head;
        style_ = style;
        snippet_ = snippet;
        widthBeforeShown_ = width;
        relayout();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        relayout();
    }

private:
    void relayout() {
        const int width = contentsRect().width() > 0 ? contentsRect().width() : widthBeforeShown_;
        const QList<SnippetLine> lines = snippetLinesAt(snippet_, width);
        QStringList shown;
        for (const SnippetLine& line : lines) shown << lineHtml(line);
        const QString html = head_ + QStringLiteral("<div style='%1'>").arg(style_) + shown.join(QStringLiteral("<br>")) + QStringLiteral("</div>");
        if (text() != html) setText(html);
        const int count = std::max<int>(int(lines.size()), 1);
        if (count != lines_) {
            lines_ = count;
            if (onLines) onLines(count);
        }
    }

    QString head_;
    QString style_;
    Snippet snippet_;
    int widthBeforeShown_ = 0;
    int lines_ = 0;
};

}

QList<AskStore::Conversation> ChatSearchSheet::chatResults(const QList<AskStore::Conversation>& all, const QString& query) {
    const QString words = trimSpacesTabs(query);
    if (words.isEmpty()) return all;
    QList<AskStore::Conversation> out;
    for (const auto& c : all)
        if (containsWords(c.title, words)) out.append(c);
    return out;
}

QList<AskThreadMessage> ChatSearchSheet::messageResults(const QList<AskThreadMessage>& messages, const QString& query) {
    const QString words = trimSpacesTabs(query);
    QList<AskThreadMessage> out;
    if (words.size() < 2) return out;
    for (qsizetype i = messages.size() - 1; i >= 0 && out.size() < messageLimit; --i) {
        const AskThreadMessage& m = messages[i];
        if (containsWords(m.body, words) || containsWords(m.title, words)) out.append(m);
    }
    return out;
}

QString ChatSearchSheet::speaker(const AskThreadMessage& message, const QString& mainBotName) {
    if (message.role == QLatin1String("user")) return QStringLiteral("You");
    return meansMainBot(message.title) ? mainBotName : message.title;
}

QString ChatSearchSheet::snippetHtml(const AskThreadMessage& message, const QString& query) {
    const Snippet snippet = snippetOf(message, query);
    return lineHtml({snippet.plain, snippet.boldAt, snippet.boldLength});
}

QStringList ChatSearchSheet::snippetLines(const AskThreadMessage& message, const QString& query, qreal width) {
    QStringList lines;
    for (const SnippetLine& line : snippetLinesAt(snippetOf(message, query), width)) lines << line.text;
    return lines;
}

QString ChatSearchSheet::emptyLine(const QString& query) {
    return QStringLiteral("Nothing in your chats says \"") + query + QStringLiteral("\".");
}

ChatSearchSheet::ChatSearchSheet(const AskStore& store, const AppModel& model, OpenMessage openMessage,
                                 OpenConversation openConversation, QWidget* parent)
    : QDialog(parent), store_(store), model_(model), openMessage_(std::move(openMessage)),
      openConversation_(std::move(openConversation)) {
    setObjectName(QStringLiteral("sheet.search"));
    setWindowTitle(QStringLiteral("Search"));
    setWindowModality(Qt::WindowModal);
    resize(560, 640);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 16);
    layout->setSpacing(10);
    // The sheet's title line: Close at the leading edge, "Search" in the middle; the kit's search field
    // (the glass, the field, its clear button) under it.
    FormSheetBar bar = makeCloseSheetBar(*this);
    bar.cancel->setObjectName(QStringLiteral("search.close"));
    bar.bar->layout()->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar.bar);
    auto* search = new QLSearchField(QStringLiteral("Search your chats"), this);
    field_ = search->field();
    field_->setObjectName(QStringLiteral("search.field"));
    layout->addWidget(search);

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("search.list"));
    list_->setWordWrap(true);
    list_->setFrameShape(QFrame::NoFrame);
    // The rows lie on the sheet's page, not on a white well, drawn as the kit's rows.
    list_->setItemDelegate(new ResultRows(list_));
    list_->viewport()->setAutoFillBackground(false);
    list_->setAutoFillBackground(false);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setMouseTracking(true);
    list_->setAccessibleName(QStringLiteral("Results"));
    layout->addWidget(list_, 1);
    connect(field_, &QLineEdit::textChanged, this, &ChatSearchSheet::refresh);
    field_->installEventFilter(this);
    connect(&store_, &AskStore::changed, this, &ChatSearchSheet::refresh);
    connect(list_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        const int index = item->data(indexRole).toInt();
        if (item->data(kindRole).toString() == QLatin1String("chat")) {
            if (openConversation_ && index < shownChats_.size()) openConversation_(shownChats_[index]);
        } else if (item->data(kindRole).toString() == QLatin1String("message")) {
            if (openMessage_ && index < shownMessages_.size()) openMessage_(shownMessages_[index]);
        }
    });
    connect(list_, &QListWidget::itemClicked, list_, &QListWidget::itemActivated);
    refresh();
}

bool ChatSearchSheet::eventFilter(QObject* watched, QEvent* event) {
    // The down arrow goes from the field to the first result.
    if (watched == field_ && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down) {
        for (int row = 0; row < list_->count(); ++row) {
            if (!(list_->item(row)->flags() & Qt::ItemIsEnabled)) continue;
            list_->setCurrentRow(row);
            list_->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ChatSearchSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    field_->setFocus();
}

void ChatSearchSheet::refresh() {
    const QString query = field_->text();
    const QList<AskStore::Conversation> chats = chatResults(store_.conversations(), query);
    shownChats_ = chats.mid(0, query.isEmpty() ? chatsWhenEmpty : chatsWhenTyped);
    shownMessages_ = messageResults(store_.messages(), query);

    // The rows the results make, by key: a header, a chat by id, a message by id.
    struct Want {
        QString key;
        QString kind;  // "header", "chat", "message"
        int index = 0;
        QString text;
    };
    QList<Want> wants;
    if (!shownChats_.isEmpty()) {
        wants.append({QStringLiteral("header:chats"), QStringLiteral("header"), 0, QStringLiteral("Chats")});
        for (int i = 0; i < shownChats_.size(); ++i)
            wants.append({QStringLiteral("chat:") + shownChats_[i].id, QStringLiteral("chat"), i, shownChats_[i].title});
    }
    if (!shownMessages_.isEmpty()) {
        wants.append({QStringLiteral("header:messages"), QStringLiteral("header"), 0, QStringLiteral("Messages")});
        for (int i = 0; i < shownMessages_.size(); ++i)
            wants.append({QStringLiteral("message:") + shownMessages_[i].id, QStringLiteral("message"), i, QString()});
    }
    // Found no message: the line that says so closes the list, after any chats that matched.
    if (shownMessages_.isEmpty() && query.size() >= 2)
        wants.append({QStringLiteral("empty"), QStringLiteral("empty"), 0, emptyLine(query)});

    // Kept rows keep their place in the list, so the current result and the scroll stay while the
    // chat changes under the sheet (every few tenths of a second while a reply works); rows no longer
    // found go, new ones are put in their place.
    QSet<QString> wanted;
    for (const Want& want : std::as_const(wants)) wanted.insert(want.key);
    for (int row = list_->count() - 1; row >= 0; --row)
        if (!wanted.contains(list_->item(row)->data(keyRole).toString())) delete list_->takeItem(row);
    const QString mainName = model_.mainDisplayName();
    QIcon bubble;
    for (int i = 0; i < wants.size(); ++i) {
        const Want& want = wants.at(i);
        QListWidgetItem* item = list_->item(i);
        if (!item || item->data(keyRole).toString() != want.key) {
            for (int row = i + 1; row < list_->count(); ++row)
                if (list_->item(row)->data(keyRole).toString() == want.key) {
                    delete list_->takeItem(row);  // moved: it comes again at its new place
                    break;
                }
            item = new QListWidgetItem;
            item->setData(keyRole, want.key);
            list_->insertItem(i, item);
            if (want.kind == QLatin1String("header")) {
                item->setFlags(Qt::NoItemFlags);
                item->setFont(QLFont::footnote(QFont::DemiBold));
            } else if (want.kind == QLatin1String("chat")) {
                if (bubble.isNull()) bubble = QIcon(Glyphs::pixmap("bubble.left", iconSize, Color::primary(), devicePixelRatioF()));
                item->setIcon(bubble);
            }
            // The kind is known before the row is first measured.
            item->setData(kindRole, want.kind);
        }
        item->setData(kindRole, want.kind);
        item->setData(indexRole, want.index);
        if (want.kind == QLatin1String("empty")) {
            auto* line = qobject_cast<QLabel*>(list_->itemWidget(item));
            if (!line) {
                item->setFlags(Qt::NoItemFlags);
                line = new QLabel;
                line->setObjectName(QStringLiteral("search.empty"));
                line->setTextFormat(Qt::PlainText);
                line->setFont(QLFont::body());
                line->setAutoFillBackground(false);
                line->setContentsMargins(rowInset, rowPadding, rowInset, rowPadding);
                list_->setItemWidget(item, line);
            }
            // The list's rows take the sheet's ink; the line is in the secondary colour of the look shown.
            const QString look = QStringLiteral("QLabel { color: %1; }").arg(richColour(Color::secondary()));
            if (line->styleSheet() != look) line->setStyleSheet(look);
            if (line->text() != want.text) {
                line->setText(want.text);
                item->setData(Qt::AccessibleTextRole, want.text);
            }
            item->setSizeHint(QSize(0, QFontMetrics(QLFont::body()).height() + 2 * rowPadding));
            continue;
        }
        if (want.kind != QLatin1String("message")) {
            if (item->text() != want.text) item->setText(want.text);
            continue;
        }
        const AskThreadMessage& message = shownMessages_[want.index];
        // The row is drawn by its label: a screen reader is given the same words.
        const QString spoken = speaker(message, mainName) + QStringLiteral(", ") + MarkdownText::plainText(message.body);
        if (item->data(Qt::AccessibleTextRole).toString() != spoken) item->setData(Qt::AccessibleTextRole, spoken);
        // The speaker in the caption style, semibold and secondary; under it the words in the
        // subheadline style, primary, at most three lines.
        const QFont speakerFont = QLFont::caption(QFont::DemiBold);
        const QFont snippetFont = QLFont::subheadline();
        const QString head = QStringLiteral("<div style='font-size:%1px;font-weight:600;color:%2;margin-bottom:%3px'>%4</div>")
                                 .arg(QString::number(QFontInfo(speakerFont).pixelSize()), richColour(Color::secondary()),
                                      QString::number(speakerGap), speaker(message, mainName).toHtmlEscaped());
        const QString style = QStringLiteral("font-size:%1px;color:%2").arg(QString::number(QFontInfo(snippetFont).pixelSize()),
                                                                            richColour(Color::primary()));
        auto* label = dynamic_cast<SnippetLabel*>(list_->itemWidget(item));
        if (!label) {
            label = new SnippetLabel;
            label->setObjectName(QStringLiteral("search.message"));
            label->setTextFormat(Qt::RichText);
            // The lines are broken here, at the label's width, so the last can end in "…".
            label->setWordWrap(false);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            label->setFont(snippetFont);
            label->setAutoFillBackground(false);
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            label->setContentsMargins(rowInset, rowPadding, rowInset, rowPadding);
            label->onLines = [list = list_, key = want.key](int lines) {
                for (int row = 0; row < list->count(); ++row)
                    if (list->item(row)->data(keyRole).toString() == key) {
                        list->item(row)->setSizeHint(QSize(0, messageRowHeight(lines)));
                        return;
                    }
            };
            list_->setItemWidget(item, label);
        }
        label->setParts(head, style, snippetOf(message, query), list_->viewport()->width() - 2 * rowInset);
    }
}

#include "moc_ChatSearchSheet.cpp"
