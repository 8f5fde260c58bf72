#include "Quorlith/Home/HomePages.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/NavStack.h"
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
    scrolled.area->setAccessibleName(page->windowTitle());
    outer->addWidget(scrolled.area);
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
    QObject::connect(button, &QToolButton::clicked, page, std::move(refresh));
    button->hide();
    page->setProperty(NavStack::toolbarItemProperty, QVariant::fromValue<QWidget*>(button));
}

void clearLayout(QVBoxLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Out of the tree at once (a search for the new rows finds only them), deleted later.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
}

// A row of a grouped list: a label at the leading edge, a value at the trailing one.
QWidget* labelled(const QString& label, const QString& value, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 10, 0, 10);
    line->addWidget(new QLText(label, QLFont::body(), QLText::Tone::primary, 1, row), 1);
    auto* figure = new QLText(value, QLFont::body(), QLText::Tone::primary, 1, row);
    figure->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(figure);
    row->setAccessibleName(label + QStringLiteral(", ") + value);
    return row;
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
    setWindowTitle(title);
    QVBoxLayout* column = scrollColumn(this, nullptr);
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
    render();
}

QString HomePageView::path(const QString& id) { return QStringLiteral("/api/world/pages/") + API::encodePathSegment(id); }

std::optional<QString> HomePageView::pageText() const { return data_ ? HomeRules::pageText(*data_) : std::nullopt; }

void HomePageView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) load();
}

void HomePageView::load() {
    [](QPointer<HomePageView> self, API api, QString path) -> QCoro::Task<> {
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
        if (!self) co_return;
        if (answer) {
            self->data_ = answer;
            if (!HomeRules::pageText(*answer)) self->error_ = QStringLiteral("Could not read this page.");
        } else {
            self->error_ = failed;
        }
        self->render();
        Q_EMIT self->loaded();
    }(this, api_, path(id_));
}

void HomePageView::render() {
    const std::optional<QString> text = pageText();
    text_->setVisible(bool(text));
    if (text && text_->text() != *text) text_->setText(*text);
    errorText_->setVisible(!text && error_);
    if (!text && error_) errorText_->setText(*error_);
    spinner_->setVisible(!text && !error_);
}

// --- Money detail ----------------------------------------------------------------------------------------

MoneyDetailView::MoneyDetailView(API api, HomeRules::MoneyKind kind, std::optional<StripeMoneyLine> stripe, QWidget* parent)
    : QWidget(parent), api_(std::move(api)), kind_(kind), stripe_(std::move(stripe)) {
    setObjectName(QStringLiteral("home.money"));
    setWindowTitle(kind_ == HomeRules::MoneyKind::mrr ? QStringLiteral("MRR") : QStringLiteral("Collected"));
    column_ = scrollColumn(this, &content_, 24);
    addRefresh(this, [this] { load(); });
    render();
}

void MoneyDetailView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) load();
}

void MoneyDetailView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F5) return load();
    QWidget::keyPressEvent(event);
}

void MoneyDetailView::load() {
    [](QPointer<MoneyDetailView> self, API api) -> QCoro::Task<> {
        std::optional<ReceivablesRead> answer;
        try {
            answer = co_await api.get<ReceivablesRead>(QStringLiteral("/api/world/receivables"), 20);
        } catch (...) {
        }
        if (!self) co_return;
        if (answer) {
            self->rec_ = std::move(answer);
            self->failed_ = false;
        } else {
            self->failed_ = true;
        }
        self->render();
        Q_EMIT self->loaded();
    }(this, api_);
}

