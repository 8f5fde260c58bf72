/*
 * Builds the pages behind Home: a page reader, a money detail, the list of running work, and the
 * library, whose rows open the reader on a navigation stack. The constructors lay out the fixed
 * widgets, load() reads from the server in a coroutine, and render() shows, hides and fills those
 * widgets from the stored result. A read takes a number from reads_.leave() as it starts and must
 * pass reads_.land() before it changes the page. Showing a page starts a read, and the pages built
 * on ReadingPage also read again on F5 and from their Refresh button.
 */
#include "Quorlith/Home/HomePages.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/NavStack.h"
#include "Quorlith/Design/NumbersStrip.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/ScrollColumn.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/Work/JobRequests.h"
#include "Quorlith/Views/MarkdownView.h"
#include "Quorlith/Views/QLTip.h"
#include "Quorlith/Wire/ServerText.h"

#include <QComboBox>
#include <QGridLayout>
#include <QJsonDocument>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A page the library opens: its id and title.
struct LibraryPagePush {
    QString id;
    QString title;
    // Compares both fields, so the same id under a changed title counts as a different push.
    friend bool operator==(const LibraryPagePush&, const LibraryPagePush&) = default;
};

constexpr int columnWidth = 640;

// A page's scroll area with a column at most 640 wide, centred; returns the column's layout.
QVBoxLayout* scrollColumn(QWidget* page, QWidget** content, int spacing = 16) {
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    // The rows take the keyboard; the area around them is no stop of its own.
    const ScrollColumn scrolled = makeScrollColumn(
        page, {.margins = {20, 16, 20, 24}, .spacing = spacing, .maximumWidth = columnWidth, .place = ScrollColumnLook::Place::centred});
    // The name is read from the page's window title at this moment, so a page has to set its title
    // before it calls scrollColumn; a title set afterwards does not reach the scroll area.
    scrolled.area->setAccessibleName(page->windowTitle());
    outer->addWidget(scrolled.area);
    // Callers that need only the column's layout pass null here, as the page reader does; the
    // others use the content widget as the parent of what they put in the column.
    if (content) *content = scrolled.content;
    return scrolled.column;
}

// The Refresh button a list page lends the navigation bar (F5 does the same).
void addRefresh(QWidget* page, std::function<void()> refresh) {
    auto* button = new QToolButton(page);
    button->setObjectName(QStringLiteral("page.refresh"));
    button->setAutoRaise(true);
    button->setAccessibleName(QStringLiteral("Refresh"));
    button->setToolTip(QStringLiteral("Refresh (F5)"));
    button->setIcon(QIcon(Glyphs::pixmap("arrow.clockwise", 16, Color::ink(), page->devicePixelRatioF())));
    // The page is the connection's context, so the connection ends with the page and the callback,
    // which captures the page's own pointer, is not called after that.
    QObject::connect(button, &QToolButton::clicked, page, std::move(refresh));
    button->hide();
    // Stored as a plain QWidget pointer rather than a QToolButton pointer, so whoever reads the
    // property has to ask the variant for QWidget*.
    page->setProperty(NavStack::toolbarItemProperty, QVariant::fromValue<QWidget*>(button));
}

// A row of a grouped list: a label at the leading edge, a value at the trailing one.
QWidget* labelled(const QString& label, const QString& value, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 10, 0, 10);
    line->addWidget(new QLText(label, QLFont::body(), QLText::Tone::primary, 1, row), 1);
    auto* figure = new QLText(value, QLFont::body(), QLText::Tone::primary, 1, row);
    // This object name is the handle by which setLabelled, and the search for the recurring row in
    // MoneyDetailView::render, find the figure again.
    figure->setObjectName(QStringLiteral("value"));
    figure->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(figure);
    row->setAccessibleName(label + QStringLiteral(", ") + value);
    return row;
}

// Sets a labelled row's value.
void setLabelled(QWidget* row, const QString& label, const QString& value) {
    // The lookup is used without a null check, so the row must be one that labelled() made, or at
    // least hold a QLText named "value".
    row->findChild<QLText*>(QStringLiteral("value"))->setText(value);
    // The accessible name is one string of label and value, so it is built again whole each time;
    // that is why the caller passes the label along with the value. With "Committed recurring" and
    // "Not read" it becomes "Committed recurring, Not read".
    row->setAccessibleName(label + QStringLiteral(", ") + value);
}

QLText* sectionTitle(const QString& title, QWidget* parent) {
    auto* text = new QLText(title, QLFont::headline(), QLText::Tone::primary, 1, parent);
    text->setAccessibleName(title);
    return text;
}

}  // namespace

// --- Page reader ---------------------------------------------------------------------------------------

