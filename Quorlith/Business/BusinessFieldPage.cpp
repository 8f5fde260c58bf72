/*
 * Builds the editor for one profile field, chosen by the field's key, and keeps it in step with
 * the store. Day and service rows write the owner's changes into hours_ or services_, while plain
 * text lives in its widget; value() turns whichever applies back into JSON. fill() goes the other
 * way, from field_ to the widgets, and follow() decides after a store change whether fill() may
 * run. save() sends value() from a coroutine, and setPhase() shows its progress on the button and
 * the failure line. The constructor creates the widgets first, because fill() and follow() use
 * them directly.
 */
#include "Quorlith/Business/BusinessFieldPage.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/GrowingField.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/NavStack.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLSwitch.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/ScrollColumn.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Stores/Business/BusinessStore.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QShortcut>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {
constexpr int fieldColumnWidth = 680;
// Hours and minutes only, the same form in which BusinessFieldValues reads and sends times. A
// finer form here would let the owner set seconds that the saved value drops.
const QString fieldTimeForm = QStringLiteral("HH:mm");

QTimeEdit* timeEdit(const QTime& time, const QString& name, QWidget* parent) {
    auto* edit = new QTimeEdit(time, parent);
    edit->setDisplayFormat(fieldTimeForm);
    edit->setAccessibleName(name);
    return edit;
}
}  // namespace

BusinessFieldPage::BusinessFieldPage(BusinessStore& store, Haptics& haptics, BusinessField field, bool embedded, QWidget* parent)
    : QWidget(parent), store_(store), haptics_(haptics), field_(std::move(field)), embedded_(embedded) {
    setObjectName(QStringLiteral("business.fieldPage"));
    setWindowTitle(field_.title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(20, 10, 20, 0);
    title_ = new QLText(field_.title, QLFont::headline(), QLText::Tone::primary, 1, this);
    bar->addWidget(title_, 1);
    saveButton_ = new QLTextButton(QStringLiteral("Save"), QLTextButtonStyle{false, QLFont::body(QFont::DemiBold)}, this);
    saveButton_->setObjectName(QStringLiteral("businessfield.save"));
    saveButton_->setToolTip(QStringLiteral("Save (Ctrl+S)"));
    connect(saveButton_, &QAbstractButton::clicked, this, &BusinessFieldPage::save);
    bar->addWidget(saveButton_);
    layout->addLayout(bar);
    auto* shortcut = new QShortcut(QKeySequence::Save, this);
    // Ctrl+S acts while the focus is in this page or one of its children, so a page embedded
    // beside other widgets does not take the key from them.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, &BusinessFieldPage::save);

    const ScrollColumn scrolled = makeScrollColumn(
        this, {.margins = {20, 20, 20, 20}, .spacing = 12, .maximumWidth = fieldColumnWidth,
               .place = ScrollColumnLook::Place::centred,
               .clearViewport = true,
               .clearContent = true});
    QScrollArea* scroll = scrolled.area;
    QWidget* column = scrolled.content;
    QVBoxLayout* columnLayout = scrolled.column;
    auto* editorHolder = new QWidget(column);
    auto* editor = new QVBoxLayout(editorHolder);
    editor->setContentsMargins(0, 0, 0, 0);
    editor->setSpacing(0);
    // The kind of editor is settled here once, from the key. follow() accepts only a field with
    // the same key, so the kind stays right for the life of the page.
    makeEditor(editor, editorHolder);
    columnLayout->addWidget(editorHolder);
    failure_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::red, 0, column);
    failure_->setObjectName(QStringLiteral("businessfield.failure"));
    failure_->hide();
    columnLayout->addWidget(failure_);
    sourceLine_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0, column);
    sourceLine_->setObjectName(QStringLiteral("businessfield.source"));
    columnLayout->addWidget(sourceLine_);
    columnLayout->addWidget(new QLText(QStringLiteral("Every bot uses this."), QLFont::footnote(), QLText::Tone::secondary, 0, column));
    columnLayout->addStretch(1);
    layout->addWidget(scroll, 1);
    // Needs the title, the source line and the editor, so it runs after all of them are made.
    fill();
    connect(&store_, &BusinessStore::changed, this, &BusinessFieldPage::follow);
    // The field was handed in by value and the store may already hold a newer one; this first call
    // catches up without waiting for the next change.
    follow();
}

