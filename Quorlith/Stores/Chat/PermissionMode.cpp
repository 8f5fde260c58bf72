/*
 * Turns a permission mode into its raw value, its display word or its sentence, and reads a mode
 * back from a raw value or a service id, keeping no state. The switches have no default branch, so
 * a compiler can warn when a new mode lacks a case; a value outside the enum gets an empty string.
 * Both readers compare exactly and answer nothing for unknown text.
 */
#include "Quorlith/Stores/Chat/PermissionMode.h"

namespace PermissionModes {

QString toString(PermissionMode mode) {
    switch (mode) {
    case PermissionMode::ask: return QStringLiteral("ask");
    case PermissionMode::autoMode: return QStringLiteral("auto");
    case PermissionMode::plan: return QStringLiteral("plan");
    case PermissionMode::bypass: return QStringLiteral("bypass");
    }
    return {};
}

std::optional<PermissionMode> fromString(const QString& raw) {
    // Reading searches toString's own output, so the two directions cannot disagree: "auto" gives
    // autoMode, "Auto" gives nothing. A mode missing from `all` could be written but not read
    // back.
    for (PermissionMode mode : all)
        if (toString(mode) == raw) return mode;
    return std::nullopt;
}

QString builtInWord(PermissionMode mode) {
    switch (mode) {
    case PermissionMode::ask: return QStringLiteral("clearance");
    case PermissionMode::autoMode: return QStringLiteral("command");
    case PermissionMode::plan: return QStringLiteral("recon");
    case PermissionMode::bypass: return QStringLiteral("full ops");
    }
    return {};
}

QString builtInSentence(PermissionMode mode) {
    switch (mode) {
    case PermissionMode::ask: return QStringLiteral("Asks you first before anything that changes something");
    case PermissionMode::autoMode: return QStringLiteral("Does the work and asks for sends, payments and deletes");
    case PermissionMode::plan: return QStringLiteral("Reads and plans only, then waits for your go");
    case PermissionMode::bypass: return QStringLiteral("Acts, then reports. No approvals except your pinned hard gates");
    }
    return {};
}

std::optional<PermissionMode> fromServerId(const QString& id) {
    if (id == QLatin1String("recon") || id == QLatin1String("plan")) return PermissionMode::plan;
    if (id == QLatin1String("clearance") || id == QLatin1String("ask")) return PermissionMode::ask;
    if (id == QLatin1String("command") || id == QLatin1String("auto")) return PermissionMode::autoMode;
    // The id has an underscore where builtInWord has a space, so "full ops" is not recognised
    // here.
    if (id == QLatin1String("full_ops") || id == QLatin1String("bypass")) return PermissionMode::bypass;
    return std::nullopt;
}

}
