#include "Quorlith/Business/BusinessFieldPage.h"

#include "Quorlith/Design/NavStack.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLSwitch.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/ScrollColumn.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/Business/BusinessStore.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QShortcut>
#include <QShowEvent>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {
constexpr int fieldColumnWidth = 680;
const QString fieldTimeForm = QStringLiteral("HH:mm");

QTimeEdit* timeEdit(const QTime& time, const QString& name, QWidget* parent) {
    auto* edit = new QTimeEdit(time, parent);
    edit->setDisplayFormat(fieldTimeForm);
    edit->setAccessibleName(name);
    return edit;
}
}  // namespace

BusinessFieldPage::BusinessFieldPage(BusinessStore& store, BusinessField field, bool embedded, QWidget* parent)
    : QWidget(parent), store_(store), field_(std::move(field)), embedded_(embedded) {
    setObjectName(QStringLiteral("business.fieldPage"));
    setWindowTitle(field_.title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(20, 10, 20, 0);
    bar->addWidget(new QLText(field_.title, QLFont::headline(), QLText::Tone::primary, 1, this), 1);
    saveButton_ = new QLTextButton(QStringLiteral("Save"), QLTextButtonStyle{false, QLFont::body(QFont::DemiBold)}, this);
    saveButton_->setObjectName(QStringLiteral("businessfield.save"));
    saveButton_->setToolTip(QStringLiteral("Save (Ctrl+S)"));
    connect(saveButton_, &QAbstractButton::clicked, this, &BusinessFieldPage::save);
    bar->addWidget(saveButton_);
    layout->addLayout(bar);
    auto* shortcut = new QShortcut(QKeySequence::Save, this);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, &BusinessFieldPage::save);

    const ScrollColumn scrolled = makeScrollColumn(
        this, {.margins = {20, 20, 20, 20}, .spacing = 12, .maximumWidth = fieldColumnWidth, .place = ScrollColumnLook::Place::centred});
    QScrollArea* scroll = scrolled.area;
    QWidget* column = scrolled.content;
    QVBoxLayout* columnLayout = scrolled.column;
    auto* editorHolder = new QWidget(column);
    editor_ = new QVBoxLayout(editorHolder);
    editor_->setContentsMargins(0, 0, 0, 0);
    editor_->setSpacing(0);
    columnLayout->addWidget(editorHolder);
    failure_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::red, 0, column);
    failure_->setObjectName(QStringLiteral("businessfield.failure"));
    failure_->hide();
    columnLayout->addWidget(failure_);
    if (field_.source && field_.source->label && !field_.source->label->isEmpty()) {
        const QString label = *field_.source->label;
        columnLayout->addWidget(new QLText(label.left(1).toUpper() + label.mid(1) + QLatin1Char('.'), QLFont::footnote(), QLText::Tone::secondary, 0, column));
    }
    columnLayout->addWidget(new QLText(QStringLiteral("Every bot uses this."), QLFont::footnote(), QLText::Tone::secondary, 0, column));
    columnLayout->addStretch(1);
    layout->addWidget(scroll, 1);
    load();
}

void BusinessFieldPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Filled again each time it shows; the first showing was filled when it was made.
    if (!event->spontaneous() && property("shownOnce").toBool()) load();
    setProperty("shownOnce", true);
}

void BusinessFieldPage::load() {
    if (field_.key == QLatin1String("hours")) hours_ = BusinessFieldValues::hoursFrom(field_.value);
    else if (field_.key == QLatin1String("services")) services_ = BusinessFieldValues::servicesFrom(field_.value);
    buildEditor();
    if (text_) text_->setPlainText(BusinessFieldValues::textFrom(field_));
}