void MoneyDetailView::render() {
    clearLayout(column_);
    using HomeRules::moneyText;
    const bool mrr = kind_ == HomeRules::MoneyKind::mrr;

    auto* headline = new QWidget(content_);
    auto* stack = new QVBoxLayout(headline);
    stack->setContentsMargins(0, 6, 0, 6);
    stack->setSpacing(4);
    const QString figure = HomeRules::moneyHeadline(kind_, stripe_);
    auto* amount = new QLText(figure, QLFont::system(30, QFont::Bold), QLText::Tone::primary, 1, headline);
    amount->setObjectName(QStringLiteral("money.amount"));
    stack->addWidget(amount);
    const QString caption = HomeRules::moneyCaption(kind_, stripe_);
    stack->addWidget(new QLText(caption, QLFont::subheadline(), QLText::Tone::secondary, 0, headline));
    headline->setAccessibleName(figure + QStringLiteral(", ") + caption);
    column_->addWidget(headline);
    if (stripe_ && stripe_->state == QLatin1String("read") && stripe_->line) {
        auto* line = new QLText(*stripe_->line, QLFont::subheadline(), QLText::Tone::primary, 0, content_);
        line->setObjectName(QStringLiteral("money.line"));
        column_->addWidget(line);
    }

    const std::optional<ReceivablesRead::Inv> rows =
        rec_ && rec_->invoices && rec_->invoices->rows ? rec_->invoices->rows : std::nullopt;
    if (!mrr && rows) {
        auto* section = new QWidget(content_);
        section->setObjectName(QStringLiteral("money.invoices"));
        auto* group = new QVBoxLayout(section);
        group->setContentsMargins(0, 0, 0, 0);
        group->setSpacing(0);
        group->addWidget(sectionTitle(QStringLiteral("Invoices"), section));
        QList<QWidget*> lines = {labelled(QStringLiteral("Paid in the last 30 days"), moneyText(rows->paid30Cents), section),
                                 labelled(QStringLiteral("Owed"), moneyText(rows->owedCents), section),
                                 labelled(QStringLiteral("Overdue"), moneyText(rows->overdueCents), section)};
        auto* rowGroup = new QLRowGroup(0, section);
        rowGroup->setRows(lines);
        group->addWidget(rowGroup);
        column_->addWidget(section);

        if (!rows->lines.isEmpty()) {
            auto* open = new QWidget(content_);
            open->setObjectName(QStringLiteral("money.open"));
            auto* openColumn = new QVBoxLayout(open);
            openColumn->setContentsMargins(0, 0, 0, 0);
            openColumn->setSpacing(0);
            openColumn->addWidget(sectionTitle(QStringLiteral("Open invoices"), open));
            auto* invoiceRows = new QLRowGroup(0, open);
            QList<QWidget*> invoiceLines;
            for (const ReceivablesRead::Line& invoice : rows->lines) {
                auto* row = new QWidget(invoiceRows);
                row->setObjectName(QStringLiteral("money.invoice.") + invoice.id);
                auto* line = new QHBoxLayout(row);
                line->setContentsMargins(0, 8, 0, 8);
                auto* leading = new QVBoxLayout;
                leading->setSpacing(2);
                const QString title = invoice.client.value_or(invoice.number.value_or(QStringLiteral("Invoice")));
                leading->addWidget(new QLText(title, QLFont::body(), QLText::Tone::primary, 1, row));
                QString due;
                if (invoice.dueDate)
                    due = (invoice.overdue ? QStringLiteral("Overdue since ") : QStringLiteral("Due ")) + *invoice.dueDate;
                if (!due.isEmpty()) leading->addWidget(new QLText(due, QLFont::caption(), QLText::Tone::secondary, 1, row));
                line->addLayout(leading, 1);
                auto* value = new QLabel(moneyText(invoice.amountCents), row);
                value->setFont(QLFont::body());
                QPalette palette = value->palette();
                palette.setColor(QPalette::WindowText, invoice.overdue ? QColor(0xFF, 0x95, 0x00) : Color::ink());
                value->setPalette(palette);
                value->setProperty("overdue", invoice.overdue);
                line->addWidget(value);
                row->setAccessibleName(title + QStringLiteral(", ") + value->text() + (due.isEmpty() ? QString() : QStringLiteral(", ") + due));
                invoiceLines.append(row);
            }
            invoiceRows->setRows(invoiceLines);
            openColumn->addWidget(invoiceRows);
            column_->addWidget(open);
        }
    }
    if (mrr && rec_ && rec_->recurring) {
        const ReceivablesRead::Recurring& recurring = *rec_->recurring;
        auto* section = new QWidget(content_);
        section->setObjectName(QStringLiteral("money.subscriptions"));
        auto* group = new QVBoxLayout(section);
        group->setContentsMargins(0, 0, 0, 0);
        group->setSpacing(0);
        group->addWidget(sectionTitle(QStringLiteral("Subscriptions"), section));
        group->addWidget(labelled(QStringLiteral("Committed recurring"),
                                  recurring.cents ? moneyText(*recurring.cents) : QStringLiteral("Not read"), section));
        group->addWidget(new QLText(recurring.state == QLatin1String("read")
                                        ? QStringLiteral("From active subscriptions in your billing records.")
                                        : QStringLiteral("Recurring is not readable right now."),
                                    QLFont::footnote(), QLText::Tone::secondary, 0, section));
        column_->addWidget(section);
    }
    if (failed_) {
        auto* failure = new QLText(failureText, QLFont::body(), QLText::Tone::secondary, 0, content_);
        failure->setObjectName(QStringLiteral("money.failed"));
        column_->addWidget(failure);
    }
    column_->addStretch(1);
}

