#include "Quorlith/Shell/YourNameAsk.h"

#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/QLUnderlinedField.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Service/NameSync.h"
#include "Quorlith/Service/YourNameStore.h"
#include "Quorlith/Stores/AppModel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QShowEvent>
#include <QVBoxLayout>

YourNameAsk::YourNameAsk(UiKit& kit, AppModel& model, NameSync& sync, QWidget* parent) : QDialog(parent), kit_(kit), model_(model), sync_(sync) {
    setObjectName(QStringLiteral("nameAsk"));
    setWindowModality(Qt::WindowModal);
    setMinimumSize(440, 360);
    setupContent();
}

void YourNameAsk::setupContent() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 28, 24, 0);
    column->setSpacing(18);
    column->setAlignment(Qt::AlignHCenter);

    // The main bot's face; "ops" stands for the main bot when it is not in the list.
    const std::optional<Agent> main = model_.mainBotID() ? model_.agent(*model_.mainBotID()) : std::nullopt;
    BotViewInput input;
    input.look = model_.mainBotLook();
    input.key = main ? main->roleKey() : QStringLiteral("ops");
    input.size = 64;
    input.animated = true;
    face_ = new BotView(kit_, input, this);
    face_->setObjectName(QStringLiteral("nameAsk.face"));
    column->addWidget(face_, 0, Qt::AlignHCenter);

    auto* title = new QLabel(QStringLiteral("What should I call you?"), this);
    title->setObjectName(QStringLiteral("nameAsk.title"));
    title->setFont(QLFont::title2(QFont::DemiBold));
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);

    const QString botName = model_.mainDisplayName();
    auto* hint = new QLabel(botName + QStringLiteral(" will use it to greet you. You can change it in Settings."), this);
    hint->setObjectName(QStringLiteral("nameAsk.hint"));
    hint->setFont(QLFont::subheadline());
    hint->setAlignment(Qt::AlignHCenter);
    hint->setWordWrap(true);
    QPalette hintPalette = hint->palette();
    hintPalette.setColor(QPalette::WindowText, Color::secondary());
    hint->setPalette(hintPalette);
    column->addWidget(hint);
    // The hint takes the secondary colour of the appearance in force, also after a live switch.
    new AppearanceWatch(hint, [hint] {
        QPalette palette = hint->palette();
        if (palette.color(QPalette::WindowText) == Color::secondary()) return;
        palette.setColor(QPalette::WindowText, Color::secondary());
        hint->setPalette(palette);
    });

    field_ = new QLUnderlinedField(QLUnderlinedField::Line::hairline, this);
    field_->setObjectName(QStringLiteral("nameAsk.field"));
    field_->setPlaceholderText(QStringLiteral("Your first name"));
    field_->setFrame(false);
    field_->setInputMethodHints(Qt::ImhNoPredictiveText);
    field_->setTextMargins(0, 10, 0, 10);
    column->addWidget(field_);

    auto* save = new QLInkCapsuleButton(QStringLiteral("Save"), this);
    save->setObjectName(QStringLiteral("nameAsk.save"));
    save->setControlSize(QLControlSize::large);
    QFont saveFont = save->font();
    saveFont.setWeight(QFont::DemiBold);
    save->setFont(saveFont);
    save->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    save_ = save;
    column->addWidget(save_);

    notNow_ = new QLTextButton(QStringLiteral("Not now"), QLTextButtonStyle{true, QLFont::body()}, this);
    notNow_->setObjectName(QStringLiteral("nameAsk.notNow"));
    column->addWidget(notNow_, 0, Qt::AlignHCenter);
    column->addStretch(1);

    connect(field_, &QLineEdit::textChanged, this, &YourNameAsk::updateSave);
    connect(field_, &QLineEdit::returnPressed, this, &YourNameAsk::save);
    connect(save_, &QAbstractButton::clicked, this, &YourNameAsk::save);
    connect(notNow_, &QAbstractButton::clicked, this, &YourNameAsk::notNow);
    updateSave();
}

void YourNameAsk::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    field_->setFocus(Qt::OtherFocusReason);
}

void YourNameAsk::updateSave() { save_->setEnabled(!field_->text().trimmed().isEmpty()); }

void YourNameAsk::save() {
    const QString name = field_->text().trimmed();
    if (name.isEmpty()) return;
    sync_.store().preferences().setFlag(askedKey, true);
    sync_.store().saveOwnName(name);
    accept();
    // The send belongs to the long-lived sync, not to this sheet; nobody waits for it.
    [](QPointer<NameSync> sync, QString name) -> QCoro::Task<> {
        if (sync) co_await sync->push(name);
    }(&sync_, name);
}

void YourNameAsk::notNow() {
    sync_.store().preferences().setFlag(askedKey, true);
    reject();
}

#include "moc_YourNameAsk.cpp"