void BusinessFieldPage::buildEditor() {
    while (QLayoutItem* item = editor_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    text_ = nullptr;
    QWidget* holder = editor_->parentWidget();
    if (field_.key == QLatin1String("hours")) {
        for (int i = 0; i < hours_.size(); ++i) {
            const BusinessFieldValues::Day& day = hours_.at(i);
            const QString label = BusinessFieldValues::dayLabel(day.id);
            auto* row = new QWidget(holder);
            row->setMinimumHeight(52);
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(8);
            auto* name = new QLText(label, QLFont::body(), QLText::Tone::primary, 1, row);
            name->setFixedWidth(44);
            line->addWidget(name);
            auto* closed = new QLText(QStringLiteral("Closed"), QLFont::body(), QLText::Tone::secondary, 1, row);
            line->addWidget(closed);
            QTimeEdit* opens = timeEdit(day.open, QStringLiteral("Opens ") + label, row);
            auto* to = new QLText(QStringLiteral("to"), QLFont::body(), QLText::Tone::secondary, 1, row);
            QTimeEdit* closes = timeEdit(day.close, QStringLiteral("Closes ") + label, row);
            line->addWidget(opens);
            line->addWidget(to);
            line->addWidget(closes);
            line->addStretch(1);
            auto* open = new QLSwitch(row);
            open->setObjectName(QStringLiteral("businessfield.open.") + day.id);
            open->setAccessibleName(QStringLiteral("Open ") + label);
            open->setChecked(!day.closed);
            line->addWidget(open);
            const auto show = [closed, opens, to, closes](bool isClosed) {
                closed->setVisible(isClosed);
                opens->setVisible(!isClosed);
                to->setVisible(!isClosed);
                closes->setVisible(!isClosed);
            };
            show(day.closed);
            connect(open, &QAbstractButton::toggled, this, [this, i, show](bool on) {
                hours_[i].closed = !on;
                show(!on);
            });
            connect(opens, &QTimeEdit::timeChanged, this, [this, i](const QTime& time) { hours_[i].open = time; });
            connect(closes, &QTimeEdit::timeChanged, this, [this, i](const QTime& time) { hours_[i].close = time; });
            editor_->addWidget(row);
            editor_->addWidget(new QLRowDivider(0, holder));
        }
        return;
    }
    if (field_.key == QLatin1String("services")) {
        for (const BusinessFieldValues::Service& service : services_) addServiceRow(service);
        auto* add = new QLTextButton(QStringLiteral("Add a service"), QLTextButtonStyle{false, QLFont::subheadline(QFont::DemiBold)}, holder);
        add->setObjectName(QStringLiteral("businessfield.addService"));
        connect(add, &QAbstractButton::clicked, this, [this, add] {
            services_.append(BusinessFieldValues::Service{});
            editor_->removeWidget(add);
            addServiceRow(services_.last());
            editor_->addWidget(add, 0, Qt::AlignLeft);
        });
        editor_->addWidget(add, 0, Qt::AlignLeft);
        return;
    }
    text_ = new QPlainTextEdit(holder);
    text_->setObjectName(QStringLiteral("businessfield.text"));
    text_->setPlaceholderText(field_.title);
    text_->setAccessibleName(field_.title);
    text_->setTabChangesFocus(true);
    const int line = text_->fontMetrics().lineSpacing();
    text_->setMinimumHeight(line * 3 + 20);
    text_->setMaximumHeight(line * 10 + 20);
    editor_->addWidget(text_);
    if (BusinessFieldValues::isListKey(field_.key))
        editor_->addWidget(new QLText(QStringLiteral("One per line."), QLFont::footnote(), QLText::Tone::secondary, 0, holder));
}

void BusinessFieldPage::addServiceRow(const BusinessFieldValues::Service& service) {
    QWidget* holder = editor_->parentWidget();
    auto* row = new QWidget(holder);
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 10, 0, 10);
    column->setSpacing(6);
    auto* line = new QHBoxLayout;
    auto* name = new QLineEdit(service.name, row);
    name->setPlaceholderText(QStringLiteral("Service"));
    name->setAccessibleName(QStringLiteral("Service"));
    auto* price = new QLineEdit(service.price, row);
    price->setPlaceholderText(QStringLiteral("Price"));
    price->setAccessibleName(QStringLiteral("Price"));
    price->setAlignment(Qt::AlignRight);
    price->setMaximumWidth(100);
    line->addWidget(name, 1);
    line->addWidget(price);
    column->addLayout(line);
    auto* share = new QLSwitch(QStringLiteral("Bots may quote this price"), row);
    share->setAccessibleName(QStringLiteral("Bots may quote this price"));
    share->setFont(QLFont::subheadline());
    share->setChecked(service.share);
    column->addWidget(share, 0, Qt::AlignLeft);
    auto* divider = new QLRowDivider(0, holder);
    const QUuid id = service.id;
    const auto find = [this, id]() -> BusinessFieldValues::Service* {
        for (BusinessFieldValues::Service& entry : services_)
            if (entry.id == id) return &entry;
        return nullptr;
    };
    connect(name, &QLineEdit::textEdited, this, [find](const QString& text) {
        if (auto* entry = find()) entry->name = text;
    });
    connect(price, &QLineEdit::textEdited, this, [find](const QString& text) {
        if (auto* entry = find()) entry->price = text;
    });
    connect(share, &QAbstractButton::toggled, this, [find](bool on) {
        if (auto* entry = find()) entry->share = on;
    });
    // Deleting a row is its context menu, from the pointer or the menu key.
    row->setContextMenuPolicy(Qt::CustomContextMenu);
    share->setContextMenuPolicy(Qt::CustomContextMenu);
    const auto menu = [this, row, divider, id](QWidget* from, const QPoint& at) {
        auto* actions = new QMenu(row);
        actions->setAttribute(Qt::WA_DeleteOnClose);
        // The row may be gone by the time the menu is answered (the page filled again).
        actions->addAction(QStringLiteral("Delete"), this, [this, id, row = QPointer<QWidget>(row), divider = QPointer<QWidget>(divider)] {
            services_.removeIf([id](const BusinessFieldValues::Service& entry) { return entry.id == id; });
            for (QWidget* gone : {row.data(), divider.data()}) {
                if (!gone) continue;
                gone->hide();
                gone->deleteLater();
            }
        });
        actions->popup(from->mapToGlobal(at));
    };
    connect(row, &QWidget::customContextMenuRequested, this, [row, menu](const QPoint& at) { menu(row, at); });
    connect(share, &QWidget::customContextMenuRequested, this, [share, menu](const QPoint& at) { menu(share, at); });
    editor_->addWidget(row);
    editor_->addWidget(divider);
}