// What value() would return if the editors had just been filled from this field. Reading and
// building back can alter a value without any edit: hours with no entries become seven default
// days, for instance. Comparing the editors with the raw field value would then report an edit the
// owner never made, so both sides go through the same conversions. A new kind of editor needs a
// matching branch here, in value() and in fill().
QJsonValue BusinessFieldPage::filledValue(const BusinessField& field) const {
    if (field.key == QLatin1String("hours")) return BusinessFieldValues::hoursValue(BusinessFieldValues::hoursFrom(field.value));
    if (field.key == QLatin1String("services")) return BusinessFieldValues::servicesValue(BusinessFieldValues::servicesFrom(field.value));
    return BusinessFieldValues::textValue(field, BusinessFieldValues::textFrom(field));
}

// Looks for the field with this page's key in the store's profile. With no profile, or no such
// field in it, the page keeps what it shows, and an equal field ends the search without touching
// the widgets.
void BusinessFieldPage::follow() {
    if (!store_.profile()) return;
    for (const BusinessField& candidate : store_.profile()->fields) {
        if (candidate.key != field_.key) continue;
        if (candidate == field_) return;
        // The owner's changes stay; editors still holding the last filled value take the new one.
        const bool edited = value() != filledValue(field_);
        // Replaced only after the comparison above, which needs the old field as its baseline. The
        // new field becomes the baseline even when the editors are left alone: filled with "A" and
        // edited to "B", the page counts as edited when the store turns to "B", but a later "C"
        // finds the editors equal to the filled "B" and is taken in.
        field_ = candidate;
        if (!edited) fill();
        else {
            title_->setText(field_.title);
            setWindowTitle(field_.title);
        }
        return;
    }
}

void BusinessFieldPage::fill() {
    title_->setText(field_.title);
    setWindowTitle(field_.title);
    const QString label = field_.source ? field_.source->label.value_or(QString()) : QString();
    // The label is shown as a sentence: "your website" becomes "Your website." An empty label
    // gives an empty, hidden line rather than a lone full stop.
    sourceLine_->setText(label.isEmpty() ? QString() : label.left(1).toUpper() + label.mid(1) + QLatin1Char('.'));
    sourceLine_->setVisible(!label.isEmpty());
    if (field_.key == QLatin1String("hours")) {
        // Set before the rows are updated, because setChecked and setTime emit their change
        // signals and the handlers write into hours_. With the new days already there, they write
        // back the values they were just given.
        hours_ = BusinessFieldValues::hoursFrom(field_.value);
        lastDivider_->setVisible(!hours_.isEmpty());
        rows_->setItems(
            hours_, [](const BusinessFieldValues::Day& day) { return day.id; }, [this](const BusinessFieldValues::Day& day) { return makeDayRow(day); },
            [](QWidget* row, const BusinessFieldValues::Day& day) {
                // The lookups go by the object names given in makeDayRow, so the names must change
                // in both places together. The two time editors share their names with those of
                // the other days, which works because the search starts at this row.
                row->findChild<QLSwitch*>(QStringLiteral("businessfield.open.") + day.id)->setChecked(!day.closed);
                row->findChild<QTimeEdit*>(QStringLiteral("businessfield.opens"))->setTime(day.open);
                row->findChild<QTimeEdit*>(QStringLiteral("businessfield.closes"))->setTime(day.close);
            });
    } else if (field_.key == QLatin1String("services")) {
        // The rows that stay keep their place: the i-th service read keeps the i-th row.
        QList<BusinessFieldValues::Service> next = BusinessFieldValues::servicesFrom(field_.value);
        // servicesFrom gives every service a new id, and the id is the row's key. Without the old
        // ids carried over, each refill would present all rows as new ones. With two rows held and
        // three services read, the first two take the old ids and the third keeps its own and gets
        // a new row.
        for (qsizetype i = 0; i < next.size() && i < services_.size(); ++i) next[i].id = services_.at(i).id;
        services_ = std::move(next);
        showServices();
    } else if (text_) {
        const QString text = BusinessFieldValues::textFrom(field_);
        // Setting the text resets the cursor and the undo history, so equal text is left alone.
        if (text_->toPlainText() != text) text_->setPlainText(text);
    }
}