HomePageView::HomePageView(API api, MarkdownMemo& memo, QString id, QString title, QWidget* parent)
    : QWidget(parent), api_(std::move(api)), id_(std::move(id)) {
    setObjectName(QStringLiteral("home.page"));
    // Set before scrollColumn runs, which copies the title into the scroll area's accessible name.
    setWindowTitle(title);
    QVBoxLayout* column = scrollColumn(this, nullptr);
    // The text stands 16 from every edge of the page.
    column->setContentsMargins(16, 16, 16, 16);
    text_ = new MarkdownView(memo, this);
    text_->setObjectName(QStringLiteral("page.text"));
    text_->setAccessibleName(title);
    column->addWidget(text_);
    errorText_ = new QLText(QString(), QLFont::body(), QLText::Tone::secondary, 0, this);
    errorText_->setObjectName(QStringLiteral("page.error"));
    column->addWidget(errorText_);
    spinner_ = new QLSpinner(this);
    spinner_->setAccessibleName(QStringLiteral("Loading"));
    column->addWidget(spinner_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    // With no data and no error stored yet, this first pass leaves just the spinner visible until
    // the read that the show event starts has ended.
    render();
}

QString HomePageView::path(const QString& id) { return QStringLiteral("/api/world/pages/") + API::encodePathSegment(id); }

// Empty in two cases: nothing has been read yet, or the answer holds no text that HomeRules can
// take out. render() tells them apart by error_, which load() sets in the second case.
std::optional<QString> HomePageView::pageText() const { return data_ ? HomeRules::pageText(*data_) : std::nullopt; }

void ReadingPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Qt marks a show event as spontaneous when it comes from the window system, such as a window
    // restored after being minimised. Those do not read again; a show made by the program does, so
    // a page that is hidden and shown again gets fresh data.
    if (!event->spontaneous()) load();
}

void ReadingPage::keyPressEvent(QKeyEvent* event) {
    // Returning here leaves the key event accepted, so F5 goes no further. Other keys go to
    // QWidget, which ignores those it has no use for and so lets the parent have them.
    if (event->key() == Qt::Key_F5) return load();
    QWidget::keyPressEvent(event);
}

void HomePageView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The same rule as in ReadingPage::showEvent, repeated because this page derives from QWidget
    // directly.
    if (!event->spontaneous()) load();
}

void HomePageView::load() {
    // The lambda captures nothing and takes what it needs as parameters, because a coroutine
    // copies its parameters into its own frame, while captures would live in the lambda object,
    // which is gone once this statement ends. The page itself is held by a QPointer, as it may be
    // destroyed during the await.
    [](QPointer<HomePageView> self, API api, QString path, quint64 read) -> QCoro::Task<> {
        // The outcome is gathered in these two values and applied after the try block, so success
        // and failure pass through the same check below before they touch the page.
        std::optional<QJsonValue> answer;
        std::optional<QString> failed;
        try {
            JSONValue value = co_await api.get<JSONValue>(path, 20);
            answer = value.json();
        } catch (const Failure& failure) {
            failed = failure.text();
        } catch (...) {
            failed = QStringLiteral("The server sent something unreadable.");
        }
        // The null test comes first because reads_ belongs to the page. A read whose number is
        // refused ends here, without changing the data, drawing or emitting loaded().
        if (!self || !self->reads_.land(read)) co_return;
        if (answer) {
            // The answer is stored even when no text can be taken from it, so it replaces a text
            // shown before and the error message takes its place.
            self->data_ = answer;
            if (!HomeRules::pageText(*answer)) self->error_ = QStringLiteral("Could not read this page.");
        } else {
            // data_ is left alone on a failed read, so a text that was already on the page stays
            // there and render() keeps the error hidden behind it.
            self->error_ = failed;
        }
        self->render();
        Q_EMIT self->loaded();
    }(this, api_, path(id_), reads_.leave());
}

// Shows one of three things, in this order of precedence: the text if there is one, otherwise the
// error, otherwise the spinner. An error left over from an earlier read therefore does no harm
// once a text has arrived.
void HomePageView::render() {
    const std::optional<QString> text = pageText();
    text_->setVisible(bool(text));
    // An unchanged text is not set again, so a repeated read with the same answer leaves the
    // Markdown view as it is.
    if (text && text_->text() != *text) text_->setText(*text);
    errorText_->setVisible(!text && error_);
    if (!text && error_) errorText_->setText(*error_);
    spinner_->setVisible(!text && !error_);
}

// --- Money detail ----------------------------------------------------------------------------------------

