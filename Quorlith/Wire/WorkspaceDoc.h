#pragma once

#include "Quorlith/Wire/Json.h"

#include <QList>
#include <QString>
#include <optional>

// The workspace document every bot reads before it answers: named sections, some written by the
// owner (rules, about, voice, goals), some kept up to date by the service itself. Read strictly:
// `sections` and each section's `key` are required.
struct WorkspaceDoc {
    struct Section {
        QString key;
        std::optional<QString> title;  // kept, but screens title a section by its key
        std::optional<bool> generated;
        std::optional<qint64> max;
        std::optional<qint64> chars;
        std::optional<QString> text;
        std::optional<QString> updatedAt;

        [[nodiscard]] bool isGenerated() const { return generated.value_or(false); }
        [[nodiscard]] QString textOrEmpty() const { return text.value_or(QString()); }
        static Section fromJson(const QJsonValue& value);
        friend bool operator==(const Section&, const Section&) = default;
    };

    QList<Section> sections;

    static WorkspaceDoc fromJson(const QJsonValue& value);
    friend bool operator==(const WorkspaceDoc&, const WorkspaceDoc&) = default;

    // The four sections the owner edits, in the order they are shown.
    [[nodiscard]] static const QStringList& mainSectionKeys();
    // The title every screen shows for a section's key; unknown keys capitalised ("FAQ" -> "Faq").
    [[nodiscard]] static QString sectionTitle(const QString& key);
    // For each main key in order, the first section with it (keys without a section skipped).
    [[nodiscard]] QList<Section> mainSections() const;
    // The sections the service writes itself, in document order.
    [[nodiscard]] QList<Section> generatedSections() const;
    // The main sections as Markdown: "# Title\n\nbody" blocks (bodies trimmed) joined by a blank line.
    [[nodiscard]] QString exportText() const;
    // The latest change among all sections, by date (an unreadable date counts below any readable one).
    [[nodiscard]] std::optional<QString> newestUpdate() const;
};

// What a section save answers: the service's words, and an approval id when the change waits for
// the owner's approval.
struct WorkspaceSaveAnswer {
    std::optional<QString> words;
    std::optional<QString> approvalId;
    static WorkspaceSaveAnswer fromJson(const QJsonValue& value);
};
