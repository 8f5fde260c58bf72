#pragma once

#include "Quorlith/Wire/Json.h"

#include <QList>
#include <QString>
#include <optional>

// The records of the screens Home opens and of its setup card: the setup snapshot, the receivables
// and the library's list of pages. All three decode strictly: one missing required key anywhere
// fails the whole answer.

// Where a new workspace stands in its setup: the business questions, the row that reopens them, and
// the quick start that ran right after the business was read.
struct SetupSnapshot {
    struct Playbook {
        std::optional<double> percent;  // 0 ... 100; absent counts as 0
        std::optional<QString> words;
        static Playbook fromJson(const QJsonValue& json);
    };
    struct Quick {
        struct Page {
            QString id;
            QString title;
            QString summary;
            static Page fromJson(const QJsonValue& json);
        };
        struct Job {
            QString id;
            QString title;
            QString gets;
            QString agent;
            QString state;  // "running" and "ready" are shown; any other word is not
            std::optional<double> progress;
            std::optional<QString> step;
            static Job fromJson(const QJsonValue& json);
        };
        QString business;
        std::optional<QString> website;
        QString read;
        QString startedAt;
        QList<Page> pages;
        QList<Job> tasks;
        static Quick fromJson(const QJsonValue& json);
    };

    std::optional<Playbook> playbook;
    std::optional<QString> finish;
    std::optional<Quick> quickStart;

    static SetupSnapshot fromJson(const QJsonValue& json);
};

// The service's read of the billing records: the invoices and the recurring revenue, in cents.
struct ReceivablesRead {
    struct Line {
        QString id;
        std::optional<QString> number;
        std::optional<QString> client;
        qint64 amountCents = 0;
        std::optional<QString> dueDate;  // as the service words it
        bool overdue = false;
        bool draft = false;
        static Line fromJson(const QJsonValue& json);
        [[nodiscard]] QJsonObject toJson() const;
    };
    struct Inv {
        qint64 owedCents = 0;
        qint64 overdueCents = 0;
        qint64 draftCents = 0;
        qint64 paid30Cents = 0;
        QList<Line> lines;
        static Inv fromJson(const QJsonValue& json);
        [[nodiscard]] QJsonObject toJson() const;
    };
    struct InvPart {
        QString state;  // not interpreted: `rows` alone decides what shows
        std::optional<Inv> rows;
        static InvPart fromJson(const QJsonValue& json);
        [[nodiscard]] QJsonObject toJson() const;
    };
    struct Recurring {
        QString state;  // "read": the figure comes from the billing records
        std::optional<qint64> cents;
        static Recurring fromJson(const QJsonValue& json);
        [[nodiscard]] QJsonObject toJson() const;
    };

    std::optional<InvPart> invoices;
    std::optional<Recurring> recurring;

    static ReceivablesRead fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
};

// One page the bots made, as the library lists it.
struct QLPageCard {
    QString id;
    QString title;
    QString summary;
    QString kind;  // "report", "plan", "dashboard", "notes" or another word
    QString by;
    QString updatedAt;
    bool shared = false;  // kept, not shown

    static QLPageCard fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const QLPageCard&, const QLPageCard&) = default;
};

struct QLPageList {
    QList<QLPageCard> pages;
    static QLPageList fromJson(const QJsonValue& json);
};