MoneyDetailView::MoneyDetailView(API api, HomeRules::MoneyKind kind, std::optional<StripeMoneyLine> stripe, QWidget* parent)
    : ReadingPage(parent), api_(std::move(api)), kind_(kind), stripe_(std::move(stripe)) {
    // The headline figure, its caption and the Stripe line come from the values passed in here and
    // are not changed by load(), which fetches the receivables alone. The page can therefore show
    // its main figure before any read has ended.
    setObjectName(QStringLiteral("home.money"));
    setWindowTitle(kind_ == HomeRules::MoneyKind::mrr ? QStringLiteral("MRR") : QStringLiteral("Collected"));
    column_ = scrollColumn(this, &content_, 24);
    addRefresh(this, [this] { load(); });

    headline_ = new QWidget(content_);
    auto* stack = new QVBoxLayout(headline_);
    stack->setContentsMargins(0, 6, 0, 6);
    stack->setSpacing(4);
    amount_ = new QLText(QString(), NumbersStrip::figureFace(QLFont::largeTitle(QFont::Bold)), QLText::Tone::primary, 1, headline_);
    amount_->setObjectName(QStringLiteral("money.amount"));
    stack->addWidget(amount_);
    caption_ = new QLText(QString(), QLFont::subheadline(), QLText::Tone::secondary, 0, headline_);
    stack->addWidget(caption_);
    column_->addWidget(headline_);
    stripeLine_ = new QLText(QString(), QLFont::subheadline(), QLText::Tone::primary, 0, content_);
    stripeLine_->setObjectName(QStringLiteral("money.line"));
    column_->addWidget(stripeLine_);

    invoices_ = new QWidget(content_);
    invoices_->setObjectName(QStringLiteral("money.invoices"));
    auto* group = new QVBoxLayout(invoices_);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(0);
    group->addWidget(sectionTitle(QStringLiteral("Invoices"), invoices_));
    // A page built once may keep a fixed group of rows: the three figures only change their values.
    auto* rowGroup = new QLRowGroup(0, invoices_);
    // The order is a contract with render(), which fills these rows by position: 0 is paid, 1 is
    // owed and 2 is overdue. A row added or moved here has to be matched there.
    rowGroup->setRows({labelled(QStringLiteral("Paid in the last 30 days"), QString(), invoices_),
                       labelled(QStringLiteral("Owed"), QString(), invoices_), labelled(QStringLiteral("Overdue"), QString(), invoices_)});
    group->addWidget(rowGroup);
    column_->addWidget(invoices_);

    open_ = new QWidget(content_);
    open_->setObjectName(QStringLiteral("money.open"));
    auto* openColumn = new QVBoxLayout(open_);
    openColumn->setContentsMargins(0, 0, 0, 0);
    openColumn->setSpacing(0);
    openColumn->addWidget(sectionTitle(QStringLiteral("Open invoices"), open_));
    openRows_ = new KeyedRows(KeyedRows::Look{Qt::Vertical, 0, 0}, open_);
    openColumn->addWidget(openRows_);
    column_->addWidget(open_);

    subscriptions_ = new QWidget(content_);
    subscriptions_->setObjectName(QStringLiteral("money.subscriptions"));
    auto* subscriptionsColumn = new QVBoxLayout(subscriptions_);
    subscriptionsColumn->setContentsMargins(0, 0, 0, 0);
    subscriptionsColumn->setSpacing(0);
    subscriptionsColumn->addWidget(sectionTitle(QStringLiteral("Subscriptions"), subscriptions_));
    // No pointer is kept to this row. render() finds it as the direct child of subscriptions_ that
    // contains a text named "value"; the section title and the source line contain none.
    subscriptionsColumn->addWidget(labelled(QStringLiteral("Committed recurring"), QString(), subscriptions_));
    auto* source = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0, subscriptions_);
    source->setObjectName(QStringLiteral("money.recurring.source"));
    subscriptionsColumn->addWidget(source);
    column_->addWidget(subscriptions_);

    failure_ = new QLText(failureText, QLFont::body(), QLText::Tone::secondary, 0, content_);
    failure_->setObjectName(QStringLiteral("money.failed"));
    column_->addWidget(failure_);
    column_->addStretch(1);
    render();
}

void MoneyDetailView::load() {
    // The same pattern as HomePageView::load, but the reason for a failure is not kept: an empty
    // answer is enough, as the page shows one fixed failure text.
    [](QPointer<MoneyDetailView> self, API api, quint64 read) -> QCoro::Task<> {
        std::optional<ReceivablesRead> answer;
        try {
            answer = co_await api.get<ReceivablesRead>(QStringLiteral("/api/world/receivables"), 20);
        } catch (...) {
        }
        if (!self || !self->reads_.land(read)) co_return;
        if (answer) {
            self->rec_ = std::move(answer);
            self->failed_ = false;
        } else {
            // rec_ keeps the last good answer, so after a failed refresh the earlier invoices or
            // subscriptions stay visible with the failure text below them. The next read that
            // succeeds clears the flag.
            self->failed_ = true;
        }
        self->render();
        Q_EMIT self->loaded();
    }(this, api_, reads_.leave());
}

