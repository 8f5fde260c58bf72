#include "Quorlith/ChatScreen/KnewSheet.h"

#include "Quorlith/BotFace/BotLoading.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/ScrollColumn.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Wire/ServerText.h"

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
    auto* loading = new BotLoading(kit_, look, QStringLiteral("knew"), 32, std::nullopt, column_);
    loading->setObjectName(QStringLiteral("knew.loading"));
    loading->setMinimumHeight(120);
    columnLayout_->addWidget(loading, 0, Qt::AlignHCenter);
}

QString KnewSheet::path(const QString& messageID, const std::optional<QString>& botID) {
    if (botID) return QStringLiteral("/api/world/context/manifest?bot=") + API::encodeQueryValue(*botID) + QStringLiteral("&last=1");
    return QStringLiteral("/api/world/context/manifest?message=") + API::encodeQueryValue(messageID);
}

void KnewSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    load();
}

void KnewSheet::load() {
    [](QPointer<KnewSheet> self, int generation, API api, QString path) -> QCoro::Task<> {
        std::optional<KnewRecord> record;
        try {
            record = co_await api.get<KnewRecord>(path, 20);
        } catch (...) {
        }
        if (!self || generation != self->generation_) co_return;
        if (record) self->record_ = std::move(record);
        else self->failed_ = true;
        self->showContent();
        Q_EMIT self->stateChanged();
    }(this, ++generation_, api_, path(messageID_, botID_));
}

void KnewSheet::showContent() {
    // A record once shown stays; a failure after it changes nothing.
    if (!record_ && !failed_) return;
    if (!record_ && findChild<QWidget*>(QStringLiteral("knew.failed"))) return;
    while (QLayoutItem* item = columnLayout_->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    auto add = [&](const QString& text, const QFont& font, QLText::Tone tone, const QString& name) {
        auto* label = new QLText(text, font, tone, 0, column_);
        label->setObjectName(name);
        columnLayout_->addWidget(label);
        return label;
    };
    if (!record_) {
        add(failureText, QLFont::body(), QLText::Tone::secondary, QStringLiteral("knew.failed"));
        return;
    }
    const KnewRecord& r = *record_;
    if (const std::optional<QString> q = r.shownQuestion()) {
        QString line = QStringLiteral("When you asked \u201C") + *q + QStringLiteral("\u201D");
        if (r.at) line += QStringLiteral(", ") + relativeDateText(r.at);
        add(line, QLFont::footnote(), QLText::Tone::secondary, QStringLiteral("knew.question"));
    }
    if (!r.context) {
        add(r.note.value_or(noRecordText), QLFont::body(), QLText::Tone::secondary, QStringLiteral("knew.note"));
        return;
    }
    const QStringList pages = r.pageNames();
    const QStringList matched = r.matchedNames();
    const QStringList left = r.leftOutLines();
    add(KnewRecord::summarySentence(botName_, pages.size(), matched.size()), QLFont::title2(), QLText::Tone::primary,
        QStringLiteral("knew.sentence"));
    if (!pages.isEmpty()) addList(QStringLiteral("Always read"), pages);
    if (!matched.isEmpty()) addList(QStringLiteral("Matched to your question"), matched);
    if (!left.isEmpty()) addList(QStringLiteral("Left out"), left);
}

void KnewSheet::addList(const QString& title, const QStringList& items) {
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
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0) layout->addWidget(new QLRowDivider(0, section));
        auto* row = new QLText(items[i], QLFont::body(), QLText::Tone::primary, 0, section);
        row->setObjectName(QStringLiteral("knew.row"));
        row->setMinimumHeight(44);
        layout->addWidget(row);
    }
    columnLayout_->addWidget(section);
}

#include "moc_KnewSheet.cpp"
