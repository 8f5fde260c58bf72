/*
 * Shows what one answer was built on, in a dialog whose parts are all created hidden by the
 * constructor and only filled or revealed later. Each showing runs showEvent(), load() and then,
 * when the request ends, showContent() followed by stateChanged(). The request's outcome is kept
 * in record_ and failed_, with a record taking precedence over a failure. generation_ ties a reply
 * to the latest load, so when the sheet is shown again an older reply is dropped.
 */
#include "Quorlith/ChatScreen/KnewSheet.h"

#include "Quorlith/BotFace/BotLoading.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/ScrollColumn.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Wire/ServerText.h"

#include <QHash>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

KnewSheet::KnewSheet(UiKit& kit, API api, const BotLook& look, QString messageID, QString botName,
                     std::optional<QString> botID, QWidget* parent)
    : QDialog(parent), kit_(kit), api_(std::move(api)), messageID_(std::move(messageID)), botName_(std::move(botName)),
      botID_(std::move(botID)) {
    setObjectName(QStringLiteral("sheet.knew"));
    setWindowTitle(QStringLiteral("What I knew"));
    setWindowModality(Qt::WindowModal);
    resize(480, 560);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Nothing in the sheet is pressed: what it says is read in this one stop, scrolled with the arrow
    // and page keys.
    const ScrollColumn scrolled =
        makeScrollColumn(this, {.margins = {20, 20, 20, 20}, .spacing = 18, .takesFocus = true});
    scrolled.area->setAccessibleName(QStringLiteral("What I knew"));
    outer->addWidget(scrolled.area);
    column_ = scrolled.content;
    columnLayout_ = scrolled.column;
    columnLayout_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    loading_ = new BotLoading(kit_, look, QStringLiteral("knew"), 32, std::nullopt, column_);
    loading_->setObjectName(QStringLiteral("knew.loading"));
    loading_->setMinimumHeight(120);
    columnLayout_->addWidget(loading_, 0, Qt::AlignHCenter);
    // Every part is made once, hidden until the record (or the failure) shows it.
    auto add = [this](const QFont& font, QLText::Tone tone, const QString& name) {
        auto* label = new QLText(QString(), font, tone, 0, column_);
        label->setObjectName(name);
        label->hide();
        columnLayout_->addWidget(label);
        return label;
    };
    // The failure text is set once here; showContent() only switches its visibility.
    failedLine_ = add(QLFont::body(), QLText::Tone::secondary, QStringLiteral("knew.failed"));
    failedLine_->setText(failureText);
    question_ = add(QLFont::footnote(), QLText::Tone::secondary, QStringLiteral("knew.question"));
    note_ = add(QLFont::body(), QLText::Tone::secondary, QStringLiteral("knew.note"));
    sentence_ = add(QLFont::title3(), QLText::Tone::primary, QStringLiteral("knew.sentence"));
    // The order of these titles is the order of lists_, and showContent() fills the lists by
    // index. Moving a title means moving its entry in `items` there too.
    for (const QString& title : {QStringLiteral("Always read"), QStringLiteral("Matched to your question"), QStringLiteral("Left out")}) {
        auto* section = new QWidget(column_);
        section->setObjectName(QStringLiteral("knew.list"));
        section->setAccessibleName(title);
        auto* layout = new QVBoxLayout(section);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* heading = new QLText(title, QLFont::footnote(QFont::DemiBold), QLText::Tone::secondary, 1, section);
        heading->setObjectName(QStringLiteral("knew.list.title"));
        layout->addWidget(heading);
        layout->addSpacing(6);
        auto* rows = new KeyedRows(KeyedRows::Look{Qt::Vertical, 0, 0}, section);
        layout->addWidget(rows);
        section->hide();
        columnLayout_->addWidget(section);
        lists_.append({section, rows});
    }
}

// A given bot ID wins and the message ID is then ignored: message "m1" with bot "b1" asks for
// "?bot=b1&last=1", while "m1" alone asks for "?message=m1".
QString KnewSheet::path(const QString& messageID, const std::optional<QString>& botID) {
    if (botID) return QStringLiteral("/api/world/context/manifest?bot=") + API::encodeQueryValue(*botID) + QStringLiteral("&last=1");
    return QStringLiteral("/api/world/context/manifest?message=") + API::encodeQueryValue(messageID);
}

void KnewSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    load();
}

void KnewSheet::load() {
    // The lambda captures nothing and takes everything as parameters: those are copied into the
    // coroutine's frame, while captures would die with the temporary lambda at the first
    // suspension. `self` is a QPointer because the sheet may be deleted during the wait.
    [](QPointer<KnewSheet> self, int generation, API api, QString path) -> QCoro::Task<> {
        std::optional<KnewRecord> record;
        try {
            record = co_await api.get<KnewRecord>(path, 20);
        } catch (...) {
        }
        // `self` is tested first, since reading generation_ through a deleted sheet would crash. A
        // superseded load leaves without touching the state or emitting.
        if (!self || generation != self->generation_) co_return;
        // failed_ is not cleared by a later success; it no longer matters then, because state()
        // and showContent() look at record_ first.
        if (record) self->record_ = std::move(record);
        else self->failed_ = true;
        // The parts are updated before the signal, so a listener finds the sheet already showing
        // the new state.
        self->showContent();
        Q_EMIT self->stateChanged();
    }(this, ++generation_, api_, path(messageID_, botID_));
}

void KnewSheet::showContent() {
    // A record once shown stays; a failure after it changes nothing.
    if (!record_ && !failed_) return;
    // The loading mark is not brought back when the sheet is shown again: the earlier content
    // stays until the new reply replaces it.
    loading_->hide();
    failedLine_->setVisible(!record_);
    // A missing text hides its label as well as emptying it, so parts filled from an earlier
    // record do not linger.
    const auto set = [](QLText* label, const std::optional<QString>& text) {
        label->setText(text.value_or(QString()));
        label->setVisible(text.has_value());
    };
    std::optional<QString> question;
    std::optional<QString> note;
    std::optional<QString> sentence;
    // One empty list for each section, so the loop below can index `items` even without a record
    // or a context.
    QList<QStringList> items(lists_.size());
    if (record_) {
        const KnewRecord& r = *record_;
        if (const std::optional<QString> q = r.shownQuestion()) {
            question = QStringLiteral("When you asked \u201C") + *q + QStringLiteral("\u201D");
            if (r.at) *question += QStringLiteral(", ") + relativeDateText(r.at);
        }
        // Without a context only the note appears: `sentence` stays unset and `items` stays empty,
        // which hides all three sections.
        if (!r.context) {
            note = r.note.value_or(noRecordText);
        } else {
            items = {r.pageNames(), r.matchedNames(), r.leftOutLines()};
            // The sentence counts the same lists that are shown: two pages and three matched notes
            // pass 2 and 3. Left-out lines are not counted.
            sentence = KnewRecord::summarySentence(botName_, items.at(0).size(), items.at(1).size());
        }
    }
    set(question_, question);
    set(note_, note);
    set(sentence_, sentence);
    for (qsizetype i = 0; i < lists_.size(); ++i) {
        // The same line twice is two rows: each is known by its place among the lines like it.
        QStringList keys;
        QHash<QString, int> seen;
        // The count goes in front of the text: the lines "a", "b", "a" get the keys "0\na", "0\nb"
        // and "1\na". A new entry in `seen` starts at 0, so the first of its kind is number 0.
        for (const QString& item : items.at(i)) keys << QString::number(seen[item]++) + QLatin1Char('\n') + item;
        const QStringList lines = items.at(i);
        lists_.at(i).rows->sync(
            keys,
            [&lines](qsizetype at) {
                auto* row = new QLText(lines.at(at), QLFont::body(), QLText::Tone::primary, 0);
                row->setObjectName(QStringLiteral("knew.row"));
                row->setMinimumHeight(44);
                row->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
                // Updating a kept row needs no work, because its text is part of its key: a
                // changed line has another key and so gets another row.
                return row;
            },
            [](QWidget*, qsizetype) {});
        // Hiding the section takes its heading along, so no title stands over an empty list.
        lists_.at(i).section->setVisible(!lines.isEmpty());
    }
}

#include "moc_KnewSheet.cpp"