void MoneyDetailView::changeEvent(QEvent* event) {
    ReadingPage::changeEvent(event);
    // The orange of an overdue amount is handed to its text as a fixed colour, so it has to be set
    // again when the palette changes. Texts drawn in a tone do not need this.
    if (event->type() == QEvent::PaletteChange) render();
}

// Fills the whole page from kind_, stripe_, rec_ and failed_, so it can be called at any time and
// in any state. The kind decides which receivables appear: MRR shows the subscriptions, the other
// kind shows the invoice figures and the open invoices.
void MoneyDetailView::render() {
    using HomeRules::moneyText;
    const bool mrr = kind_ == HomeRules::MoneyKind::mrr;
    const QString figure = HomeRules::moneyHeadline(kind_, stripe_);
    const QString caption = HomeRules::moneyCaption(kind_, stripe_);
    amount_->setText(figure);
    caption_->setText(caption);
    headline_->setAccessibleName(figure + QStringLiteral(", ") + caption);
    // The line needs all three: a Stripe value, a state of exactly "read", and a line in it. The
    // dereference below relies on this test.
    const bool stripeLine = stripe_ && stripe_->state == QLatin1String("read") && stripe_->line;
    stripeLine_->setVisible(stripeLine);
    if (stripeLine) stripeLine_->setText(*stripe_->line);

    // Folds three nested optionals into one, so that the code below has a single thing to test.
    // The result is a copy, independent of rec_.
    const std::optional<ReceivablesRead::Inv> rows =
        rec_ && rec_->invoices && rec_->invoices->rows ? rec_->invoices->rows : std::nullopt;
    const bool invoices = !mrr && rows;
    invoices_->setVisible(invoices);
    // The order of the two operands matters: invoices is true only when rows holds a value, so
    // rows is not dereferenced while empty.
    open_->setVisible(invoices && !rows->lines.isEmpty());
    if (invoices) {
        const QList<QWidget*> figures = invoices_->findChild<QLRowGroup*>()->rows();
        setLabelled(figures.at(0), QStringLiteral("Paid in the last 30 days"), moneyText(rows->paid30Cents));
        setLabelled(figures.at(1), QStringLiteral("Owed"), moneyText(rows->owedCents));
        setLabelled(figures.at(2), QStringLiteral("Overdue"), moneyText(rows->overdueCents));
    }
    const auto showInvoice = [](QWidget* row, const ReceivablesRead::Line& invoice) {
        // Falls back from the client to the invoice number and then to the plain word "Invoice",
        // so a row has a title even when both are absent.
        const QString title = invoice.client.value_or(invoice.number.value_or(QStringLiteral("Invoice")));
        // Stays empty when the invoice has no due date. The due line is then hidden, and the
        // accessible name ends after the amount instead of with a dangling comma.
        QString due;
        if (invoice.dueDate) due = (invoice.overdue ? QStringLiteral("Overdue since ") : QStringLiteral("Due ")) + *invoice.dueDate;
        row->findChild<QLText*>(QStringLiteral("invoice.title"))->setText(title);
        auto* dueText = row->findChild<QLText*>(QStringLiteral("invoice.due"));
        dueText->setText(due);
        dueText->setVisible(!due.isEmpty());
        auto* value = row->findChild<QLText*>(QStringLiteral("invoice.amount"));
        value->setText(moneyText(invoice.amountCents));
        // Orange when overdue (the appearance's own orange, set again when the palette changes); otherwise
        // the primary tone, read as it paints so it follows the appearance.
        value->setColor(invoice.overdue ? std::optional<QColor>(Color::caution()) : std::nullopt);
        row->setAccessibleName(title + QStringLiteral(", ") + value->text() + (due.isEmpty() ? QString() : QStringLiteral(", ") + due));
    };
    // Rows are keyed by invoice id. When the invoices are not to be shown an empty list is passed,
    // so no rows from an earlier state are left behind.
    openRows_->setItems(
        invoices ? rows->lines : QList<ReceivablesRead::Line>(), [](const ReceivablesRead::Line& invoice) { return invoice.id; },
        [&showInvoice](const ReceivablesRead::Line& invoice) -> QWidget* {
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("money.invoice.") + invoice.id);
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 8, 0, 8);
            auto* leading = new QVBoxLayout;
            leading->setSpacing(2);
            auto* title = new QLText(QString(), QLFont::body(), QLText::Tone::primary, 1, row);
            title->setObjectName(QStringLiteral("invoice.title"));
            leading->addWidget(title);
            auto* due = new QLText(QString(), QLFont::caption(), QLText::Tone::secondary, 1, row);
            due->setObjectName(QStringLiteral("invoice.due"));
            leading->addWidget(due);
            line->addLayout(leading, 1);
            auto* value = new QLText(QString(), QLFont::monospacedDigits(QLFont::body()), QLText::Tone::primary, 1, row);
            value->setObjectName(QStringLiteral("invoice.amount"));
            line->addWidget(value, 0, Qt::AlignVCenter);
            // Must come after the three texts are made and named, since showInvoice looks them up
            // by those names and uses them unchecked. Filling new rows with the same function that
            // updates old ones keeps both alike.
            showInvoice(row, invoice);
            return row;
        },
        showInvoice);

    // The answer may arrive without a recurring part. The section is then hidden as a whole, and
    // the texts in it are not touched.
    const bool recurring = mrr && rec_ && rec_->recurring;
    subscriptions_->setVisible(recurring);
    if (recurring) {
        const ReceivablesRead::Recurring& read = *rec_->recurring;
        const QString label = QStringLiteral("Committed recurring");
        // The search is limited to direct children so that the match is the row itself and not a
        // widget nested inside it.
        for (QWidget* row : subscriptions_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (row->findChild<QLText*>(QStringLiteral("value"))) setLabelled(row, label, read.cents ? moneyText(*read.cents) : QStringLiteral("Not read"));
        // The wording follows the state and the figure above follows cents, each by itself: an
        // answer without cents shows "Not read" whatever its state says.
        subscriptions_->findChild<QLText*>(QStringLiteral("money.recurring.source"))
            ->setText(read.state == QLatin1String("read") ? QStringLiteral("From active subscriptions in your billing records.")
                                                          : QStringLiteral("Recurring is not readable right now."));
    }
    failure_->setVisible(failed_);
}