void BusinessFieldPage::makeEditor(QVBoxLayout* editor, QWidget* holder) {
    if (field_.key == QLatin1String("hours") || field_.key == QLatin1String("services")) {
        rows_ = new KeyedRows(KeyedRows::Look{.spacing = 0, .dividerInset = 0}, holder);
        rows_->setObjectName(QStringLiteral("businessfield.rows"));
        editor->addWidget(rows_);
        // The rows keep hairlines between them; the last row has its own under it as well.
        lastDivider_ = new QLRowDivider(0, holder);
        lastDivider_->setObjectName(QStringLiteral("businessfield.lastDivider"));
        editor->addWidget(lastDivider_);
        if (field_.key == QLatin1String("services")) {
            auto* add = new QLTextButton(QStringLiteral("Add a service"), QLTextButtonStyle{false, QLFont::subheadline(QFont::DemiBold)}, holder);
            add->setObjectName(QStringLiteral("businessfield.addService"));
            connect(add, &QAbstractButton::clicked, this, [this] {
                // A default Service brings its own fresh id, which is how the new row is found
                // again below. The row exists only once showServices() has run, so the focus moves
                // last.
                services_.append(BusinessFieldValues::Service{});
                showServices();
                if (QWidget* row = rows_->row(services_.last().id.toString())) focusInto(row);
            });
            editor->addSpacing(10);
            editor->addWidget(add, 0, Qt::AlignLeft);
            editor->addSpacing(10);
        }
        return;
    }
    text_ = new QPlainTextEdit(holder);
    text_->setObjectName(QStringLiteral("businessfield.text"));
    text_->setPlaceholderText(field_.title);
    text_->setAccessibleName(field_.title);
    // Tab moves on to the next widget instead of typing a tab character into the value.
    text_->setTabChangesFocus(true);
    // The field grows with its words from 1 to 10 lines, 10 of room above and below them, a divider
    // under it.
    text_->setFrameShape(QFrame::NoFrame);
    QPalette clear = text_->palette();
    // A transparent base lets the paper colour painted by paintEvent() show through the text
    // field.
    clear.setColor(QPalette::Base, Qt::transparent);
    text_->setPalette(clear);
    GrowingField::attach(text_, 1, 10, 20);
    editor->addWidget(text_);
    editor->addWidget(new QLRowDivider(0, holder));
    if (BusinessFieldValues::isListKey(field_.key))
        editor->addWidget(new QLText(QStringLiteral("One per line."), QLFont::footnote(), QLText::Tone::secondary, 0, holder));
}

// Builds the row for one day and ties its switch and time editors to the entry in hours_ with the
// same id. The starting values are set before the signals are connected, so building a row writes
// nothing back.
QWidget* BusinessFieldPage::makeDayRow(const BusinessFieldValues::Day& day) {
    const QString label = BusinessFieldValues::dayLabel(day.id);
    auto* row = new QWidget;
    row->setMinimumHeight(52);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto* name = new QLText(label, QLFont::body(), QLText::Tone::primary, 1, row);
    name->setFixedWidth(44);
    line->addWidget(name, 0, Qt::AlignVCenter);
    auto* closed = new QLText(QStringLiteral("Closed"), QLFont::body(), QLText::Tone::secondary, 1, row);
    line->addWidget(closed, 0, Qt::AlignVCenter);
    QTimeEdit* opens = timeEdit(day.open, QStringLiteral("Opens ") + label, row);
    opens->setObjectName(QStringLiteral("businessfield.opens"));
    auto* to = new QLText(QStringLiteral("to"), QLFont::body(), QLText::Tone::secondary, 1, row);
    QTimeEdit* closes = timeEdit(day.close, QStringLiteral("Closes ") + label, row);
    closes->setObjectName(QStringLiteral("businessfield.closes"));
    line->addWidget(opens);
    line->addWidget(to, 0, Qt::AlignVCenter);
    line->addWidget(closes);
    line->addStretch(1);
    auto* open = new QLSwitch(row);
    open->setObjectName(QStringLiteral("businessfield.open.") + day.id);
    open->setAccessibleName(QStringLiteral("Open ") + label);
    line->addWidget(open);
    // A closed day shows "Closed" in place of its times. The editors are only hidden and the entry
    // keeps both times, so a day switched to closed and back to open has the times it had before.
    const auto show = [closed, opens, to, closes](bool isClosed) {
        closed->setVisible(isClosed);
        opens->setVisible(!isClosed);
        to->setVisible(!isClosed);
        closes->setVisible(!isClosed);
    };
    // Called by hand for the starting state, since the switch is not connected yet.
    show(day.closed);
    open->setChecked(!day.closed);
    const QString id = day.id;
    // Finds the entry anew at each signal. fill() replaces the whole list, so a pointer or
    // reference kept from when the row was built would dangle; the id, copied into the lambda,
    // stays good. If no entry has that id, the change is dropped.
    const auto find = [this, id]() -> BusinessFieldValues::Day* {
        for (BusinessFieldValues::Day& entry : hours_)
            if (entry.id == id) return &entry;
        return nullptr;
    };
    connect(open, &QAbstractButton::toggled, this, [find, show](bool on) {
        if (auto* entry = find()) entry->closed = !on;
        show(!on);
    });
    connect(opens, &QTimeEdit::timeChanged, this, [find](const QTime& time) {
        if (auto* entry = find()) entry->open = time;
    });
    connect(closes, &QTimeEdit::timeChanged, this, [find](const QTime& time) {
        if (auto* entry = find()) entry->close = time;
    });
    return row;
}

