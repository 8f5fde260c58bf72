#include "Quorlith/Bots/rows/BotHistoryPage.h"

#include "Quorlith/Bots/rows/BotRowPageFrame.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Rows.h"
#include "Quorlith/Design/Spinner.h"
#include "Quorlith/Design/Text.h"
#include "Quorlith/Design/TextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Wire/Json.h"
#include "Quorlith/Wire/ServerText.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {
std::optional<QString> optionalText(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    return Json::toString(value);
}
}  // namespace

BotHistoryPage::Document BotHistoryPage::Document::fromJson(const QJsonValue& json) {
    const QJsonObject object = Json::toObject(json);
    Document document;
    const QJsonValue versions = object.value(QStringLiteral("versions"));
    if (versions.isUndefined() || versions.isNull()) return document;
    QList<Version> list;
    for (const QJsonValue& element : Json::toArray(versions)) {
        const QJsonObject entry = Json::toObject(element);
        Version version;
        const QJsonValue number = entry.value(QStringLiteral("version"));
        if (!number.isUndefined() && !number.isNull()) version.version = Json::toInteger(number);
        version.changedBy = optionalText(entry, "changedBy");
        version.changedAt = optionalText(entry, "changedAt");
        list.append(version);
    }
    document.versions = list;
    return document;
}

BotHistoryPage::BotHistoryPage(API api, QString botID, QWidget* parent)
    : QWidget(parent), api_(std::move(api)), botID_(std::move(botID)) {
    setWindowTitle(QStringLiteral("Changes"));
    states_ = new QStackedLayout(this);

    auto* loadingFrame = new BotRowPageFrame(QStringLiteral("Changes"), std::nullopt, std::nullopt);
    auto* spinnerLine = new QHBoxLayout;
    spinnerLine->setContentsMargins(0, 24, 0, 0);
    spinnerLine->addStretch(1);
    auto* spinner = new QLSpinner;
    spinner->setObjectName(QStringLiteral("bothistory.spinner"));
    spinnerLine->addWidget(spinner);
    spinnerLine->addStretch(1);
    loadingFrame->content()->addLayout(spinnerLine);
    loading_ = loadingFrame;

    auto* failureFrame = new BotRowPageFrame(QStringLiteral("Changes"), std::nullopt, std::nullopt);
    auto* sorry = new QLText(QStringLiteral("I could not load my changes."), QLFont::body(), QLText::Tone::secondary, 0);
    sorry->setContentsMargins(0, 12, 0, 12);
    failureFrame->content()->addWidget(sorry);
    QLTextButtonStyle style;
    style.font = QLFont::subheadline(QFont::DemiBold);
    auto* retry = new QLTextButton(QStringLiteral("Try again"), style);
    retry->setObjectName(QStringLiteral("bothistory.retry"));
    connect(retry, &QAbstractButton::clicked, this, &BotHistoryPage::load);
    auto* retryLine = new QHBoxLayout;
    retryLine->addWidget(retry);
    retryLine->addStretch(1);
    failureFrame->content()->addLayout(retryLine);
    failure_ = failureFrame;

    // The versions list: the frame's column without its help and footer, rows at least 48 high.
    auto* listFrame = new BotRowPageFrame(QStringLiteral("Changes"), std::nullopt, std::nullopt);
    listFrame->setObjectName(QStringLiteral("bothistory.list"));
    listRows_ = listFrame->content();
    list_ = listFrame;

    states_->addWidget(loading_);
    states_->addWidget(failure_);
    states_->addWidget(list_);
    states_->setCurrentWidget(loading_);
}

void BotHistoryPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    load();
}

void BotHistoryPage::load() {
    failed_ = false;
    if (!versions_) states_->setCurrentWidget(loading_);
    [](QPointer<BotHistoryPage> self, API api, QString path, int generation) -> QCoro::Task<> {
        std::optional<QList<Version>> versions;
        bool ok = false;
        try {
            const Document document = co_await api.get<Document>(path, 20);
            versions = document.versions.value_or(QList<Version>());
            ok = true;
        } catch (...) {
        }
        // Gone, or a newer load began: this answer is not shown.
        if (!self || generation != self->generation_) co_return;
        self->showAnswer(std::move(versions), !ok);
    }(this, api_, QStringLiteral("/api/world/docs/bots/") + API::encodePathSegment(botID_), ++generation_);
}

void BotHistoryPage::showAnswer(std::optional<QList<Version>> versions, bool failed) {
    failed_ = failed;
    if (versions) {
        versions_ = std::move(versions);
        fillVersions();
    }
    // Versions once loaded win over a later failure.
    states_->setCurrentWidget(versions_ ? list_ : (failed_ ? failure_ : loading_));
}

void BotHistoryPage::fillVersions() {
    while (QLayoutItem* item = listRows_->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    if (versions_->isEmpty()) {
        auto* none = new QLText(QStringLiteral("No changes yet."), QLFont::body(), QLText::Tone::secondary, 0);
        none->setObjectName(QStringLiteral("bothistory.none"));
        none->setContentsMargins(0, 12, 0, 12);
        listRows_->addWidget(none);
        return;
    }
    for (qsizetype index = 0; index < versions_->size(); ++index) {
        const Version& version = versions_->at(index);
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("bothistory.row.") + QString::number(index));
        row->setMinimumHeight(48);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* name = new QLText(QStringLiteral("Version ") + QString::number(version.version.value_or(0)), QLFont::body(),
                                QLText::Tone::primary, 1);
        name->setObjectName(QStringLiteral("bothistory.version"));
        line->addWidget(name, 1, Qt::AlignVCenter);
        const QString when = relativeDateText(version.changedAt);
        if (!when.isEmpty())
            line->addWidget(new QLText(when, QLFont::body(), QLText::Tone::secondary, 1), 0, Qt::AlignVCenter);
        listRows_->addWidget(row);
        if (index + 1 < versions_->size()) listRows_->addWidget(new QLRowDivider(0));
    }
}

void BotHistoryPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Color::paper());
}
