#pragma once

#include <QWidget>
#include <QPointer>
#include <QString>
#include <optional>

class AppModel;
class QDialog;
class NavStack;
class Navigator;
class QVBoxLayout;

// The settings sheet of the screen the person is on: the pages and settings that belong to it, each a
// row that pushes another area's page on the sheet's own stack, and "All settings" last. The chat
// context (one bot's chat) is the one built: its bot's pages, the main bot's spirit and the tools while
// the service has them, titled with the bot's name. The sheet sends nothing to the service; the list
// follows the bots, the main bot and the service's features while it is open. "Done" asks the host to
// close it (`closeRequested`).
class ContextSettingsView final : public QWidget {
    Q_OBJECT
public:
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

Q_SIGNALS:
    void closeRequested();

private:
    ContextSettingsView(Navigator& navigator, QString botID, QWidget* parent);
    void rebuild();

    QPointer<Navigator> navigator_;
    QString botID_;
    NavStack* stack_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
};
