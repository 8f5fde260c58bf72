#include "Quorlith/Cards/A2UIDataModel.h"
#include "Quorlith/Wire/A2UISurface.h"
#include "Quorlith/Wire/Json.h"
#include "fuzz/FuzzSupport.h"

#include <QJsonArray>
#include <QSet>
#include <QTimeZone>

// A card of a chat message, as a bot wrote it, and its data model. The oracle: a card is refused or
// it stays within the drawing budget (every node reached from the root counted, each visit of a
// component reached along two branches too); a data-model path is refused when it is too long, and a
// value written at a path reads back there unless the write was dropped.
//
// An input that is a JSON array [model, path, value] goes to the data model alone.
namespace {

using FuzzSupport::broken;

const QString catalog = A2UISurface::chatCatalogID(QStringLiteral("https://service.example"));
// What a card may cost to check and to draw, as the product allows it: every component reached counts
// one visit, along "children" and "child" alike.
constexpr int maxVisits = A2UISurface::maxVisits;
constexpr int maxChildren = A2UISurface::maxChildren;
constexpr qsizetype maxPathSegments = 32;
constexpr qsizetype maxPathLength = 1024;

void fail(const char* what) { broken("card", what); }

// Walks the tree as the views draw it; false once the walk goes past the budget.
bool withinBudget(const A2UISurface& surface, const A2UIComponent& node, int depth, int& visits) {
    if (++visits > maxVisits) return false;
    if (depth > A2UISurface::maxDepth) fail("a card deeper than its limit was accepted");
    QStringList next = node.childIDs();
    if (next.size() > maxChildren) return false;
    if (QSet<QString>(next.cbegin(), next.cend()).size() != next.size()) return false;
    const QJsonValue child = node.props.value(QStringLiteral("child"));
    if (child.isString()) next.append(child.toString());
    for (const QString& id : std::as_const(next)) {
        const A2UIComponent* reached = surface.component(id);
        if (!reached) fail("an accepted card names a component it does not hold");
        if (!withinBudget(surface, *reached, depth + 1, visits)) return false;
    }
    return true;
}

bool tooLong(const QString& path) {
    return path.size() > maxPathLength || path.count(QLatin1Char('/')) > maxPathSegments;
}

// Writes `value` at `path` and reads it back.
void writeAndRead(const A2UIDataModel& model, const QString& path, const QJsonValue& value) {
    (void)A2UIDataModel::pathSegments(path);
    const std::optional<QJsonValue> before = model.value(path);
    A2UIDataModel written = model;
    written.set(value, path);
    if (tooLong(path)) {
        if (before || !(written == model)) fail("a path past its limits was read or written");
        return;
    }
    if (written == model) return;  // dropped, or the value was there already
    const std::optional<QJsonValue> after = written.value(path);
    if (!after || *after != value) fail("a value written at a path does not read back there");
}

void useModel(const A2UIDataModel& model, const A2UISurface& surface) {
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1781000000, QTimeZone::utc());
    const A2UIDataModel filled = model.fillingDateDefaults(surface, now, QTimeZone::utc());
    for (const A2UIComponent& component : surface.components) {
        const QJsonObject shown = filled.resolveObject(component.props);
        (void)filled.text(component.props.value(QStringLiteral("text")));
        (void)filled.text(component.props.value(QStringLiteral("label")));
        for (const A2UICheck& check : component.checks()) (void)filled.passes(check);
        if (const std::optional<A2UIAction> action = component.action()) (void)filled.resolveObject(action->context);
        if (const std::optional<QString> path = component.valuePath())
            writeAndRead(filled, *path, shown.value(QStringLiteral("label")).isUndefined()
                                            ? QJsonValue(QStringLiteral("picked"))
                                            : shown.value(QStringLiteral("label")));
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QJsonValue json;
    try {
        json = Json::parse(FuzzSupport::bytes(data, size));
    } catch (const DecodingError&) {
        return 0;
    }
    if (json.isArray()) {
        const QJsonArray call = json.toArray();
        const A2UIDataModel model(call.at(0));
        const QString path = call.at(1).toString();
        (void)model.resolve(call.at(2));
        writeAndRead(model, path, call.at(2).isUndefined() ? QJsonValue(true) : call.at(2));
        return 0;
    }
    std::optional<A2UISurface> surface = A2UISurface::tryDecode(json, catalog);
    if (!surface) return 0;
    if (surface->components.isEmpty() || surface->components.size() > A2UISurface::maxComponents)
        fail("a card past the component limit was accepted");
    const A2UIComponent* root = surface->component(QStringLiteral("root"));
    if (!root) fail("a card without its root was accepted");
    int visits = 0;
    if (!withinBudget(*surface, *root, 0, visits)) fail("a card past its drawing budget was accepted");
    (void)surface->effectiveState(QDateTime::fromSecsSinceEpoch(1781000000, QTimeZone::utc()));
    useModel(A2UIDataModel(surface->dataModel), *surface);
    return 0;
}