// --- Working now -----------------------------------------------------------------------------------------

RunningNowSection::RunningNowSection(const OpsTasksView& ops, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("running.section"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    rows_ = new KeyedRows(KeyedRows::Look{Qt::Vertical, 0, 36}, this);
    column->addWidget(rows_);
    empty_ = new QLText(emptyText, QLFont::body(), QLText::Tone::secondary, 0, this);
    column->addWidget(empty_);
    // Goes through the same path as later updates, so the rows and the empty text are right from
    // the start. It needs rows_ and empty_ to exist, hence its place at the end.
    setOps(ops);
}

void RunningNowSection::setOps(const OpsTasksView& ops) {
    QList<OpsTaskItem> items = ops.needsYou;
    // Tasks that need the user are put ahead of those that are working: two of the first and three
    // of the second give five rows, with the two on top.
    items.append(ops.working);
    // Joins what is there with commas: a step "Drafting" and kind words "Weekly report" give
    // "Drafting, Weekly report", one of them alone stands without a comma, and neither gives an
    // empty string. Whether the result is empty also goes into the row's key below.
    const auto meta = [](const OpsTaskItem& item) {
        QStringList words;
        if (item.step) words.append(*item.step);
        if (!item.kindWords.isEmpty()) words.append(item.kindWords);
        return words.join(QStringLiteral(", "));
    };
    // The meta line is made with the row: a task whose meta comes or goes gets a new row.
    rows_->setItems<QLRow>(
        items, [&meta](const OpsTaskItem& item) -> QString { return item.id + (meta(item).isEmpty() ? QString() : QStringLiteral("\x1fmeta")); },
        [&meta](const OpsTaskItem& item) {
            auto* row = new QLRow(item.title, meta(item), 2, QFont::Normal, nullptr, nullptr);
            row->setAccessibleName(item.title);
            return row;
        },
        [&meta](QLRow* row, const OpsTaskItem& item) {
            row->titleText()->setText(item.title);
            // A row made for a task without meta may have no such text, so it is tested first. A
            // row that has one keeps it and takes the new words in place.
            if (row->metaText()) row->metaText()->setText(meta(item));
            row->setAccessibleName(item.title);
        });
    empty_->setVisible(items.isEmpty());
}

WorkingNowView::WorkingNowView(API api, Section section, QWidget* parent)
    : ReadingPage(parent), api_(std::move(api)), makeSection_(std::move(section)) {
    setObjectName(QStringLiteral("home.working"));
    setWindowTitle(QStringLiteral("Working now"));
    // One cell holds the list and, laid over its middle until the first read ends, the spinner.
    auto* cell = new QGridLayout(this);
    cell->setContentsMargins(0, 0, 0, 0);
    auto* list = new QWidget(this);
    // scrollColumn names the scroll area after the widget it is given, which here is the inner
    // list and not the page, so the page's title is passed on to it first.
    list->setWindowTitle(windowTitle());
    cell->addWidget(list, 0, 0);
    column_ = scrollColumn(list, &content_);
    spinner_ = new QLSpinner(this);
    spinner_->setObjectName(QStringLiteral("working.spinner"));
    spinner_->setAccessibleName(QStringLiteral("Loading"));
    cell->addWidget(spinner_, 0, 0, Qt::AlignCenter);
    failure_ = new QLText(failureText, QLFont::body(), QLText::Tone::secondary, 0, content_);
    failure_->setObjectName(QStringLiteral("working.failed"));
    column_->addWidget(failure_);
    column_->addStretch(1);
    addRefresh(this, [this] { load(); });
    render();
}

void WorkingNowView::load() {
    [](QPointer<WorkingNowView> self, API api, quint64 read) -> QCoro::Task<> {
        std::optional<OpsTasksView> answer;
        try {
            answer = co_await JobRequests::readOpsTasks(api);
        } catch (...) {
        }
        if (!self || !self->reads_.land(read)) co_return;
        // Unlike the money page, this one drops the earlier answer when a read fails: an empty
        // optional is moved in, and render() then hides the list and shows the failure text.
        self->ops_ = std::move(answer);
        // Set after a failure too. It means that a read has ended, not that it went well, and it
        // is what takes the spinner away for good.
        self->loaded_ = true;
        self->render();
        Q_EMIT self->loaded();
    }(this, api_, reads_.leave());
}

void WorkingNowView::render() {
    spinner_->setVisible(!loaded_);
    failure_->setVisible(loaded_ && !ops_);
    if (!loaded_ || !ops_) {
        // Hidden and not deleted, so the next good answer finds the same section and updates it.
        // Before the first good answer there is none yet, hence the test.
        if (section_) section_->hide();
        return;
    }
    // The cast gives null both for a section made by the shell and when there is no section yet,
    // so in either case control goes on to the steps below.
    if (auto* least = qobject_cast<RunningNowSection*>(section_)) {
        least->setOps(*ops_);
        least->show();
        return;
    }
    // The shell's section is made once and takes each later answer in place, so a menu, the keyboard
    // and a running action in it stay.
    if (section_) {
        if (makeSection_.update) makeSection_.update(section_, *ops_);
        section_->show();
        return;
    }
    QWidget* made = makeSection_.make ? makeSection_.make(*ops_, content_) : nullptr;
    // Used when no make function was given or when it returned null, so the page has a list in
    // either case. On later calls the cast above recognises this section.
    if (!made) made = new RunningNowSection(*ops_, content_);
    // Inserted at the failure text's own position, which puts the section above that text and
    // above the stretch that closes the column.
    column_->insertWidget(column_->indexOf(failure_), made);
    made->show();
    section_ = made;
}

// --- Library -------------------------------------------------------------------------------------------------

const QList<std::pair<QString, QString>>& LibraryView::kinds() {
    static const QList<std::pair<QString, QString>> list = {{QStringLiteral("all"), QStringLiteral("All")},
                                                            {QStringLiteral("report"), QStringLiteral("Reports")},
                                                            {QStringLiteral("plan"), QStringLiteral("Plans")},
                                                            {QStringLiteral("dashboard"), QStringLiteral("Dashboards")},
                                                            {QStringLiteral("notes"), QStringLiteral("Notes")}};
    return list;
}

QString LibraryView::byline(const QLPageCard& card) { return card.by + QStringLiteral(", ") + relativeDateText(card.updatedAt); }

LibraryView::LibraryView(API api, Preferences& preferences, std::function<void(const QLPageCard&)> openPage, QWidget* parent)
    : ReadingPage(parent), api_(std::move(api)), openPage_(std::move(openPage)) {
    setObjectName(QStringLiteral("library"));
    setWindowTitle(QStringLiteral("Library"));
    QWidget* content = nullptr;
    QVBoxLayout* column = scrollColumn(this, &content, 12);
    column->addWidget(new QLTipRow(preferences, {QLTip::library()}, content));
    auto* menuLine = new QHBoxLayout;
    menuLine->setContentsMargins(0, 0, 0, 4);
    auto* menuLabel = new QLText(QStringLiteral("Kind"), QLFont::body(), QLText::Tone::primary, 1, content);
    menuLine->addWidget(menuLabel);
    menuLine->addStretch(1);
    kindMenu_ = new QComboBox(content);
    kindMenu_->setObjectName(QStringLiteral("library.kind"));
    kindMenu_->setAccessibleName(QStringLiteral("Kind"));
    for (const auto& [value, label] : kinds()) kindMenu_->addItem(label, value);
    // Connected after the items are added. A combo box selects its first item when it is filled
    // and reports that change; had the connection been there already, setKind could have called
    // render() before the rows, the empty state and the error text exist.
    connect(kindMenu_, &QComboBox::currentIndexChanged, this, [this](int index) { setKind(kindMenu_->itemData(index).toString()); });
    menuLine->addWidget(kindMenu_);
    column->addLayout(menuLine);
    rows_ = new QWidget(content);
    rows_->setObjectName(QStringLiteral("library.rows"));
    auto* rowsColumn = new QVBoxLayout(rows_);
    rowsColumn->setContentsMargins(0, 0, 0, 0);
    rowsColumn->setSpacing(0);
    empty_ = new QWidget(rows_);
    empty_->setObjectName(QStringLiteral("library.empty"));
    auto* stack = new QVBoxLayout(empty_);
    stack->setContentsMargins(0, 32, 0, 32);
    stack->setSpacing(8);
    auto* icon = new QLabel(empty_);
    icon->setPixmap(Glyphs::pixmap("books.vertical", 40, Color::secondary(), devicePixelRatioF()));
    stack->addWidget(icon, 0, Qt::AlignHCenter);
    auto* title = new QLText(QStringLiteral("Nothing here yet"), QLFont::title2(QFont::DemiBold), QLText::Tone::primary, 1, empty_);
    title->setAlignment(Qt::AlignHCenter);
    stack->addWidget(title);
    auto* words = new QLText(QStringLiteral("Reports, plans and notes your bots make show up here."), QLFont::body(), QLText::Tone::secondary, 0, empty_);
    words->setAlignment(Qt::AlignHCenter);
    stack->addWidget(words);
    empty_->setAccessibleName(QStringLiteral("Nothing here yet"));
    // The empty state, the list and the error text share one column, so an error stands below the
    // pages that are still listed.
    rowsColumn->addWidget(empty_);
    list_ = new KeyedRows(KeyedRows::Look{Qt::Vertical, 0, 0}, rows_);
    rowsColumn->addWidget(list_);
    errorText_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0, rows_);
    errorText_->setObjectName(QStringLiteral("library.error"));
    rowsColumn->addWidget(errorText_);
    column->addWidget(rows_);
    column->addStretch(1);
    // The button calls the same load() as F5 and the show event, so there is one way to read the
    // pages.
    addRefresh(this, [this] { load(); });
    render();
}

