/*
 * Shows the connected computers and their sessions, and lets a session be renamed in place. The
 * view holds the state and refresh() sets the widgets from it, so a change of state shows once
 * refresh() has run. load() replaces the list on a visit or on the Refresh key; rename() changes
 * it at once, sends the name, then takes the service's answer or puts the former record back.
 * Their requests can overlap, and renamed_ together with the read numbers from reads_ keeps an
 * older read from bringing an old name back.
 */
#include "Quorlith/ChatScreen/ClaudeSessionsView.h"

#include "Quorlith/BotFace/BotLoading.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/ChatScreen/InlineRenameField.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/FocusRing.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/PressScale.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/ScrollColumn.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Chat/Rename.h"
#include "Quorlith/Stores/Chat/ServerChats.h"
#include "Quorlith/Views/MainBotLoading.h"

#include <QAbstractButton>
#include <QAction>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr double sessionsTimeout = 20;

// Matches id and machine together and returns -1 when the list does not hold the session. An index
// is good only until the list is replaced, so rename() asks again after its request.
qsizetype sessionIndex(const QList<ClaudeSessionRow>& rows, const QString& id, const QString& machine) {
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (rows.at(i).id == id && rows.at(i).machine == machine) return i;
    return -1;
}

// Serves both as the row's key in its section and as the key of renamed_. The line break keeps the
// two parts apart: machine "ab" with id "c" and machine "a" with id "bc" would otherwise both give
// "abc".
QString sessionKey(const ClaudeSessionRow& row) { return row.machine + QLatin1Char('\n') + row.id; }

// The row's rename button: the pencil at the body text's size in ink, on a 44-point square that
// answers over its whole area, with the icon press (the symbol shrinks and fades while held).
class PencilButton final : public QAbstractButton {
public:
    PencilButton(std::function<void()> action, QWidget* parent) : QAbstractButton(parent) {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(side, side);
        QLIconPressStyle::apply(this);
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    }
    static constexpr int side = 44;
    // Read from the font at each paint, so the pencil follows the body text's size. A 16-pixel
    // symbol on the 44-point square starts (44 - 16) / 2 = 14 from the left and the top.
    [[nodiscard]] static qreal symbolSide() { return QLFont::body(QFont::DemiBold).pixelSize(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (FocusRing::shows(this)) FocusRing::paint(painter, QRectF(rect()).adjusted(2, 2, -2, -2), 8, palette());
        const qreal glyph = symbolSide();
        QLGlyph::paint(painter, QRectF(QPointF((width() - glyph) / 2, (height() - glyph) / 2), QSizeF(glyph, glyph)),
                       "pencil", false, Color::ink());
    }
    void keyPressEvent(QKeyEvent* event) override {
        // Return is tried first; a key that is not taken there goes on to QAbstractButton, which
        // handles Space.
        if (!FocusRing::pressOnReturn(this, event)) QAbstractButton::keyPressEvent(event);
    }
    [[nodiscard]] bool hitButton(const QPoint& position) const override { return rect().contains(position); }
};

}

