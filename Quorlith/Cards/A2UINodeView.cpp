#include "Quorlith/Cards/A2UINodeView.h"

#include "Quorlith/Cards/A2UIButton.h"
#include "Quorlith/Cards/A2UIChoiceList.h"
#include "Quorlith/Cards/A2UIContext.h"
#include "Quorlith/Cards/A2UIDateRow.h"
#include "Quorlith/Cards/A2UIDetailRow.h"
#include "Quorlith/Cards/A2UIFitLayout.h"
#include "Quorlith/Cards/A2UITextView.h"
#include "Quorlith/Design/QLRow.h"

#include <QHash>
#include <QVBoxLayout>

#include <algorithm>

namespace A2UINodeView {

namespace {

QWidget* node(A2UIContext* ctx, const QString& id, int depth, QWidget* parent, int& budget);

// Each drawn node names the component it draws, so a later surface finds the widget of each id.
constexpr char nodeId[] = "a2uiNode";

// A column: children stacked with no spacing; a button gets 12 above it.
QWidget* column(A2UIContext* ctx, const A2UIComponent& component, int depth, QWidget* parent, int& budget) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const QString& id : component.childIDs()) {
        QWidget* child = node(ctx, id, depth + 1, box, budget);
        if (!child) continue;
        const A2UIComponent* drawn = ctx->surface().component(id);
        const bool button = drawn && drawn->kind == A2UIKind::button;
        if (button) layout->addSpacing(12);
        layout->addWidget(child, 0, button ? Qt::AlignLeft : Qt::Alignment());
    }
    layout->addStretch(1);  // spare height goes below the children, never between them
    return box;
}

// A row: side by side 8 apart when they fit, else stacked with no spacing; 12 above the whole row.
QWidget* row(A2UIContext* ctx, const A2UIComponent& component, int depth, QWidget* parent, int& budget) {
    auto* box = new QWidget(parent);
    auto* layout = new A2UIFitLayout(8, 0, box);
    layout->setContentsMargins(0, 12, 0, 0);
    for (const QString& id : component.childIDs())
        if (QWidget* child = node(ctx, id, depth + 1, box, budget)) layout->addWidget(child);
    return box;
}

// Every node drawn spends one of the card's budget, the same the tree check spends, so a drawing
// reaches no more nodes than the check let through, whatever surface the context holds.
QWidget* drawNode(A2UIContext* ctx, const QString& id, int depth, QWidget* parent, int& budget);

QWidget* node(A2UIContext* ctx, const QString& id, int depth, QWidget* parent, int& budget) {
    QWidget* drawn = drawNode(ctx, id, depth, parent, budget);
    if (drawn) drawn->setProperty(nodeId, id);
    return drawn;
}

QWidget* drawNode(A2UIContext* ctx, const QString& id, int depth, QWidget* parent, int& budget) {
    if (depth > A2UISurface::maxDepth || budget <= 0) return nullptr;
    --budget;
    const A2UIComponent* component = ctx->surface().component(id);
    if (!component) return nullptr;
    switch (component->kind) {
    case A2UIKind::column: return column(ctx, *component, depth, parent, budget);
    case A2UIKind::row: return row(ctx, *component, depth, parent, budget);
    case A2UIKind::text: {
        if (component->props.value(QStringLiteral("variant")) == QJsonValue(QStringLiteral("heading")) &&
            repeatsLeadIn(ctx->textOf(*component, "text"), ctx->leadIn()))
            return nullptr;
        return new A2UITextView(ctx, *component, parent);
    }
    case A2UIKind::option: return nullptr;
    case A2UIKind::choicePicker: return new A2UIChoiceList(ctx, *component, parent);
    case A2UIKind::dateTimeInput: return new A2UIDateRow(ctx, *component, parent);
    case A2UIKind::button: return new A2UIButton(ctx, *component, parent);
    case A2UIKind::detailRow: return new A2UIDetailRow(ctx, *component, parent);
    case A2UIKind::divider: return new QLRowDivider(0, parent);
    }
    return nullptr;
}

