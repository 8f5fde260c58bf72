#pragma once

#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Service/API.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class AppModel;
class BotColorPicker;
class BotShapePicker;
class BotView;
class QLButton;
class QLChevron;
class QLText;
class QLTextButton;
class QLineEdit;
class QPlainTextEdit;
class UiKit;

// The route value of the new-bot form on a navigation stack.
struct NewBotRoute {};

// The form that makes a new bot from a name (at most 30 characters), a look and a purpose (at most 200),
// with a live preview that greets the user by the typed name. Create sends one POST
// "/api/world/hires", refreshes the app model, hands the new id to `onMade` and then calls `close`.
// A name the service already has comes back as a conflict and shows under the name.
//
// The create is not tied to the form: it is a task of its own that holds its own copy of `onMade` and
// finishes even when the form is gone. After Cancel it still refreshes the model and hands the new id
// to `onMade` (the form is already closed). An answer without an id is a failed create: the bot cannot
// be opened, and the form says so instead of closing as if it had worked.
class NewBotPage final : public QWidget {
    Q_OBJECT
public:
    NewBotPage(UiKit& kit, AppModel& model, API api, std::function<void(const QString&)> onMade,
               std::function<void()> close, QWidget* parent = nullptr);

    struct Example {
        QString title;
        QString text;
    };
    [[nodiscard]] static const QList<Example>& examples();
    // The request body: the trimmed name; the trimmed purpose unless blank; shape and colour only when
    // they are among the offered ones.
    [[nodiscard]] static QJsonObject body(const QString& name, const QString& purpose, const QString& shape,
                                          const QString& color);
    // The colour text of a colour: "#..." as it is, a palette name looked up, else graphite.
    [[nodiscard]] static QString hexOf(const QString& color);
    // The spring a change of the preview's look moves on, and the one a picked example moves on.
    [[nodiscard]] static QLMotion::Animation lookMotion();
    [[nodiscard]] static QLMotion::Animation exampleMotion();
    // The examples list opening or closing from its row.
    [[nodiscard]] static QLMotion::Animation toggleMotion();

    // Starts the create (the Create button, Return); nothing while one runs or the name is blank.
    void create();
    void cancel();
    void setExamplesOpen(bool open);
    void pickExample(const Example& example);

    [[nodiscard]] const QLButtonPhase& phase() const { return phase_; }
    [[nodiscard]] const std::optional<QString>& nameTaken() const { return nameTaken_; }
    [[nodiscard]] QString name() const;
    [[nodiscard]] QString purpose() const;
    [[nodiscard]] const QString& shape() const { return shape_; }
    [[nodiscard]] const QString& color() const { return color_; }
    [[nodiscard]] bool examplesOpen() const { return examplesOpen_; }
    [[nodiscard]] int picks() const { return picks_; }
    [[nodiscard]] int creates() const { return creates_; }

    static inline const QString failedText = QStringLiteral("I could not create that. Try again.");
    static constexpr int nameLimit = 30;
    static constexpr int purposeLimit = 200;

Q_SIGNALS:
    // The phase, the name conflict or the greeting changed.
    void changed();

protected:
    void showEvent(QShowEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Outcome { made, conflict, failed };
    static QCoro::Task<> run(QPointer<NewBotPage> page, QPointer<AppModel> model, API api, QJsonObject body, QString name,
                             std::function<void(const QString&)> onMade);
    void finish(Outcome outcome, const std::optional<QString>& id, const QString& words, const QString& name);
    void setPhase(QLButtonPhase phase);
    void setNameTaken(std::optional<QString> words);
    void nameEdited();
    void purposeEdited();
    void lookChanged();
    void refresh();

    UiKit& kit_;
    AppModel& model_;
    API api_;
    std::function<void(const QString&)> onMade_;
    std::function<void()> close_;
    QString shape_ = QStringLiteral("squircle");
    QString color_ = QStringLiteral("blue");
    bool examplesOpen_ = false;
    QLButtonPhase phase_ = QLButtonPhase::idle();
    std::optional<QString> nameTaken_;
    int picks_ = 0;
    int creates_ = 0;
    bool cancelled_ = false;

    QLTextButton* cancel_;
    QLButton* create_;
    QWidget* column_;
    BotView* preview_;
    QLText* hello_;
    QLineEdit* name_;
    QLText* nameTakenLine_;
    BotShapePicker* shapes_;
    BotColorPicker* colors_;
    QPlainTextEdit* purpose_;
    QWidget* examples_;  // the toggle row and the list, growing and shrinking as the list opens and folds
    QWidget* exampleList_;
    QLChevron* chevron_;
    QLText* problem_;
};