// One session: its icon, name (or the field renaming it), second line and meta line, and the pencil.
// Made once per session and set from its record on every refresh.
class ClaudeSessionsView::SessionRowView final : public QWidget {
public:
    // Builds the widgets without text; show() at the end fills them. The callbacks made here read
    // row_ when they run, so they act on the record last shown and not on the one the row was made
    // with.
    SessionRowView(ClaudeSessionsView& view, const ClaudeSessionRow& row) : view_(view), row_(row) {
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(0, 10, 0, 10);
        line->setSpacing(12);
        line->setAlignment(Qt::AlignTop);
        // The terminal symbol in a 24-wide slot, 2 below the row's top (the glyph itself fills its box).
        auto* iconSlot = new QVBoxLayout;
        iconSlot->setContentsMargins(0, 2, 0, 0);
        iconSlot->setSpacing(0);
        auto* icon = new QLGlyph("apple.terminal", QLFont::body().pixelSize(), false, this);
        icon->setObjectName(QStringLiteral("sessions.icon"));
        icon->setFixedSize(24, icon->sizeHint().height());
        iconSlot->addWidget(icon, 0, Qt::AlignTop | Qt::AlignHCenter);
        iconSlot->addStretch(1);
        line->addLayout(iconSlot);
        texts_ = new QVBoxLayout;
        texts_->setSpacing(3);
        title_ = new QLText(QString(), QLFont::body(QFont::DemiBold), QLText::Tone::primary, 2, this);
        texts_->addWidget(title_);
        second_ = new QLText(QString(), QLFont::subheadline(), QLText::Tone::secondary, 2, this);
        texts_->addWidget(second_);
        meta_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0, this);
        texts_->addWidget(meta_);
        line->addLayout(texts_, 1);
        pencil_ = new PencilButton([this] { view_.setEditing(row_.id); }, this);
        line->addWidget(pencil_, 0, Qt::AlignTop);
        setContextMenuPolicy(Qt::CustomContextMenu);
        connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
            // A heap menu: a refresh while it shows keeps the row until it closes.
            auto* menu = new QMenu(this);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            QPointer<ClaudeSessionsView> view(&view_);
            // The menu can stay open across refreshes, so it keeps the id it was opened for
            // instead of reading row_ later, and acts only while the view still exists.
            const QString id = row_.id;
            const QIcon pencil(Glyphs::pixmap("pencil", 16, Color::ink(), devicePixelRatioF()));
            connect(menu->addAction(pencil, QStringLiteral("Rename")), &QAction::triggered, this, [view, id] {
                if (view) view->setEditing(id);
            });
            menu->popup(mapToGlobal(at));
        });
        show(row, false);
    }

    // Sets the row's contents from a record and may be called any number of times. It hides
    // QWidget::show() inside this class and does not change whether the row itself is visible.
    void show(const ClaudeSessionRow& row, bool editing) {
        row_ = row;
        title_->setText(row.title);
        title_->setVisible(!editing);
        const std::optional<QString> second = row.secondLine();
        // True in just the case where secondLine() names the tool, so the line limit switches
        // together with the kind of text. The two conditions have to change together.
        const bool wants = row.group() == ClaudeSessionRow::Group::waiting && row.waitingTool;
        second_->setText(second.value_or(QString()));
        second_->setMaxLines(wants ? 0 : 2);
        second_->setVisible(second.has_value());
        meta_->setText(row.metaLine());
        pencil_->setObjectName(QStringLiteral("sessions.rename.") + row.id);
        pencil_->setAccessibleName(QStringLiteral("Rename ") + row.title);
        pencil_->setToolTip(pencil_->accessibleName());
        pencil_->setVisible(!editing);
        // The field is made only on the step into editing. Later refreshes while it is open find
        // field_ set and leave it alone, so a list that arrives meanwhile does not wipe what is
        // being typed.
        if (editing && !field_) {
            field_ = new InlineRenameField(
                row.userTitle.value_or(row.title),
                [this](const QString& typed) { view_.rename(row_, typed); }, [this] { view_.setEditing(std::nullopt); }, this);
            // Index 0 puts the field above the second line, in the place of the title hidden
            // above.
            texts_->insertWidget(0, field_);
        } else if (!editing && field_) {
            // Out of the row once control returns: the field may be inside its own Return.
            retireWidget(field_, pencil_);
            // Cleared at once, though the old field may live a little longer, so that the next
            // edit makes a new one.
            field_ = nullptr;
        }
    }

private:
    ClaudeSessionsView& view_;
    ClaudeSessionRow row_;
    QVBoxLayout* texts_;
    QLText* title_;
    QLText* second_;
    QLText* meta_;
    PencilButton* pencil_;
    QPointer<InlineRenameField> field_;
};

ClaudeSessionsView::ClaudeSessionsView(UiKit& kit, API api, const AppModel& model, QWidget* parent)
    : QWidget(parent), api_(std::move(api)), kit_(kit), model_(&model) {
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
    auto* reload = new QAction(QStringLiteral("Refresh"), this);
    reload->setShortcut(QKeySequence::Refresh);
    connect(reload, &QAction::triggered, this, [this] { load(); });
    // The shortcut works only once the action belongs to a widget; being a child of the view is
    // not enough.
    addAction(reload);
    // The widgets have to exist before the first refresh(), which writes to them without checking.
    // With no list and no failure yet, that refresh shows the loading face.
    setupContent();
    refresh();
}

void ClaudeSessionsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each visit reads the list again; the window coming back from the desktop's side is no visit.
    if (event->spontaneous()) return;
    load();
}

// Opens the field of the session with this id, or closes the open one when given nothing. editing_
// holds a single id, so starting one edit ends another. Asking for the state already set costs no
// refresh.
void ClaudeSessionsView::setEditing(std::optional<QString> id) {
    if (editing_ == id) return;
    editing_ = std::move(id);
    refresh();
}