QJsonValue BusinessFieldPage::value() const {
    if (field_.key == QLatin1String("hours")) return BusinessFieldValues::hoursValue(hours_);
    if (field_.key == QLatin1String("services")) return BusinessFieldValues::servicesValue(services_);
    return BusinessFieldValues::textValue(field_, text_ ? text_->toPlainText() : QString());
}

void BusinessFieldPage::save() {
    if (phase_.is(QLButtonPhase::Case::loading)) return;
    setPhase(QLButtonPhase::loading());
    [](QPointer<BusinessFieldPage> self, QPointer<BusinessStore> store, QString key, QJsonValue value) -> QCoro::Task<> {
        if (!store) co_return;
        const std::optional<QString> words = co_await store->save(std::move(key), std::move(value));
        if (!self) co_return;
        if (words) {
            self->setPhase(QLButtonPhase::failure(QStringLiteral("Not saved. ") + *words));
            co_return;
        }
        self->setPhase(QLButtonPhase::success());
        if (!self->embedded_)
            if (auto* stack = qobject_cast<NavStack*>(self->parentWidget())) stack->dismiss(self);
    }(this, &store_, field_.key, value());
}

void BusinessFieldPage::setPhase(QLButtonPhase phase) {
    phase_ = std::move(phase);
    const bool loading = phase_.is(QLButtonPhase::Case::loading);
    saveButton_->setText(loading ? QStringLiteral("Saving") : QStringLiteral("Save"));
    saveButton_->setAccessibleName(saveButton_->text());
    saveButton_->setEnabled(!loading);
    failure_->setVisible(phase_.is(QLButtonPhase::Case::failure));
    failure_->setText(phase_.sentence());
}

#include "moc_BusinessFieldPage.cpp"
