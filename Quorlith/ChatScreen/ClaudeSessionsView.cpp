#include "Quorlith/ChatScreen/ClaudeSessionsView.h"

#include "Quorlith/BotFace/BotLoading.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/ChatScreen/InlineRenameField.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/ScrollColumn.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/Chat/Rename.h"
#include "Quorlith/Stores/Chat/ServerChats.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr double sessionsTimeout = 20;

qsizetype sessionIndex(const QList<ClaudeSessionRow>& rows, const QString& id, const QString& machine) {
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (rows.at(i).id == id && rows.at(i).machine == machine) return i;
    return -1;
}

void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) widget->deleteLater();
        if (QLayout* inner = item->layout()) clearLayout(inner);
        delete item;
    }
}

}

ClaudeSessionsView::ClaudeSessionsView(UiKit& kit, API api, BotLook look, QString key, QWidget* parent)
    : QWidget(parent), api_(std::move(api)), kit_(kit), look_(std::move(look)), key_(std::move(key)) {
    setWindowTitle(QStringLiteral("Sessions"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Its rows are the stops; the area only scrolls.
    const ScrollColumn scrolled = makeScrollColumn(this, {.margins = {20, 12, 20, 12},
                                                          .spacing = 32,
                                                          .maximumWidth = 680,
                                                          .place = ScrollColumnLook::Place::centredInRow});
    column_ = scrolled.column;
    outer->addWidget(scrolled.area);

    // Pull to refresh, on a desktop: the Refresh key.
    auto* refresh = new QAction(QStringLiteral("Refresh"), this);
    refresh->setShortcut(QKeySequence::Refresh);
    connect(refresh, &QAction::triggered, this, [this] { load(); });
    addAction(refresh);
    rebuild();
}

void ClaudeSessionsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    load();
}

void ClaudeSessionsView::setEditing(std::optional<QString> id) {
    if (editing_ == id) return;
    editing_ = std::move(id);
    rebuild();
}

QCoro::Task<> ClaudeSessionsView::load() {
    QPointer<ClaudeSessionsView> self(this);
    API api = api_;
    std::optional<ClaudeSessionList> answer;
    try {
        answer = co_await api.get<ClaudeSessionList>(QStringLiteral("/api/world/sessions"), sessionsTimeout);
    } catch (...) {
    }
    if (!self) co_return;
    if (answer) {
        self->sessions_ = answer->sessions;
        self->machines_ = answer->machines;
        self->failed_ = false;
    } else if (!self->sessions_) {
        self->failed_ = true;  // later failures keep the list on screen and say nothing
    }
    self->rebuild();
}

QCoro::Task<> ClaudeSessionsView::rename(ClaudeSessionRow row, QString typed) {
    editing_.reset();
    if (!sessions_) {
        rebuild();
        co_return;
    }
    const qsizetype at = sessionIndex(*sessions_, row.id, row.machine);
    if (at < 0) {
        rebuild();
        co_return;
    }
    const ClaudeSessionRow kept = sessions_->at(at);
    const std::optional<QString> name = Rename::cleanTitle(typed);
    ClaudeSessionRow edited = kept;
    if (name) edited.title = *name;
    edited.userTitle = name;
    (*sessions_)[at] = edited;
    rebuild();

    // Sent even when the name did not change: the service also learns the computer.
    QPointer<ClaudeSessionsView> self(this);
    API api = api_;
    std::optional<ClaudeSessionRow> stored;
    QString failure;
    const QJsonObject body = Rename::Body{name, kept.machine}.toJson();
    const QString path = QStringLiteral("/api/world/sessions/") + API::encodePathSegment(kept.id);
    try {
        const ClaudeSessionRenamed answer = co_await api.request<ClaudeSessionRenamed>(
            QStringLiteral("PATCH"), path, body, sessionsTimeout);
        stored = answer.session;
    } catch (const Failure& error) {
        failure = error.text();
    } catch (...) {
    }
    if (!self || !self->sessions_) co_return;
    const qsizetype now = sessionIndex(*self->sessions_, kept.id, kept.machine);
    if (stored) {
        if (now >= 0) (*self->sessions_)[now] = *stored;
        self->message_.reset();
    } else {
        if (now >= 0) (*self->sessions_)[now] = kept;
        self->message_ = failure.isEmpty() ? ServerChats::notSaved : failure;
    }
    self->rebuild();
}

QWidget* ClaudeSessionsView::makeSessionRow(const ClaudeSessionRow& row, bool) {
    auto* widget = new QWidget;
    auto* line = new QHBoxLayout(widget);
    line->setContentsMargins(0, 10, 0, 10);
    line->setSpacing(12);
    line->setAlignment(Qt::AlignTop);

    auto* icon = new QLGlyph("apple.terminal", QLFont::body().pixelSize(), false, widget);
    icon->setFixedWidth(24);
    icon->setContentsMargins(0, 2, 0, 0);
    line->addWidget(icon, 0, Qt::AlignTop | Qt::AlignHCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    if (editing_ == row.id) {
        const ClaudeSessionRow target = row;
        texts->addWidget(new InlineRenameField(
            row.userTitle.value_or(row.title),
            [this, target](const QString& typed) { rename(target, typed); }, [this] { setEditing(std::nullopt); }, widget));
    } else {
        texts->addWidget(new QLText(row.title, QLFont::body(QFont::DemiBold), QLText::Tone::primary, 2, widget));
    }
    if (const auto second = row.secondLine()) {
        const bool wants = row.group() == ClaudeSessionRow::Group::waiting && row.waitingTool;
        texts->addWidget(new QLText(*second, QLFont::subheadline(), QLText::Tone::secondary, wants ? 0 : 2, widget));
    }
    texts->addWidget(new QLText(row.metaLine(), QLFont::footnote(), QLText::Tone::secondary, 0, widget));
    line->addLayout(texts, 1);

    if (editing_ != row.id) {
        const QString id = row.id;
        auto* pencil = new QLIconButton("pencil", QStringLiteral("Rename ") + row.title, QLIconSize::regular, false,
                                        QLButtonPhase::idle(), Color::ink(), [this, id] { setEditing(id); }, widget);
        pencil->setObjectName(QStringLiteral("sessions.rename.") + row.id);
        line->addWidget(pencil, 0, Qt::AlignTop);
    }

    widget->setContextMenuPolicy(Qt::CustomContextMenu);
    const QString id = row.id;
    connect(widget, &QWidget::customContextMenuRequested, this, [this, widget, id](const QPoint& at) {
        auto* menu = new QMenu(widget);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(QStringLiteral("Rename"), this, [this, id] { setEditing(id); });
        menu->popup(widget->mapToGlobal(at));
    });
    return widget;
}

void ClaudeSessionsView::rebuild() {
    clearLayout(column_);
    sectionTitles_.clear();
    statusLine_.clear();

    if (message_) {
        auto* text = new QLText(*message_, QLFont::footnote(), QLText::Tone::secondary, 0);
        text->setObjectName(QStringLiteral("sessions.message"));
        column_->addWidget(text);
    }

    if (!machines_.isEmpty()) {
        auto* section = new QWidget;
        auto* stack = new QVBoxLayout(section);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(12);
        stack->addWidget(new QLSectionHeader(QStringLiteral("Computers"), std::nullopt, {}));
        sectionTitles_ << QStringLiteral("Computers");
        auto* rows = new QVBoxLayout;
        rows->setSpacing(0);
        for (const SessionMachineRow& machine : std::as_const(machines_)) {
            auto* glyph = new QLGlyph("laptopcomputer", QLFont::body().pixelSize(), false);
            rows->addWidget(new QLRow(machine.name, machine.online ? QStringLiteral("Online") : QStringLiteral("Offline"), 2,
                                      QFont::Normal, glyph, nullptr));
        }
        stack->addLayout(rows);
        column_->addWidget(section);
    }

    if (!sessions_) {
        if (failed_) {
            statusLine_ = loadFailed;
            column_->addWidget(new QLText(loadFailed, QLFont::body(), QLText::Tone::secondary, 0));
        } else {
            column_->addWidget(new BotLoading(kit_, look_, key_, 28), 0, Qt::AlignLeft);
        }
    } else if (sessions_->isEmpty()) {
        statusLine_ = noSessions;
        column_->addWidget(new QLText(noSessions, QLFont::body(), QLText::Tone::secondary, 0));
    } else {
        for (const auto group : {ClaudeSessionRow::Group::waiting, ClaudeSessionRow::Group::working, ClaudeSessionRow::Group::idle}) {
            QList<ClaudeSessionRow> members;
            for (const ClaudeSessionRow& row : std::as_const(*sessions_))
                if (row.group() == group) members << row;
            if (members.isEmpty()) continue;
            auto* section = new QWidget;
            auto* stack = new QVBoxLayout(section);
            stack->setContentsMargins(0, 0, 0, 0);
            stack->setSpacing(12);
            const QString title = ClaudeSessionRow::groupTitle(group, members.size());
            sectionTitles_ << title;
            stack->addWidget(new QLSectionHeader(title, std::nullopt, {}));
            auto* rows = new QVBoxLayout;
            rows->setSpacing(0);
            for (qsizetype i = 0; i < members.size(); ++i) {
                rows->addWidget(makeSessionRow(members.at(i), i + 1 == members.size()));
                if (i + 1 < members.size()) rows->addWidget(new QLRowDivider(36));
            }
            stack->addLayout(rows);
            column_->addWidget(section);
        }
    }
    column_->addStretch();
}

#include "moc_ClaudeSessionsView.cpp"