// --- Working now -----------------------------------------------------------------------------------------

RunningNowSection::RunningNowSection(const OpsTasksView& ops, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("running.section"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QList<QWidget*> rows;
    auto* group = new QLRowGroup(36, this);
    for (const QList<OpsTaskItem>* list : {&ops.needsYou, &ops.working})
        for (const OpsTaskItem& item : *list) {
            QStringList meta;
            if (item.step) meta.append(*item.step);
            if (!item.kindWords.isEmpty()) meta.append(item.kindWords);
            auto* row = new QLRow(item.title, meta.join(QStringLiteral(", ")), 2, QFont::Normal, nullptr, nullptr, group);
            row->setAccessibleName(item.title);
            rows.append(row);
        }
    group->setRows(rows);
    column->addWidget(group);
    if (rows.isEmpty()) column->addWidget(new QLText(emptyText, QLFont::body(), QLText::Tone::secondary, 0, this));
}

WorkingNowView::WorkingNowView(API api, SectionMaker section, QWidget* parent)
    : QWidget(parent), api_(std::move(api)), section_(std::move(section)) {
    setObjectName(QStringLiteral("home.working"));
    setWindowTitle(QStringLiteral("Working now"));
    column_ = scrollColumn(this, &content_);
    spinner_ = new QLSpinner(this);
    spinner_->setAccessibleName(QStringLiteral("Loading"));
    addRefresh(this, [this] { load(); });
    render();
}

void WorkingNowView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) load();
}

void WorkingNowView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F5) return load();
    QWidget::keyPressEvent(event);
}

void WorkingNowView::load() {
    [](QPointer<WorkingNowView> self, API api) -> QCoro::Task<> {
        std::optional<OpsTasksView> answer;
        try {
            answer = co_await JobRequests::readOpsTasks(api);
        } catch (...) {
        }
        if (!self) co_return;
        self->ops_ = std::move(answer);
        self->loaded_ = true;
        self->render();
        Q_EMIT self->loaded();
    }(this, api_);
}

void WorkingNowView::render() {
    spinner_->setParent(nullptr);
    clearLayout(column_);
    spinner_->setParent(content_);
    if (!loaded_) {
        column_->addWidget(spinner_, 0, Qt::AlignHCenter);
        spinner_->show();
    } else {
        spinner_->hide();
        QWidget* section = ops_ && section_ ? section_(*ops_, content_) : nullptr;
        if (ops_ && !section) section = new RunningNowSection(*ops_, content_);
        if (section) column_->addWidget(section);
        else {
            auto* failure = new QLText(failureText, QLFont::body(), QLText::Tone::secondary, 0, content_);
            failure->setObjectName(QStringLiteral("working.failed"));
            column_->addWidget(failure);
        }
    }
    column_->addStretch(1);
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
    : QWidget(parent), api_(std::move(api)), openPage_(std::move(openPage)) {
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
    connect(kindMenu_, &QComboBox::currentIndexChanged, this, [this](int index) { setKind(kindMenu_->itemData(index).toString()); });
    menuLine->addWidget(kindMenu_);
    column->addLayout(menuLine);
    rows_ = new QWidget(content);
    rows_->setObjectName(QStringLiteral("library.rows"));
    rowsColumn_ = new QVBoxLayout(rows_);
    rowsColumn_->setContentsMargins(0, 0, 0, 0);
    rowsColumn_->setSpacing(0);
    column->addWidget(rows_);
    column->addStretch(1);
    addRefresh(this, [this] { load(); });
    render();
}

void LibraryView::setKind(const QString& kind) {
    if (kind_ == kind) return;
    kind_ = kind;
    const int index = kindMenu_->findData(kind);
    if (index >= 0 && kindMenu_->currentIndex() != index) kindMenu_->setCurrentIndex(index);
    render();
}

void LibraryView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) load();
}

void LibraryView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F5) return load();
    QWidget::keyPressEvent(event);
}

