#pragma once

#include "Quorlith/BotFace/BotLook.h"
#include "Quorlith/Wire/BotRecords.h"

#include <QDialog>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <optional>

class AppModel;
class BotColorPicker;
class BotShapePicker;
class BotView;
class QAbstractButton;
class QLText;
class UiKit;

// The sheet in which the owner changes one bot's look: its body shape and its colour, with a live
// preview. Save goes through the app model, which shows the new look everywhere at once, saves it on
// the bot's page and puts the old look back when the service refuses; the sheet then stays open with
// the model's sentence. Close drops unsaved choices. Each time it shows, the choices start from the
// bot's current look (a colour is named when its text is exactly a palette colour's, else kept as
// its colour text).
class BotLookSheet final : public QDialog {
    Q_OBJECT
public:
    BotLookSheet(UiKit& kit, AppModel& model, Agent agent, QWidget* parent = nullptr);

    // Opens the sheet window-modal over `host`; it deletes itself when it closes.
    static BotLookSheet* present(UiKit& kit, AppModel& model, Agent agent, QWidget* host);
    // The look sheet of a bot the app model does not list (nothing to show or save): its title and
    // close line over an empty body, opened as present() opens the full one.
    static QDialog* presentEmpty(QWidget* host);

    // The bot's look now, as the app model draws it.
    [[nodiscard]] BotLook currentLook() const;
    // The look the preview shows for the choices (a choice that names nothing falls back to the
    // current look's shape or colour; never a face of its own).
    [[nodiscard]] BotLook previewLook() const;
    // The colour choice a look starts from: the first palette name whose colour text equals the look's
    // exactly, else the look's colour text.
    [[nodiscard]] static QString colorChoice(const BotLook& look);

    void setShape(const QString& shape);
    void setColor(const QString& color);
    // Saves the choices as they stand (Save).
    void save();

    [[nodiscard]] const QString& shape() const { return shape_; }
    [[nodiscard]] const QString& color() const { return color_; }
    [[nodiscard]] const std::optional<QString>& note() const { return note_; }
    [[nodiscard]] bool saving() const { return saving_; }

Q_SIGNALS:
    // A save ended (its sentence, if any, is in note()).
    void saveFinished();

protected:
    void showEvent(QShowEvent* event) override;

private:
    static QCoro::Task<> runSave(QPointer<BotLookSheet> sheet, QPointer<AppModel> model, Agent agent, QString shape,
                                 QString color);
    void fill();
    void refresh();

    AppModel& model_;
    Agent agent_;
    QString shape_;
    QString color_;
    std::optional<QString> note_;
    bool saving_ = false;

    QAbstractButton* save_;
    BotView* preview_;
    BotShapePicker* shapes_;
    BotColorPicker* colors_;
    QLText* noteLine_;
};
