#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Stores/Chat/PermissionMode.h"
#include "Quorlith/Stores/Chat/QueuedTurn.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AppModel;
class AskStore;
class ChatModes;
class ComposerAttachments;
class ComposerCapsule;
class ComposerSlot;
class ComposerField;
class ComposerGlyphButton;
class ComputersSheet;
class Dictation;
class QDialog;
class QLIconButton;
class QLSendButton;
class QLabel;
class QAbstractButton;
class QMenu;
class QueuedTurnsStrip;
class QTimer;
class UiKit;
class ModelCatalogStore;
class ModelStore;
class Navigator;

// The message bar at the bottom of the chat screen:
//
//   [waiting turns ......................................]
//   unlock notice / what could not be attached
//   ( attachments                                          )   the capsule, radius 24
//   ( pencil Editing your last message                  x  )
//   ( the microphone's problem                             )
//   ( [+] [mode] Message <bot> ......... [logo] [stop] [send] )   or, while listening:
//   ( [x] ~~~~~~~~~~~~~~ waveform ~~~~~~~~~~~~~~ [check]   )
//
// It edits the draft and the attachments of the chat screen's conversation and hands every send to
// the screen's actions; the screen decides between sending, queuing and showing a card. Its own state
// is the dictation, the open menus and sheets, and the stop presses.
class Composer final : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const QString& words)> send;        // the screen's ask
        std::function<void(const QueuedTurn& turn)> sendNow;    // sends a waiting turn at once
        std::function<void()> openComputer;                    // pushes the computer page
        std::function<void(QDialog* sheet)> present;            // opens a sheet over the screen
        std::function<std::unique_ptr<Dictation>()> makeDictation;  // the voice sheet's; none: a plain one
    };

    Composer(UiKit& kit, AppModel& model, AskStore& store, ChatModes& modes, ComposerAttachments& files,
             ModelStore& models, ModelCatalogStore& catalog, Navigator& window, API api, Actions actions,
             std::unique_ptr<Dictation> dictation, QWidget* parent = nullptr);
    ~Composer() override;

    // --- What the screen gives it
    void setBotName(const QString& name);
    void setAgentID(std::optional<QString> agentID);
    void setChatKey(const QString& chatKey);
    [[nodiscard]] const QString& chatKey() const { return chatKey_; }
    [[nodiscard]] const std::optional<QString>& agentID() const { return agentID_; }

    [[nodiscard]] QString draft() const;
    void setDraft(const QString& text);
    [[nodiscard]] bool editing() const { return editing_; }
    void setEditing(bool editing);
    // Whether the drafts could not be saved: said under the composer until a save goes through.
    void setDraftSaveFailing(bool failing);
    static inline const QString draftNoteText = QStringLiteral("Could not save this draft.");
    void focusField();

    // --- Derived
    [[nodiscard]] bool canSend() const;
    [[nodiscard]] bool busy() const;
    [[nodiscard]] QString sendLabel() const;
    [[nodiscard]] PermissionMode mode() const;
    [[nodiscard]] bool listening() const;
    [[nodiscard]] Dictation& dictation() const { return *dictation_; }

    // --- Operations
    void submit();
    void sendOrTalk();
    void toggleDictation();
    void cancelDictation();
    void finishDictation();
    void stopReply();
    void stopEditing();
    void editQueuedTurn(const QueuedTurn& turn);
    void sendQueuedTurnNow(const QueuedTurn& turn);
    void openModels();
    void openPlusMenu();
    void openModeMenu();
    void openComputers();
    void openVoiceMode();
    // The model store changed: the model button and an open computers sheet follow.
    void refreshModel();
    // Adds a Permissions picker for the chat to a menu: plan, ask, auto, bypass, each with its
    // symbol, its title and (after a tab, in the menu's second column) why it is locked or what it does.
    static void addPermissionsPicker(QMenu& menu, ChatModes& modes, const QString& chatKey);
    // The picker's rows alone (each named by its mode's wire name), for a menu that titles them itself.
    static void addPermissionRows(QMenu& menu, ChatModes& modes, const QString& chatKey);
    // The widest a mode's sentence stands in those rows.
    static constexpr int permissionSentenceWidth = 300;

    // --- Parts, for the screen and for tests
    [[nodiscard]] ComposerField* field() const { return field_; }
    [[nodiscard]] QLSendButton* sendButton() const { return send_; }
    [[nodiscard]] QAbstractButton* stopButton() const { return stop_; }
    [[nodiscard]] QLIconButton* talkButton() const { return talk_; }
    [[nodiscard]] ComposerGlyphButton* modeButton() const { return mode_; }
    [[nodiscard]] QAbstractButton* modelButton() const { return model_; }
    [[nodiscard]] QAbstractButton* plusButton() const { return plus_; }
    [[nodiscard]] QueuedTurnsStrip* strip() const { return strip_; }
    [[nodiscard]] QLabel* unlockNotice() const { return unlock_; }
    [[nodiscard]] QLabel* fileNote() const { return fileNote_; }
    [[nodiscard]] QLabel* draftNote() const { return draftNote_; }
    [[nodiscard]] QWidget* capsule() const;
    // The places stop and talk stand in, which open and close as they come and go.
    [[nodiscard]] QWidget* stopPlace() const;
    [[nodiscard]] QWidget* talkPlace() const;
    [[nodiscard]] QWidget* editingBanner() const { return banner_; }
    [[nodiscard]] QWidget* listeningRow() const { return listeningRow_; }
    [[nodiscard]] QWidget* inputRow() const { return inputRow_; }
    [[nodiscard]] QLabel* problemLine() const { return problem_; }
    [[nodiscard]] int stops() const { return stops_; }
    // The logo the model button shows.
    [[nodiscard]] QString modelLogo() const { return logo_; }

    static constexpr int unlockNoticeMs = 4000;