// Reads the list and swaps it in whole. The view may be destroyed while the request is out, so
// after the wait it is reached only through the guarded pointer, and the request uses a copy of
// the API object.
QCoro::Task<> ClaudeSessionsView::load() {
    QPointer<ClaudeSessionsView> self(this);
    API api = api_;
    const quint64 read = reads_.leave();
    std::optional<ClaudeSessionList> answer;
    try {
        answer = co_await api.get<ClaudeSessionList>(QStringLiteral("/api/world/sessions"), sessionsTimeout);
    } catch (...) {
    }
    // A read that land() turns down is dropped whole: neither its list nor its failure reaches the
    // screen.
    if (!self || !self->reads_.land(read)) co_return;
    if (answer) {
        QList<ClaudeSessionRow> rows = answer->sessions;
        // Lays finished renames over the answer. If read 4 was the newest sent when a rename was
        // stored, outdates is 4: read 4 may still carry the old name and gets the new one written
        // in, while read 5 was sent afterwards, so the entry is dropped and its own names stand.
        for (auto it = self->renamed_.begin(); it != self->renamed_.end();) {
            if (read > it->outdates) {
                it = self->renamed_.erase(it);
                continue;
            }
            for (ClaudeSessionRow& row : rows)
                if (sessionKey(row) == it.key()) {
                    row.title = it->title;
                    row.userTitle = it->userTitle;
                }
            ++it;
        }
        self->sessions_ = std::move(rows);
        self->machines_ = answer->machines;
        self->failed_ = false;
    } else if (!self->sessions_) {
        self->failed_ = true;  // later failures keep the list on screen and say nothing
    }
    self->refresh();
}

// The row and the text are taken by value because the coroutine outlives the call: the refresh
// below retires the field that called it. Each early return refreshes too, or the field would stay
// open after editing_ was cleared.
QCoro::Task<> ClaudeSessionsView::rename(ClaudeSessionRow row, QString typed) {
    editing_.reset();
    if (!sessions_) {
        refresh();
        co_return;
    }
    const qsizetype at = sessionIndex(*sessions_, row.id, row.machine);
    if (at < 0) {
        refresh();
        co_return;
    }
    // The record as it was before the edit, put back if the request fails. Its id and machine also
    // find the session again afterwards.
    const ClaudeSessionRow kept = sessions_->at(at);
    const std::optional<QString> name = Rename::cleanTitle(typed);
    ClaudeSessionRow edited = kept;
    if (name) edited.title = *name;
    // When cleaning leaves no name, the user's title is cleared and the shown title stays as it
    // was until the service's answer brings the one it stored.
    edited.userTitle = name;
    (*sessions_)[at] = edited;
    refresh();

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
        // Only a Failure brings words of its own. Any other exception leaves this empty, and the
        // general "not saved" message is shown instead.
        failure = error.text();
    } catch (...) {
    }
    if (!self || !self->sessions_) co_return;
    // A load may have replaced the list during the request, moving the session or dropping it.
    // With -1 no record is written, but the outcome is still noted below.
    const qsizetype now = sessionIndex(*self->sessions_, kept.id, kept.machine);
    if (stored) {
        if (now >= 0) (*self->sessions_)[now] = *stored;
        // Reads sent up to now may have been answered from before the rename, so their newest
        // number is kept with the stored title for load() to compare against.
        self->renamed_.insert(sessionKey(kept), Renamed{self->reads_.newestLeft(), stored->title, stored->userTitle});
        self->message_.reset();
    } else {
        if (now >= 0) (*self->sessions_)[now] = kept;
        self->message_ = failure.isEmpty() ? ServerChats::notSaved : failure;
    }
    self->refresh();
}