void LibraryView::load() {
    [](QPointer<LibraryView> self, API api) -> QCoro::Task<> {
        std::optional<QLPageList> answer;
        std::optional<QString> failed;
        try {
            answer = co_await api.get<QLPageList>(QStringLiteral("/api/world/pages"), 20);
        } catch (const Failure& failure) {
            failed = failure.text();
        } catch (...) {
            failed = QStringLiteral("The server sent something unreadable.");
        }
        if (!self) co_return;
        if (answer) {
            self->pages_ = answer->pages;
            self->error_.reset();
        } else {
            self->error_ = failed;
        }
        self->loaded_ = true;
        self->render();
        Q_EMIT self->loaded();
    }(this, api_);
}

void LibraryView::render() {
    clearLayout(rowsColumn_);
    const QList<QLPageCard> shown = HomeRules::pagesOfKind(pages_, kind_);
    if (loaded_ && shown.isEmpty() && !error_) {
        auto* empty = new QWidget(rows_);
        empty->setObjectName(QStringLiteral("library.empty"));
        auto* stack = new QVBoxLayout(empty);
        stack->setContentsMargins(0, 32, 0, 32);
        stack->setSpacing(8);
        auto* icon = new QLabel(empty);
        icon->setPixmap(Glyphs::pixmap("books.vertical", 40, Color::secondary(), devicePixelRatioF()));
        stack->addWidget(icon, 0, Qt::AlignHCenter);
        auto* title = new QLText(QStringLiteral("Nothing here yet"), QLFont::title2(QFont::DemiBold), QLText::Tone::primary, 1, empty);
        title->setAlignment(Qt::AlignHCenter);
        stack->addWidget(title);
        auto* words = new QLText(QStringLiteral("Reports, plans and notes your bots make show up here."), QLFont::body(),
                                 QLText::Tone::secondary, 0, empty);
        words->setAlignment(Qt::AlignHCenter);
        stack->addWidget(words);
        empty->setAccessibleName(QStringLiteral("Nothing here yet"));
        rowsColumn_->addWidget(empty);
    }
    auto* group = new QLRowGroup(0, rows_);
    QList<QWidget*> list;
    for (const QLPageCard& card : shown) {
        auto* label = new QWidget;
        auto* stack = new QVBoxLayout(label);
        stack->setContentsMargins(0, 10, 0, 10);
        stack->setSpacing(3);
        auto* titleLine = new QHBoxLayout;
        titleLine->setSpacing(6);
        auto* icon = new QLabel(label);
        const std::optional<SymbolName> symbol = SymbolName::find(HomeRules::pageSymbol(card.kind));
        if (symbol) icon->setPixmap(Glyphs::pixmap(*symbol, 14, Color::secondary(), devicePixelRatioF()));
        titleLine->addWidget(icon);
        titleLine->addWidget(new QLText(card.title, QLFont::body(QFont::Medium), QLText::Tone::primary, 2, label), 1);
        stack->addLayout(titleLine);
        if (!card.summary.isEmpty()) stack->addWidget(new QLText(card.summary, QLFont::caption(), QLText::Tone::secondary, 2, label));
        stack->addWidget(new QLText(byline(card), QLFont::caption2(), QLText::Tone::tertiary, 1, label));
        auto* row = new QLRowButton(label, group);
        row->setObjectName(QStringLiteral("library.row.") + card.id);
        row->setAccessibleName(card.title);
        connect(row, &QAbstractButton::clicked, this, [this, card] {
            if (openPage_) openPage_(card);
        });
        list.append(row);
    }
    group->setRows(list);
    rowsColumn_->addWidget(group);
    if (error_) {
        auto* error = new QLText(*error_, QLFont::footnote(), QLText::Tone::secondary, 0, rows_);
        error->setObjectName(QStringLiteral("library.error"));
        rowsColumn_->addWidget(error);
    }
}

QWidget* makeLibraryPage(API api, Preferences& preferences, MarkdownMemo& memo, QWidget* parent) {
    auto* list = new LibraryView(api, preferences, {});
    auto* stack = new NavStack(list, parent);
    stack->setWindowTitle(QStringLiteral("Library"));
    MarkdownMemo* memoPointer = &memo;
    stack->addDestination<LibraryPagePush>([api, memoPointer](const LibraryPagePush& page) -> QWidget* {
        return new HomePageView(api, *memoPointer, page.id, page.title);
    });
    QPointer<NavStack> guard(stack);
    // The list is the stack's root: its rows push on the stack that holds it.
    list->setOpenPage([guard](const QLPageCard& card) {
        if (guard) guard->push(LibraryPagePush{card.id, card.title});
    });
    return stack;
}