// Brings the rows in line with services_, keyed by service id. It serves refills, added services
// and removed ones alike, so whoever changes services_ calls it afterwards. The key must stay
// id.toString(), because the "Add a service" handler looks its row up by the same text.
void BusinessFieldPage::showServices() {
    rows_->setItems(
        services_, [](const BusinessFieldValues::Service& service) { return service.id.toString(); },
        [this](const BusinessFieldValues::Service& service) { return makeServiceRow(service); },
        [](QWidget* row, const BusinessFieldValues::Service& service) {
            // Only what differs is set, so a field being typed in keeps its cursor.
            auto* name = row->findChild<QLineEdit*>(QStringLiteral("businessfield.service.name"));
            if (name->text() != service.name) name->setText(service.name);
            auto* price = row->findChild<QLineEdit*>(QStringLiteral("businessfield.service.price"));
            if (price->text() != service.price) price->setText(service.price);
            row->findChild<QLSwitch*>(QStringLiteral("businessfield.service.share"))->setChecked(service.share);
        });
    lastDivider_->setVisible(!services_.isEmpty());
}

void BusinessFieldPage::removeService(const QUuid& id) {
    // The id is copied into the predicate. The list moves its elements while removing, so a
    // reference to an id inside services_ could change midway.
    services_.removeIf([id](const BusinessFieldValues::Service& entry) { return entry.id == id; });
    showServices();
}

// Builds the row for one service; its editors write into the entry of services_ with the same id.
// The object names set here are the ones showServices() looks up when it updates a row that stays.
QWidget* BusinessFieldPage::makeServiceRow(const BusinessFieldValues::Service& service) {
    auto* row = new QWidget;
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 10, 0, 10);
    column->setSpacing(6);
    auto* line = new QHBoxLayout;
    auto* name = new QLineEdit(service.name, row);
    name->setObjectName(QStringLiteral("businessfield.service.name"));
    name->setPlaceholderText(QStringLiteral("Service"));
    name->setAccessibleName(QStringLiteral("Service"));
    auto* price = new QLineEdit(service.price, row);
    price->setObjectName(QStringLiteral("businessfield.service.price"));
    price->setPlaceholderText(QStringLiteral("Price"));
    price->setAccessibleName(QStringLiteral("Price"));
    price->setAlignment(Qt::AlignRight);
    price->setMaximumWidth(100);
    line->addWidget(name, 1);
    line->addWidget(price);
    column->addLayout(line);
    auto* share = new QLSwitch(QStringLiteral("Bots may quote this price"), row);
    share->setObjectName(QStringLiteral("businessfield.service.share"));
    share->setAccessibleName(QStringLiteral("Bots may quote this price"));
    share->setFont(QLFont::subheadline());
    share->setChecked(service.share);
    column->addWidget(share, 0, Qt::AlignLeft);
    const QUuid id = service.id;
    // Searched at each signal for the same reason as in makeDayRow: services_ is replaced,
    // appended to and shortened while rows live on, so neither a position nor a pointer would
    // hold.
    const auto find = [this, id]() -> BusinessFieldValues::Service* {
        for (BusinessFieldValues::Service& entry : services_)
            if (entry.id == id) return &entry;
        return nullptr;
    };
    // textEdited reports the owner's typing but not setText(), so the updates in showServices() do
    // not come back through here.
    connect(name, &QLineEdit::textEdited, this, [find](const QString& text) {
        if (auto* entry = find()) entry->name = text;
    });
    connect(price, &QLineEdit::textEdited, this, [find](const QString& text) {
        if (auto* entry = find()) entry->price = text;
    });
    connect(share, &QAbstractButton::toggled, this, [find](bool on) {
        if (auto* entry = find()) entry->share = on;
    });
    // Deleting a row is its context menu, from the pointer or the menu key. The menu is the row's own,
    // so a refill that takes the row away waits for it to close.
    row->setContextMenuPolicy(Qt::CustomContextMenu);
    share->setContextMenuPolicy(Qt::CustomContextMenu);
    // The point arrives in the coordinates of the widget that sent the signal, so that widget is
    // passed along to map it to the screen. The name and price fields are not connected to this
    // menu and keep the usual text menu.
    const auto menu = [this, row, id](QWidget* from, const QPoint& at) {
        auto* actions = new QMenu(row);
        // popup() returns at once while the menu is still open, so the menu has to delete itself
        // when it closes.
        actions->setAttribute(Qt::WA_DeleteOnClose);
        QAction* remove = actions->addAction(QIcon(Glyphs::pixmap("trash", 16, Color::red(), devicePixelRatioF())), QStringLiteral("Delete"),
                                             this, [this, id] { removeService(id); });
        remove->setObjectName(QStringLiteral("businessfield.service.delete"));
        actions->popup(from->mapToGlobal(at));
    };
    connect(row, &QWidget::customContextMenuRequested, this, [row, menu](const QPoint& at) { menu(row, at); });
    connect(share, &QWidget::customContextMenuRequested, this, [share, menu](const QPoint& at) { menu(share, at); });
    return row;
}