// Makes the fixed parts once, in their order on screen; refresh() afterwards only fills, shows and
// hides them.
void ClaudeSessionsView::setupContent() {
    messageText_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0, this);
    messageText_->setObjectName(QStringLiteral("sessions.message"));
    column_->addWidget(messageText_);

    machinesSection_ = new QWidget(this);
    auto* machineStack = new QVBoxLayout(machinesSection_);
    machineStack->setContentsMargins(0, 0, 0, 0);
    machineStack->setSpacing(12);
    machineStack->addWidget(new QLSectionHeader(QStringLiteral("Computers"), std::nullopt, {}, machinesSection_));
    machineRows_ = new KeyedRows(KeyedRows::Look{}, machinesSection_);
    machineStack->addWidget(machineRows_);
    column_->addWidget(machinesSection_);

    statusText_ = new QLText(QString(), QLFont::body(), QLText::Tone::secondary, 0, this);
    column_->addWidget(statusText_);
    // Holds a place in the column for the loading face, which is made later. Added to the column
    // itself at that time, the face would land below the sections.
    loadingHolder_ = new QWidget(this);
    loadingHolder_->setLayout(new QVBoxLayout);
    loadingHolder_->layout()->setContentsMargins(0, 0, 0, 0);
    column_->addWidget(loadingHolder_);

    // This order is the order of the sections on screen, and refresh() lists their titles in the
    // same order.
    for (const auto group : {ClaudeSessionRow::Group::waiting, ClaudeSessionRow::Group::working, ClaudeSessionRow::Group::idle}) {
        Section section;
        section.group = group;
        section.widget = new QWidget(this);
        auto* stack = new QVBoxLayout(section.widget);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(12);
        section.header = new QLSectionHeader(QStringLiteral(" "), std::nullopt, {}, section.widget);
        stack->addWidget(section.header);
        section.rows = new KeyedRows(KeyedRows::Look{Qt::Vertical, 0, 36}, section.widget);
        stack->addWidget(section.rows);
        column_->addWidget(section.widget);
        sections_.append(section);
    }
    // Takes up the spare height, so a short list stays at the top.
    column_->addStretch();
}

// Sets the screen from the state and sends nothing. The titles and the status line are collected
// afresh each time, so they match what is visible.
void ClaudeSessionsView::refresh() {
    sectionTitles_.clear();
    statusLine_.clear();

    messageText_->setText(message_.value_or(QString()));
    messageText_->setVisible(message_.has_value());

    machinesSection_->setVisible(!machines_.isEmpty());
    if (!machines_.isEmpty()) sectionTitles_ << QStringLiteral("Computers");
    // Rows are kept by the computer's name, so an existing row needs only its online state
    // updated; a computer with a new name counts as another row.
    machineRows_->setItems<QLRow>(
        machines_, [](const SessionMachineRow& machine) { return machine.name; },
        [](const SessionMachineRow& machine) {
            auto* glyph = new QLGlyph("laptopcomputer", QLFont::body().pixelSize(), false);
            return new QLRow(machine.name, machine.online ? QStringLiteral("Online") : QStringLiteral("Offline"), 2,
                             QFont::Normal, glyph, nullptr);
        },
        [](QLRow* row, const SessionMachineRow& machine) {
            if (QLText* meta = row->metaText()) meta->setText(machine.online ? QStringLiteral("Online") : QStringLiteral("Offline"));
        });

    // The loading face only until the first answer; made the first time it is needed.
    const bool loading = !sessions_ && !failed_;
    if (loading && !loadingFace_ && model_) {
        loadingFace_ = makeMainBotLoading(kit_, *model_, 28, loadingHolder_);
        loadingFace_->setObjectName(QStringLiteral("sessions.loading"));
        static_cast<QVBoxLayout*>(loadingHolder_->layout())->addWidget(loadingFace_, 0, Qt::AlignLeft);
    }
    loadingHolder_->setVisible(loading);
    if (!sessions_ && failed_) statusLine_ = loadFailed;
    else if (sessions_ && sessions_->isEmpty()) statusLine_ = noSessions;
    statusText_->setText(statusLine_);
    statusText_->setVisible(!statusLine_.isEmpty());

    for (Section& section : sections_) {
        QList<ClaudeSessionRow> members;
        if (sessions_)
            for (const ClaudeSessionRow& row : std::as_const(*sessions_))
                if (row.group() == section.group) members << row;
        section.widget->setVisible(!members.isEmpty());
        if (!members.isEmpty()) {
            // With two sessions waiting, none working and one idle, the titles are "Waiting on
            // you, 2" and "Idle, 1"; the empty section is hidden and adds none.
            const QString title = ClaudeSessionRow::groupTitle(section.group, members.size());
            sectionTitles_ << title;
            section.header->titleLabel()->setText(title);
        }
        // Called for an empty section as well, so that rows whose sessions have left it go away.
        section.rows->setItems<SessionRowView>(
            members, sessionKey, [this](const ClaudeSessionRow& row) {
                auto* made = new SessionRowView(*this, row);
                // The constructor shows the row as not being edited, so the real state is set
                // here. It matters when a session changes group during a rename: it gets a new row
                // in the other section, and that row has to open with its field.
                made->show(row, editing_ == row.id);
                return made;
            },
            [this](SessionRowView* view, const ClaudeSessionRow& row) { view->show(row, editing_ == row.id); });
    }
}

#include "moc_ClaudeSessionsView.cpp"
