#pragma once

#include "Quorlith/Navigation/Route.h"

#include <QHash>

#include <QWidget>
#include <QPointer>
#include <QString>
#include <optional>

class AppModel;
class QDialog;
class NavStack;
class Navigator;
class KeyedRows;
class QVBoxLayout;

// The settings sheet of the screen the person is on: the pages and settings that belong to it, each a
// row that pushes another area's page on the sheet's own stack, and "All settings" last. A chat's
// sheet shows its bot's pages, the main bot's spirit and the tools, titled with the bot's name; the
// computers' shows the tools and the connectors; the approvals' shows whether this computer signs
// risky approvals, and the tips; the leads' shows where leads come from. Rows of optional parts of
// the service show unless the service is known to lack them. The sheet sends nothing to the service;
// the list follows the bots, the main bot, the service's features and the approval key while it is
// open. "Done" asks the host to close it (`closeRequested`).
class ContextSettingsView final : public QWidget {
    Q_OBJECT
public:
    enum class Context { chat, computer, approvals, leads };
    // "computer", "approvals", "leads" (the route's detail); none for anything else.
    [[nodiscard]] static std::optional<Context> contextNamed(const QString& name);
    // The sheet of a screen's context (a chat's: `botID`, empty for the main bot).
    [[nodiscard]] static QDialog* sheet(Navigator& navigator, Context context, QString botID, QWidget* parent = nullptr);
    [[nodiscard]] static ContextSettingsView* make(Navigator& navigator, Context context, QString botID, QWidget* parent = nullptr);

    // The chat context of the bot `botID` (empty: the main bot).
    [[nodiscard]] static ContextSettingsView* chat(Navigator& navigator, QString botID, QWidget* parent = nullptr);
    // The same in a sheet of its own, which "Done" closes.
    [[nodiscard]] static QDialog* chatSheet(Navigator& navigator, QString botID, QWidget* parent = nullptr);

    // The title of a chat context: the bot's display name, else the main bot's, else the main bot's
    // fallback name.
    [[nodiscard]] static QString chatTitle(const AppModel& model, const QString& botID);
    // The bot whose rows the chat context shows: the bot `botID` (empty: the main bot) when it is among
    // the bots. An id that names no bot gives none, unlike the title.
    [[nodiscard]] static std::optional<QString> chatBot(const AppModel& model, const QString& botID);

    [[nodiscard]] NavStack* stack() const { return stack_; }
    // The list's entries (rows, notes, dividers, gaps), kept by key while they stay.
    [[nodiscard]] KeyedRows* entries() const { return rows_; }

Q_SIGNALS:
    void closeRequested();

private:
    ContextSettingsView(Navigator& navigator, Context context, QString botID, QWidget* parent);
    [[nodiscard]] QString title() const;
    void rebuild();

    QPointer<Navigator> navigator_;
    Context context_;
    QString botID_;
    NavStack* stack_ = nullptr;
    QWidget* list_ = nullptr;
    KeyedRows* rows_ = nullptr;
    QHash<QString, Route> routes_;  // what each row opens, by row name
};
