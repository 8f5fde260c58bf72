#pragma once

#include "Quorlith/Automations/AutomationModelMenu.h"
#include "Quorlith/Service/API.h"
#include "Quorlith/Stores/Automations/AutomationCreate.h"
#include "Quorlith/Wire/RepeatJobRecords.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class AppModel;
class KeyedRows;
class ModelCatalogStore;
class ModelStore;
class QComboBox;
class QDialog;
class QDateTimeEdit;
class QLGlyph;
class QLMenuButton;
class QLText;
class QMenu;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QLInkCapsuleButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class RepeatJobsStore;
namespace QLMotion {
struct Animation;
}
class UiKit;

// The page on which the owner sets up a new automation: name, icon and colour, trigger with its time
// or hour window, instructions (with skills), how to be told, which bot. Create saves a repeat job or
// hands the automation to the chat (AutomationCreate). Leaving without creating keeps nothing. Its
// controls are made once; a choice sets values and visibility, so the keyboard stays where it was.
class NewAutomationSheet final : public QWidget {
    Q_OBJECT
public:
    struct Needs {
        UiKit& kit;
        API api;
        AppModel& model;
        ModelStore& models;
        QPointer<RepeatJobsStore> store;
        std::function<void()> onCreated;                 // a repeat job was saved
        std::function<void(const QString&)> toChat;      // the chat takes up the prepared text
        std::function<void()> leave;                     // the page closes
        std::function<void(QDialog*)> present;           // shows a sheet over the page
        QPointer<ModelCatalogStore> catalog = {};          // the chat's catalog pick names the model's maker
    };
    explicit NewAutomationSheet(Needs needs, QWidget* parent = nullptr);

    // Name (spaces and tabs trimmed) and instructions (all white space trimmed) filled, a trigger
    // chosen, and the prompt within what the service keeps.
    [[nodiscard]] bool canCreate() const;
    [[nodiscard]] bool saving() const { return saving_; }
    [[nodiscard]] const std::optional<QString>& error() const { return error_; }
    [[nodiscard]] const std::optional<AutomationTrigger>& trigger() const { return trigger_; }
    [[nodiscard]] const QDateTime& time() const { return time_; }
    [[nodiscard]] const QString& icon() const { return icon_; }
    [[nodiscard]] const QString& color() const { return color_; }
    [[nodiscard]] const QList<SkillsList::Skill>& skills() const { return skills_; }
    [[nodiscard]] AutomationDraft draft() const;

    void chooseTrigger(AutomationTrigger trigger);
    // The curve a change of trigger runs on: the 0.5 s spring, or the 0.18 s ease-in-out under reduced
    // motion.
    [[nodiscard]] static QLMotion::Animation triggerMotion();
    void setHours(int from, int to);
    void pickBot(const std::optional<QString>& agentId);
    void useSkill(const SkillsList::Skill& skill);
    void create();
    void openIconPicker();
    void openSkills();
    // The attachment list and the model pick live in the form only: neither is sent with the
    // automation.
    void attach(const QStringList& chosen, bool photos);
    // The most photos or videos one pick adds.
    static constexpr qsizetype maxPhotosPerPick = 4;
    void removeAttachment(qsizetype index);
    void choosePick(std::optional<AutomationModelPick> pick);
    [[nodiscard]] const QStringList& attachments() const { return attachmentNames_; }
    [[nodiscard]] const std::optional<AutomationModelPick>& modelPick() const { return modelPick_; }
    [[nodiscard]] QMenu* modelMenu() const { return modelMenu_; }

    // The tile's colour text: a "#" text as it is, else the palette's hex for the name, else #4F7FD9.
    [[nodiscard]] static QString tileHex(const QString& color);
    // Today at 09:00 local time (even when that has passed).
    [[nodiscard]] static QDateTime initialTime(const QDateTime& now = QDateTime::currentDateTime());

    static inline const QStringList iconSymbols = {
        QStringLiteral("bolt.fill"), QStringLiteral("sun.max.fill"), QStringLiteral("moon.fill"), QStringLiteral("envelope.fill"),
        QStringLiteral("phone.fill"), QStringLiteral("person.2.fill"), QStringLiteral("chart.line.uptrend.xyaxis"), QStringLiteral("calendar"),
        QStringLiteral("bell.fill"), QStringLiteral("doc.text.fill"), QStringLiteral("cart.fill"), QStringLiteral("dollarsign.circle.fill"),
        QStringLiteral("star.fill"), QStringLiteral("flag.fill"), QStringLiteral("megaphone.fill"), QStringLiteral("magnifyingglass"),
        QStringLiteral("tray.full.fill"), QStringLiteral("checkmark.seal.fill"), QStringLiteral("wrench.and.screwdriver.fill"), QStringLiteral("globe")};
    static inline const QString notSentTip = QStringLiteral("Not sent with the automation yet.");

Q_SIGNALS:
    void changed();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void makeTrigger(QWidget* area);
    void fillTriggerMenu(QMenu* menu);
    void renderTrigger();
    void renderBots();
    void refresh();
    void loadSkills();
    void renderSkills();
    void pickAttachments(bool photos);
    void renderAttachments();
    void renderModel();
    void fillModelMenu();

    Needs needs_;
    QString icon_ = QStringLiteral("bolt.fill");
    QString color_ = QStringLiteral("blue");
    std::optional<AutomationTrigger> trigger_;
    QDateTime time_;
    int fromHour_ = 9;
    int toHour_ = 17;
    bool push_ = true;
    bool email_ = false;
    std::optional<QString> agentId_;
    QList<SkillsList::Skill> skills_;
    // The skills sheet while it is open: the line for no skills, the list and its rows.
    struct SkillsSheet {
        QPointer<QDialog> sheet;
        QPointer<QWidget> none;
        QPointer<QWidget> list;
        QPointer<KeyedRows> rows;
    };
    SkillsSheet skillsSheet_;
    QStringList attachmentNames_;
    std::optional<AutomationModelPick> modelPick_;
    bool saving_ = false;
    bool picking_ = false;  // the chosen bot changes now: the chips' frames move
    bool shownOnce_ = false;
    std::optional<QString> error_;

    QToolButton* tile_;
    QLineEdit* name_;
    QLMenuButton* addTrigger_ = nullptr;
    QWidget* triggerArea_ = nullptr;
    QWidget* triggerRow_ = nullptr;
    QLGlyph* triggerMark_ = nullptr;
    QLText* triggerLabel_ = nullptr;
    QLText* triggerSummary_ = nullptr;
    QWidget* hoursLine_ = nullptr;
    QComboBox* fromBox_ = nullptr;
    QComboBox* toBox_ = nullptr;
    QWidget* whenLine_ = nullptr;
    QDateTimeEdit* when_ = nullptr;
    KeyedRows* botChips_ = nullptr;
    QPlainTextEdit* instructions_;
    KeyedRows* attachments_ = nullptr;
    QScrollArea* attachmentsScroll_ = nullptr;
    QLMenuButton* model_ = nullptr;
    QMenu* modelMenu_ = nullptr;
    QWidget* botStrip_;
    QWidget* errorLine_;
    QLText* errorText_;
    QLInkCapsuleButton* createButton_;
};
