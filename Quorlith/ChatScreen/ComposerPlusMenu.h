#pragma once

#include "Quorlith/Design/SymbolName.h"
#include "Quorlith/Stores/Chat/PermissionMode.h"
#include "Quorlith/Wire/EngineRecords.h"
#include "Quorlith/Wire/MachineRecords.h"

#include <QMenu>
#include <QPointer>

#include <optional>

class ChatModes;

// The menu of the composer's "+" control: everything that changes how the next message is sent.
//   Photos, Files | Model, Computer, Permissions, How hard should I think?, Effort | Computer use,
//   Automation
// The model, computer, permission, quick-pick and effort entries carry a second line, shown in the
// menu's right-hand column. The menu keeps no state of its own: it is built from the chat modes and
// the model state the composer hands it each time it opens; choices of mode, quick pick and effort are
// written to the chat modes, everything else is reported by a signal for the composer to act on.
class ComposerPlusMenu final : public QMenu {
    Q_OBJECT
public:
    // What the menu reads of the model store.
    struct Models {
        std::optional<EngineChoice> engine;      // the selected engine
        std::optional<EngineModel> model;        // the selected model's info
        QString modelLabel = QStringLiteral("Model");
        std::optional<QString> selectedMachine;
        std::optional<QString> defaultMachine;
        QList<WorldMachine> machines;
    };

    ComposerPlusMenu(ChatModes& modes, QWidget* parent = nullptr);

    // The chat the permission mode is kept for.
    void setChatKey(QString chatKey);
    void setModels(Models models);
    [[nodiscard]] const Models& models() const { return models_; }
    // Builds the entries again from the current state (done before each showing).
    void rebuild();
    // The second line of an entry (its right-hand column).
    [[nodiscard]] static QString secondLine(const QAction* action);
    // The name of the symbol an entry shows.
    [[nodiscard]] static QString symbol(const QAction* action);

    // The selected machine, else the default one, else "Computer".
    [[nodiscard]] static QString machineName(const Models& models);
    // The machine of that name among the machines, when there is one.
    [[nodiscard]] static std::optional<WorldMachine> currentMachine(const Models& models);
    // At most the first three quick picks of the engine.
    [[nodiscard]] static QList<QuickPick> shownQuickPicks(const EngineChoice& engine);
    [[nodiscard]] static SymbolName quickPickSymbol(const QString& pick);
    [[nodiscard]] static SymbolName modeSymbol(PermissionMode mode);
    // Stored for the model, else its default, else its first effort, else empty.
    [[nodiscard]] static QString currentEffort(const ChatModes& modes, const std::optional<EngineModel>& model);
    // Stored for the engine, else none.
    [[nodiscard]] static std::optional<QString> currentPick(const ChatModes& modes, const std::optional<EngineChoice>& engine);

    // "When this happens: " and "Do this: " on two lines.
    static inline const QString automationTemplate = QStringLiteral("When this happens: \nDo this: ");
    static inline const QString thinkTitle = QStringLiteral("How hard should I think?");
    static inline const QString notOffered = QStringLiteral("Not offered");

Q_SIGNALS:
    void photosRequested();
    void filesRequested();
    void modelsRequested();
    void computersRequested();
    void computerUseRequested();
    // Replace the message with the template and focus the field.
    void automationRequested(const QString& text);

private:
    QAction* addEntry(QMenu* menu, const QString& title, const QString& second, SymbolName symbol);

    ChatModes& modes_;
    QString chatKey_ = QStringLiteral("main:main");
    Models models_;
};