Q_SIGNALS:
    void draftChanged(const QString& draft);
    void typingChanged(bool typing);
    void editingChanged(bool editing);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    [[nodiscard]] static QPoint popoverPlace(const QWidget& anchor, QSize size);
    void setupContent();
    void refresh();
    void refreshUnlock();
    void refreshFileNote();

    UiKit& kit_;
    AppModel& appModel_;
    AskStore& store_;
    ChatModes& modes_;
    ComposerAttachments& files_;
    ModelStore& models_;
    ModelCatalogStore& catalog_;
    Navigator& window_;
    API api_;
    Actions actions_;
    std::unique_ptr<Dictation> dictation_;

    QString botName_;
    std::optional<QString> agentID_;
    QString chatKey_ = QStringLiteral("main:main");
    bool editing_ = false;
    QString dictationBase_;
    int stops_ = 0;
    QString logo_;
    bool settingDraft_ = false;

    QueuedTurnsStrip* strip_ = nullptr;
    QLabel* unlock_ = nullptr;
    QTimer* unlockTimer_ = nullptr;
    QLabel* fileNote_ = nullptr;
    QLabel* draftNote_ = nullptr;
    ComposerCapsule* capsule_ = nullptr;
    QWidget* attachmentsRow_ = nullptr;
    QWidget* banner_ = nullptr;
    QLabel* problem_ = nullptr;
    QWidget* listeningRow_ = nullptr;
    QWidget* modelLoading_ = nullptr;
    QWidget* inputRow_ = nullptr;
    QAbstractButton* plus_ = nullptr;
    ComposerGlyphButton* mode_ = nullptr;
    ComposerField* field_ = nullptr;
    QAbstractButton* model_ = nullptr;
    QWidget* logoBox_ = nullptr;
    QAbstractButton* stop_ = nullptr;
    ComposerSlot* stopPlace_ = nullptr;
    QLIconButton* talk_ = nullptr;
    ComposerSlot* talkPlace_ = nullptr;
    QLSendButton* send_ = nullptr;
    QPointer<QWidget> modelPopup_;
    QPointer<ComputersSheet> computersSheet_;
};