void LibraryView::setKind(const QString& kind) {
    // Also ends the echo from the menu. For setKind("plan"), kind_ is stored first, then the menu
    // moves to index 2 and its signal calls setKind("plan") again; that call returns here, and the
    // outer one draws once.
    if (kind_ == kind) return;
    kind_ = kind;
    const int index = kindMenu_->findData(kind);
    // findData gives -1 for a value the menu does not hold. The menu then keeps its entry, while
    // the list is still filtered by the new kind.
    if (index >= 0 && kindMenu_->currentIndex() != index) kindMenu_->setCurrentIndex(index);
    render();
}

// Reads the pages of every kind in one request. The filter is applied in render(), so choosing
// another kind redraws from pages_ without asking the server.
void LibraryView::load() {
    [](QPointer<LibraryView> self, API api, quint64 read) -> QCoro::Task<> {
        std::optional<QLPageList> answer;
        std::optional<QString> failed;
        try {
            answer = co_await api.get<QLPageList>(QStringLiteral("/api/world/pages"), 20);
        } catch (const Failure& failure) {
            failed = failure.text();
        } catch (...) {
            failed = QStringLiteral("The server sent something unreadable.");
        }
        if (!self || !self->reads_.land(read)) co_return;
        if (answer) {
            self->pages_ = answer->pages;
            self->error_.reset();
        } else {
            // pages_ is not cleared, so the pages from the last good read stay listed with the
            // error under them.
            self->error_ = failed;
        }
        self->loaded_ = true;
        self->render();
        Q_EMIT self->loaded();
    }(this, api_, reads_.leave());
}

