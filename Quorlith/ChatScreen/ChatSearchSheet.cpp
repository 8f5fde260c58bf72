#include "Quorlith/ChatScreen/ChatSearchSheet.h"

#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLSearchField.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Chat/MarkdownMemo.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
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
    const QString plain = MarkdownText::plainText(message.body);
    const qsizetype at = query.isEmpty() ? -1 : plain.indexOf(query, 0, Qt::CaseInsensitive);
    if (at < 0) return plain.toHtmlEscaped();
    return plain.left(at).toHtmlEscaped() + QStringLiteral("<b>") + plain.mid(at, query.size()).toHtmlEscaped()
        + QStringLiteral("</b>") + plain.mid(at + query.size()).toHtmlEscaped();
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
    auto* top = new QHBoxLayout;
    // The kit's search field (the glass, the field, its clear button) with Close on its line.
    auto* search = new QLSearchField(QStringLiteral("Search your chats"), this);
    field_ = search->field();
    field_->setObjectName(QStringLiteral("search.field"));
    top->addWidget(search, 1);
    // Return in the field or on a result is not a press of "Close" (only Escape closes the sheet).
    auto* close = new QLIconButton("xmark", QStringLiteral("Close"), QLIconSize::regular, false, QLButtonPhase::idle(), std::nullopt,
                                   [this] { reject(); }, this);
    close->setObjectName(QStringLiteral("search.close"));
    close->setToolTip(QStringLiteral("Close"));
    top->addWidget(close);
    layout->addLayout(top);

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("search.list"));
    list_->setWordWrap(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setAccessibleName(QStringLiteral("Results"));
    layout->addWidget(list_, 1);
    empty_ = new QLabel(this);
    empty_->setObjectName(QStringLiteral("search.empty"));
    empty_->setTextFormat(Qt::PlainText);
    empty_->setForegroundRole(QPalette::PlaceholderText);
    empty_->setWordWrap(true);
    layout->addWidget(empty_);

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
                if (bubble.isNull()) bubble = QIcon(Glyphs::pixmap("bubble.left", 14, palette().color(QPalette::Text), devicePixelRatioF()));
                item->setIcon(bubble);
            }
        }
        item->setData(kindRole, want.kind);
        item->setData(indexRole, want.index);
        if (want.kind != QLatin1String("message")) {
            if (item->text() != want.text) item->setText(want.text);
            continue;
        }
        const AskThreadMessage& message = shownMessages_[want.index];
        // The row is drawn by its label: a screen reader is given the same words.
        const QString spoken = speaker(message, mainName) + QStringLiteral(", ") + MarkdownText::plainText(message.body);
        if (item->data(Qt::AccessibleTextRole).toString() != spoken) item->setData(Qt::AccessibleTextRole, spoken);
        const QString html = QStringLiteral("<span style='font-size:small;font-weight:600;color:gray'>%1</span><br>%2")
                                 .arg(speaker(message, mainName).toHtmlEscaped(), snippetHtml(message, query));
        auto* label = qobject_cast<QLabel*>(list_->itemWidget(item));
        if (!label) {
            label = new QLabel;
            label->setObjectName(QStringLiteral("search.message"));
            label->setTextFormat(Qt::RichText);
            label->setWordWrap(true);
            label->setContentsMargins(4, 4, 4, 4);
            label->setMaximumHeight(label->fontMetrics().lineSpacing() * 4 + 12);
            item->setSizeHint(QSize(0, label->fontMetrics().lineSpacing() * 4 + 12));
            list_->setItemWidget(item, label);
        }
        if (label->text() != html) label->setText(html);
    }
    const bool showEmpty = shownMessages_.isEmpty() && query.size() >= 2;
    empty_->setText(showEmpty ? emptyLine(query) : QString());
    empty_->setVisible(showEmpty);
}

#include "moc_ChatSearchSheet.cpp"