// Whether a component draws as it did: the same component, and the same components it draws from
// (a button's label, a choice list's options). A column or row is compared by itself only.
bool drawsAsBefore(const A2UISurface& before, const A2UISurface& after, const QString& id) {
    const A2UIComponent* was = before.component(id);
    const A2UIComponent* now = after.component(id);
    if (!was || !now || !(*was == *now)) return false;
    const auto same = [&](const QString& other) {
        const A2UIComponent* a = before.component(other);
        const A2UIComponent* b = after.component(other);
        return (!a && !b) || (a && b && *a == *b);
    };
    if (now->kind == A2UIKind::button) return same(now->props.value(QStringLiteral("child")).toString());
    if (now->kind == A2UIKind::choicePicker) {
        // One list: the ids are made afresh by each call.
        const QStringList children = now->childIDs();
        return std::all_of(children.cbegin(), children.cend(), same);
    }
    return true;
}

bool isContainer(const A2UIComponent* component) {
    return component && (component->kind == A2UIKind::column || component->kind == A2UIKind::row);
}

// Out of the tree at once (a press inside it may still be on the stack, so it is deleted later).
void retire(QWidget* drawn) {
    drawn->hide();
    drawn->setParent(nullptr);
    drawn->deleteLater();
}

QWidget* refreshNode(A2UIContext* ctx, const A2UISurface& before, const QString& id, QWidget* drawn, int depth,
                     QWidget* parent) {
    const A2UISurface& after = ctx->surface();
    const bool same = drawsAsBefore(before, after, id);
    if (!same || !isContainer(after.component(id))) {
        if (same) return drawn;
        int budget = A2UISurface::maxVisits;
        return node(ctx, id, depth, parent, budget);
    }
    // The same column or row: each child brought up to date where it stands.
    QHash<QString, QWidget*> children;
    for (QWidget* child : drawn->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (const QVariant named = child->property(nodeId); named.isValid()) children.insert(named.toString(), child);
    for (const QString& childId : after.component(id)->childIDs()) {
        QWidget* child = children.value(childId);
        const A2UIComponent* was = before.component(childId);
        const A2UIComponent* now = after.component(childId);
        // A child that was not drawn and would be now, or that turns into a button or from one (a
        // button stands apart in a column), changes its container's drawing.
        const bool wasButton = was && was->kind == A2UIKind::button;
        const bool isButton = now && now->kind == A2UIKind::button;
        if ((!child && !drawsAsBefore(before, after, childId)) || wasButton != isButton) {
            int budget = A2UISurface::maxVisits;
            return node(ctx, id, depth, parent, budget);
        }
        if (!child) continue;
        QWidget* fresh = refreshNode(ctx, before, childId, child, depth + 1, drawn);
        if (fresh == child) continue;
        if (fresh) {
            delete drawn->layout()->replaceWidget(child, fresh);
        } else {
            drawn->layout()->removeWidget(child);
        }
        retire(child);
    }
    return drawn;
}

}

QWidget* refresh(A2UIContext* ctx, const A2UISurface& before, QWidget* drawn, QWidget* parent) {
    return refreshNode(ctx, before, QStringLiteral("root"), drawn, 0, parent);
}

QWidget* make(A2UIContext* ctx, const QString& id, int depth, QWidget* parent) {
    int budget = A2UISurface::maxVisits;
    return node(ctx, id, depth, parent, budget);
}

QString normalizedWords(const QString& text) {
    QString spaced = text.toLower();
    for (QChar& c : spaced)
        if (!c.isLetterOrNumber()) c = QLatin1Char(' ');
    return spaced.split(QLatin1Char(' '), Qt::SkipEmptyParts).join(QLatin1Char(' '));
}

bool repeatsLeadIn(const QString& heading, const std::optional<QString>& leadIn) {
    const QString words = normalizedWords(heading);
    if (words.isEmpty() || !leadIn) return false;
    const QString haystack = QLatin1Char(' ') + normalizedWords(*leadIn) + QLatin1Char(' ');
    return haystack.contains(QString(QLatin1Char(' ') + words + QLatin1Char(' ')));
}

}