void LibraryView::render() {
    const QList<QLPageCard> shown = HomeRules::pagesOfKind(pages_, kind_);
    // Appears only after a read has ended and without an error, so neither a page still loading
    // nor a failed read claims that there is nothing. A kind without pages shows it as well.
    empty_->setVisible(loaded_ && shown.isEmpty() && !error_);
    // Fills a row from a card, both for a row just made and for one that is kept, so it depends on
    // the object names given where the row is built below.
    const auto show = [this](QLRowButton* row, const QLPageCard& card) {
        row->findChild<QLText*>(QStringLiteral("library.title"))->setText(card.title);
        // Rows made for a card without a summary have no such text; the title and the byline are
        // in every row and are used without a test.
        if (auto* summary = row->findChild<QLText*>(QStringLiteral("library.summary"))) summary->setText(card.summary);
        row->findChild<QLText*>(QStringLiteral("library.byline"))->setText(byline(card));
        row->setAccessibleName(card.title);
        // The kind is remembered on the row so that the icon is drawn again only when it changes.
        // A new row has no such property, which reads as an empty string, so any non-empty kind
        // gets its icon on the first call.
        if (row->property("kind").toString() != card.kind) {
            row->setProperty("kind", card.kind);
            // A kind without a known symbol clears the label, so a kept row does not go on showing
            // the icon of its former kind.
            const std::optional<SymbolName> symbol = SymbolName::find(HomeRules::pageSymbol(card.kind));
            auto* icon = row->findChild<QLabel*>(QStringLiteral("library.icon"));
            // At the size of the title's body text, as a symbol on the title's line stands.
            if (symbol) icon->setPixmap(Glyphs::pixmap(*symbol, QLFont::body().pixelSize(), Color::secondary(), devicePixelRatioF()));
            else icon->clear();
        }
    };
    // The summary line is made with the row: a page whose summary comes or goes gets a new row.
    list_->setItems<QLRowButton>(
        shown, [](const QLPageCard& card) -> QString { return card.id + (card.summary.isEmpty() ? QString() : QStringLiteral("\x1fsummary")); },
        [this, &show](const QLPageCard& card) {
            auto* label = new QWidget;
            auto* stack = new QVBoxLayout(label);
            stack->setContentsMargins(0, 10, 0, 10);
            stack->setSpacing(3);
            auto* titleLine = new QHBoxLayout;
            titleLine->setSpacing(6);
            auto* icon = new QLabel(label);
            icon->setObjectName(QStringLiteral("library.icon"));
            titleLine->addWidget(icon);
            auto* title = new QLText(QString(), QLFont::body(QFont::Medium), QLText::Tone::primary, 2, label);
            title->setObjectName(QStringLiteral("library.title"));
            titleLine->addWidget(title, 1);
            stack->addLayout(titleLine);
            // This test must agree with the one in the row's key. Together they ensure that a row
            // has a summary text exactly when its card had a summary as the row was made.
            if (!card.summary.isEmpty()) {
                auto* summary = new QLText(QString(), QLFont::caption(), QLText::Tone::secondary, 2, label);
                summary->setObjectName(QStringLiteral("library.summary"));
                stack->addWidget(summary);
            }
            auto* by = new QLText(QString(), QLFont::caption2(), QLText::Tone::tertiary, 1, label);
            by->setObjectName(QStringLiteral("library.byline"));
            stack->addWidget(by);
            auto* row = new QLRowButton(label);
            row->setObjectName(QStringLiteral("library.row.") + card.id);
            // Copied for the click handler, which runs long after the card passed to this function
            // may be gone.
            const QString id = card.id;
            // The page as last read, not as it was when the row was made.
            connect(row, &QAbstractButton::clicked, this, [this, id] {
                // Searches all the pages read, not just those of the chosen kind, and returns at
                // the first match. If the id is no longer there, or no callback has been set, the
                // click does nothing.
                for (const QLPageCard& page : std::as_const(pages_))
                    if (page.id == id && openPage_) return openPage_(page);
            });
            show(row, card);
            return row;
        },
        show);
    errorText_->setVisible(error_.has_value());
    if (error_) errorText_->setText(*error_);
}

QWidget* makeLibraryPage(API api, Preferences& preferences, MarkdownMemo& memo, QWidget* parent) {
    // Made with an empty callback because each needs the other: the stack takes the list as its
    // root, and the callback needs the stack. It is set below, once the stack exists.
    auto* list = new LibraryView(api, preferences, {});
    auto* stack = new NavStack(list, parent);
    stack->setWindowTitle(QStringLiteral("Library"));
    // The destination function runs later, each time a page is opened, and uses the memo through
    // this pointer. The memo must therefore outlive the stack.
    MarkdownMemo* memoPointer = &memo;
    stack->addDestination<LibraryPagePush>([api, memoPointer](const LibraryPagePush& page) -> QWidget* {
        return new HomePageView(api, *memoPointer, page.id, page.title);
    });
    // The callback is kept by the list, so it holds the stack weakly: once the stack is destroyed
    // the guard is null and a click pushes nothing.
    QPointer<NavStack> guard(stack);
    // The list is the stack's root: its rows push on the stack that holds it.
    list->setOpenPage([guard](const QLPageCard& card) {
        if (guard) guard->push(LibraryPagePush{card.id, card.title});
    });
    return stack;
}