// Reads the lists or the text widget as they stand, through the same conversions as filledValue().
// follow() relies on that to tell an edit from a plain refill.
QJsonValue BusinessFieldPage::value() const {
    if (field_.key == QLatin1String("hours")) return BusinessFieldValues::hoursValue(hours_);
    if (field_.key == QLatin1String("services")) return BusinessFieldValues::servicesValue(services_);
    return BusinessFieldValues::textValue(field_, text_ ? text_->toPlainText() : QString());
}

void BusinessFieldPage::save() {
    // Disabling the button does not stop the Ctrl+S shortcut, so a second save during a running
    // one is turned away here.
    if (phase_.is(QLButtonPhase::Case::loading)) return;
    setPhase(QLButtonPhase::loading());
    // The lambda captures nothing and takes everything as parameters by value: parameters live in
    // the coroutine's frame, while captures would vanish with the temporary lambda at the first
    // suspension. The value is read once at the call, so typing during the save does not alter
    // what is sent.
    [](QPointer<BusinessFieldPage> self, QPointer<BusinessStore> store, QString key, QJsonValue value) -> QCoro::Task<> {
        if (!store) co_return;
        const std::optional<QString> words = co_await store->save(std::move(key), std::move(value));
        // The page may have been destroyed during the wait; the guarded pointer is then null and
        // nothing more is touched.
        if (!self) co_return;
        // Words returned by the store mean failure and become the end of the sentence shown; an
        // empty optional means the value was saved.
        if (words) {
            self->setPhase(QLButtonPhase::failure(QStringLiteral("Not saved. ") + *words));
            co_return;
        }
        self->setPhase(QLButtonPhase::success());
        if (!self->embedded_)
            if (auto* stack = qobject_cast<NavStack*>(self->parentWidget())) stack->dismiss(self);
    }(this, &store_, field_.key, value());
}

// The one place where the phase changes, so the button, the failure line and the haptics always
// move together. The old phase is noted before it is overwritten, since the feedback depends on
// the step between the two.
void BusinessFieldPage::setPhase(QLButtonPhase phase) {
    // The success feedback plays when a save comes to succeed, and again when the next save leaves it.
    const bool wasSuccess = phase_.is(QLButtonPhase::Case::success);
    phase_ = std::move(phase);
    if (phase_.is(QLButtonPhase::Case::success) != wasSuccess) haptics_.success();
    const bool loading = phase_.is(QLButtonPhase::Case::loading);
    saveButton_->setText(loading ? QStringLiteral("Saving") : QStringLiteral("Save"));
    saveButton_->setAccessibleName(saveButton_->text());
    saveButton_->setEnabled(!loading);
    failure_->setVisible(phase_.is(QLButtonPhase::Case::failure));
    failure_->setText(phase_.sentence());
}

void BusinessFieldPage::paintEvent(QPaintEvent*) {
    // The page stands on the paper colour of the appearance in force.
    QPainter painter(this);
    painter.fillRect(rect(), Color::paper());
}

#include "moc_BusinessFieldPage.cpp"
