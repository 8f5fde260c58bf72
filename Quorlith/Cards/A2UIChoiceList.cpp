/*
 * Builds a row for each option once, in the constructor, and afterwards only updates which rows
 * are selected. The selection itself lives in the context's model, not here: a tap runs pick,
 * which writes a new array through setData, and the resulting dataChanged brings refresh back to
 * read it. An action is pressed after that write.
 */
#include "Quorlith/Cards/A2UIChoiceList.h"

#include "Quorlith/Cards/A2UIContext.h"
#include "Quorlith/Cards/A2UIOptionRow.h"
#include "Quorlith/Design/QLRow.h"

#include <QJsonArray>
#include <QPointer>
#include <QVBoxLayout>

A2UIChoiceList::A2UIChoiceList(A2UIContext* ctx, A2UIComponent component, QWidget* parent)
    : QWidget(parent), ctx_(ctx), component_(std::move(component)) {
    setObjectName(ctx_->prefix() + QLatin1Char('.') + component_.id);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QList<const A2UIComponent*> options;
    for (const QString& id : component_.childIDs()) {
        const A2UIComponent* option = ctx_->surface().component(id);
        // Ids that name no component, or one of another kind, get no row. The pointers lead into
        // the context's surface and are used only inside this constructor.
        if (option && option->kind == A2UIKind::option) options.append(option);
    }
    const QStringList selected = selectedValues();
    for (qsizetype i = 0; i < options.size(); ++i) {
        const A2UIComponent& option = *options.at(i);
        const QJsonValue value = option.props.value(QStringLiteral("value"));
        const QJsonValue label = option.props.value(QStringLiteral("label"));
        const QJsonValue detail = option.props.value(QStringLiteral("detail"));
        // An option without a string value goes by its component id, and that id is then what pick
        // writes to the model.
        const QString picked = value.isString() ? value.toString() : option.id;
        // values_ and rows_ grow together; refresh pairs them by index.
        values_.append(picked);
        QPointer<A2UIChoiceList> self(this);
        auto* row = new A2UIOptionRow(label.isString() ? label.toString() : picked,
                                      detail.isString() ? std::optional<QString>(detail.toString()) : std::nullopt,
                                      selected.contains(picked), ctx_->interactive(),
                                      ctx_->prefix() + QStringLiteral(".option.") + picked,
                                      [self, picked] {
                                          // The selection is read at the tap, so the row never
                                          // works from the one it was built with.
                                          if (self) self->pick(picked, self->selectedValues());
                                      },
                                      this);
        rows_.append(row);
        layout->addWidget(row);
        if (i + 1 < options.size()) layout->addWidget(new QLRowDivider(0, this));
    }
    connect(ctx_, &A2UIContext::dataChanged, this, &A2UIChoiceList::refresh);
}

bool A2UIChoiceList::isMultiple() const {
    return component_.props.value(QStringLiteral("variant")) == QJsonValue(QStringLiteral("multipleSelection"));
}

QStringList A2UIChoiceList::selectedValues() const {
    QStringList values;
    const std::optional<QString> path = component_.valuePath();
    if (!path) return values;
    const std::optional<QJsonValue> bound = ctx_->data().value(*path);
    // A missing or non-array value counts as nothing selected.
    if (!bound || !bound->isArray()) return values;
    for (const QJsonValue& entry : bound->toArray())
        if (entry.isString()) values.append(entry.toString());
    return values;
}

void A2UIChoiceList::pick(const QString& value, const QStringList& current) {
    const std::optional<QString> path = component_.valuePath();
    if (!path || !ctx_->interactive()) return;
    QStringList next = current;
    if (isMultiple()) {
        // removeOne tells whether it found the value, which makes this a toggle: with a and b
        // selected, picking b leaves a, and picking c gives a, b, c. A single-choice list would
        // hold just c.
        if (!next.removeOne(value)) next.append(value);
    } else {
        next = {value};
    }
    A2UIDataModel model = ctx_->data();
    model.set(QJsonArray::fromStringList(next), *path);
    ++picked_;
    // The press may settle the card and rebuild it, so it reads copies, not this list.
    const A2UIComponent component = component_;
    QPointer<A2UIContext> ctx(ctx_);
    // Picking the selected row of a single-choice list writes an equal model, so no dataChanged
    // follows, yet the action below is still pressed.
    ctx->setData(model, true);
    // The views that answer dataChanged may have destroyed the context, so it is checked again
    // before the press.
    if (ctx && component.action()) ctx->press(component, model);
}

void A2UIChoiceList::refresh() {
    const QStringList selected = selectedValues();
    for (qsizetype i = 0; i < rows_.size(); ++i) rows_.at(i)->setSelected(selected.contains(values_.at(i)), ctx_->picking());
}

#include "moc_A2UIChoiceList.cpp"
