/*
 * Builds the form for a new automation, keeps what the user enters, and turns it into a draft that
 * Create sends. Edits land in the widgets or in members such as icon_, agentId_ and time_; the
 * render methods bring the widgets in line with those members, and refresh decides whether Create
 * is enabled and whether the error line shows. Skills are read once, when the page is first shown,
 * and creation runs in a coroutine that can outlive the page. For that reason both coroutines hold
 * the page through a QPointer and check it after each wait. The icon and skills sheets go to the
 * owner's presenter when there is one and open on their own otherwise.
 */
#include "Quorlith/Automations/NewAutomationSheet.h"

#include "Quorlith/Automations/AutomationModelMenu.h"
#include "Quorlith/Automations/AutomationRows.h"
#include "Quorlith/Automations/IconPickerSheet.h"
#include "Quorlith/Automations/NewAutomationParts.h"
#include "Quorlith/BotFace/BotLook.h"
#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/ContinuousShapes.h"
#include "Quorlith/Design/FormSheetBar.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/GrowingField.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/Logos.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/NavStack.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLMenuButton.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLSheetCard.h"
#include "Quorlith/Design/QLSwitch.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/QLUnderlinedField.h"
#include "Quorlith/Design/ScrollColumn.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Automations/RepeatJobsStore.h"
#include "Quorlith/Stores/Models/ModelCatalogStore.h"
#include "Quorlith/Stores/Models/ModelStore.h"
#include "Quorlith/Wire/BotRecords.h"
#include "Quorlith/Wire/LocaleText.h"
#include "Quorlith/Wire/ServerText.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QShortcut>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

using namespace NewAutomationParts;

NewAutomationSheet::NewAutomationSheet(Needs needs, QWidget* parent) : QWidget(parent), needs_(std::move(needs)), time_(initialTime()) {
    setObjectName(QStringLiteral("newAutomation.page"));
    setWindowTitle(QStringLiteral("New Automation"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    const ScrollColumn scrolled =
        makeScrollColumn(this, {.margins = {20, 8, 20, 30}, .spacing = 22, .takesFocus = true, .maximumWidth = 680});
    outer->addWidget(scrolled.area);
    QWidget* body = scrolled.content;
    QVBoxLayout* column = scrolled.column;

    // Icon and colour.
    tile_ = new IconTile(body);
    tile_->setObjectName(QStringLiteral("newAutomation.icon"));
    // The tile paints from a hex colour while color_ may hold a palette name, so it goes through
    // tileHex here and at each later change.
    static_cast<IconTile*>(tile_)->show(icon_, tileHex(color_));
    connect(tile_, &QToolButton::clicked, this, &NewAutomationSheet::openIconPicker);
    column->addWidget(tile_, 0, Qt::AlignHCenter);

    // Name.
    auto* nameSection = new QVBoxLayout;
    nameSection->setSpacing(8);
    nameSection->addWidget(caption(QStringLiteral("Automation name")));
    // A frameless field on a separator hairline, 10 above and below its text.
    name_ = new QLUnderlinedField(QLUnderlinedField::Line::hairline, body);
    name_->setFrame(false);
    name_->setTextMargins(0, 10, 0, 10);
    name_->setObjectName(QStringLiteral("newAutomation.name"));
    name_->setAccessibleName(QStringLiteral("Automation name"));
    name_->setPlaceholderText(QStringLiteral("Morning inbox check"));
    // refresh uses createButton_ and errorLine_, which are made near the end of the constructor.
    // Nothing before that point may change the text of this field or of the instructions, or
    // refresh would run on widgets that do not exist yet.
    connect(name_, &QLineEdit::textChanged, this, &NewAutomationSheet::refresh);
    nameSection->addWidget(name_);
    column->addLayout(nameSection);

    // Trigger.
    auto* triggerSection = new QVBoxLayout;
    triggerSection->setSpacing(8);
    triggerSection->addWidget(caption(QStringLiteral("Trigger")));
    triggerArea_ = new QWidget(body);
    triggerArea_->setObjectName(QStringLiteral("newAutomation.triggerArea"));
    makeTrigger(triggerArea_);
    triggerSection->addWidget(triggerArea_);
    column->addLayout(triggerSection);

    // Instructions.
    auto* instructionsSection = new QVBoxLayout;
    instructionsSection->setSpacing(8);
    instructionsSection->addWidget(caption(QStringLiteral("Instructions")));
    // The field, the attached names and the menus' row: 10 apart, 10 above and below, on a hairline.
    auto* instructionsColumn = new QVBoxLayout;
    instructionsColumn->setContentsMargins(0, 10, 0, 10);
    instructionsColumn->setSpacing(10);
    instructions_ = new QPlainTextEdit(body);
    instructions_->setObjectName(QStringLiteral("newAutomation.instructions"));
    instructions_->setAccessibleName(QStringLiteral("Instructions"));
    instructions_->setPlaceholderText(QStringLiteral("Tell the bot what it should do"));
    // Tab moves on to the next control instead of typing a tab character, so the keyboard can
    // leave the field.
    instructions_->setTabChangesFocus(true);
    // Frameless on the page, growing with its text from 4 to 12 lines.
    instructions_->setFrameShape(QFrame::NoFrame);
    instructions_->viewport()->setAutoFillBackground(false);
    instructions_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Qt gives a text document a margin of its own; at 0 the text starts level with the caption
    // above it.
    instructions_->document()->setDocumentMargin(0);
    GrowingField::attach(instructions_, 4, 12, 0);
    connect(instructions_, &QPlainTextEdit::textChanged, this, &NewAutomationSheet::refresh);
    // Return in the name moves on to the instructions and does not create anything; that takes the
    // button or Ctrl+Return.
    connect(name_, &QLineEdit::returnPressed, instructions_, [this] { instructions_->setFocus(); });
    instructionsColumn->addWidget(instructions_);
    attachments_ = new KeyedRows(KeyedRows::Look{Qt::Horizontal, 6, -1}, body);
    attachments_->setObjectName(QStringLiteral("newAutomation.attachments"));
    attachmentsScroll_ = new QScrollArea(body);
    attachmentsScroll_->setObjectName(QStringLiteral("newAutomation.attachments.scroll"));
    attachmentsScroll_->setWidget(attachments_);
    attachmentsScroll_->setWidgetResizable(true);
    attachmentsScroll_->setFrameShape(QFrame::NoFrame);
    attachmentsScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    attachmentsScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    attachmentsScroll_->setFixedHeight(34);
    // Hidden while the list is empty, so the column gives it neither its height of 34 nor a gap;
    // renderAttachments shows it with the first name.
    attachmentsScroll_->hide();
    instructionsColumn->addWidget(attachmentsScroll_);
    auto* attachRow = new QHBoxLayout;
    attachRow->setSpacing(10);
    auto* add = new QLMenuButton(body);
    add->setObjectName(QStringLiteral("newAutomation.add"));
    add->setAccessibleName(QStringLiteral("Add"));
    add->setToolTip(QStringLiteral("Add"));
    add->setFace(QLMenuButton::Face::glassCircle);
    add->setSymbol(SymbolName("plus"), 17);
    auto* addMenu = new QMenu(add);
    addMenu->addAction(QIcon(Glyphs::pixmap("camera", 16, Color::ink(), devicePixelRatioF())), QStringLiteral("Camera"))->setEnabled(false);
    // Photos and files join the form's list by name only: their contents are never read, and the list
    // is not sent with the automation.
    addMenu->addAction(QIcon(Glyphs::pixmap("photo.on.rectangle", 16, Color::ink(), devicePixelRatioF())), QStringLiteral("Photo or video"),
                       this, [this] { pickAttachments(true); })
        ->setObjectName(QStringLiteral("newAutomation.add.photos"));
    addMenu->addAction(QIcon(Glyphs::pixmap("folder", 16, Color::ink(), devicePixelRatioF())), QStringLiteral("Files"), this,
                       [this] { pickAttachments(false); })
        ->setObjectName(QStringLiteral("newAutomation.add.files"));
    addMenu->addSeparator();
    addMenu->addAction(QIcon(Glyphs::pixmap("book.closed", 16, Color::ink(), devicePixelRatioF())), QStringLiteral("Skills"), this,
                       &NewAutomationSheet::openSkills);
    AutomationRows::opensMenu(add, addMenu);
    attachRow->addWidget(add);
    model_ = new QLMenuButton(body);
    model_->setObjectName(QStringLiteral("newAutomation.model"));
    model_->setAccessibleName(QStringLiteral("Model"));
    model_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    model_->setFace(QLMenuButton::Face::glassCapsule);
    model_->setFont(QLFont::subheadline(QFont::DemiBold));
    model_->setIconSize(QSize(16, 16));
    modelMenu_ = new QMenu(model_);
    modelMenu_->setObjectName(QStringLiteral("newAutomation.model.menu"));
    // Filled as it opens, from what the store holds then: an open menu is never rebuilt under the pointer.
    connect(modelMenu_, &QMenu::aboutToShow, this, &NewAutomationSheet::fillModelMenu);
    AutomationRows::opensMenu(model_, modelMenu_);
    // A change in the store redraws the button's label and logo only; the menu reads the store
    // when it next opens.
    connect(&needs_.models, &ModelStore::changed, this, &NewAutomationSheet::renderModel);
    attachRow->addWidget(model_);
    renderModel();
    attachRow->addStretch(1);
    instructionsColumn->addLayout(attachRow);
    // The hairline goes into a column without spacing so that it stands 10 below the menus' row,
    // which is the inner column's bottom margin. Added straight to the section it would stand 18
    // below, as the section's spacing of 8 would come on top.
    auto* onHairline = new QVBoxLayout;
    onHairline->setSpacing(0);
    onHairline->addLayout(instructionsColumn);
    onHairline->addWidget(new QLRowDivider(0, body));
    instructionsSection->addLayout(onHairline);
    column->addLayout(instructionsSection);

    // Notifications: the title, then the two switches in a column of their own with a hairline between.
    auto* notify = new QVBoxLayout;
    notify->setSpacing(8);
    notify->addWidget(caption(QStringLiteral("Notifications")));
    auto* switches = new QVBoxLayout;
    switches->setSpacing(0);
    auto* pushRow = new SymbolSwitch(SymbolName("bell.badge"), QStringLiteral("Push"), body);
    QLSwitch* push = pushRow->toggle();
    push->setObjectName(QStringLiteral("newAutomation.push"));
    push->setAccessibleName(QStringLiteral("Push"));
    // Set before the connection is made: the switch takes its state from push_ here, and from then
    // on push_ follows the switch. The email switch works the same way.
    push->setChecked(push_);
    connect(push, &QAbstractButton::toggled, this, [this](bool on) { push_ = on; });
    auto* emailRow = new SymbolSwitch(SymbolName("envelope"), QStringLiteral("Email"), body);
    QLSwitch* email = emailRow->toggle();
    email->setObjectName(QStringLiteral("newAutomation.email"));
    email->setAccessibleName(QStringLiteral("Email"));
    email->setChecked(email_);
    connect(email, &QAbstractButton::toggled, this, [this](bool on) { email_ = on; });
    auto* between = new QLRowDivider(34, body);
    between->setObjectName(QStringLiteral("newAutomation.notify.divider"));
    switches->addWidget(pushRow);
    switches->addWidget(between);
    switches->addWidget(emailRow);
    notify->addLayout(switches);
    column->addLayout(notify);

    // Bot.
    auto* bots = new QVBoxLayout;
    bots->setSpacing(8);
    bots->addWidget(caption(QStringLiteral("Bot")));
    auto* strip = new QScrollArea(body);
    strip->setFrameShape(QFrame::NoFrame);
    // Scrolled without indicators: by the keyboard (a chip that takes it comes into view) or sideways.
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The strip's content is stretched to the viewport when the chips are narrower than it; the
    // stretch at the end of the line then takes the spare width, so the chips stay at the leading
    // edge.
    strip->setWidgetResizable(true);
    strip->setFixedHeight(112);
    botStrip_ = new QWidget;
    auto* stripLine = new QHBoxLayout(botStrip_);
    stripLine->setContentsMargins(0, 2, 0, 2);
    botChips_ = new KeyedRows(KeyedRows::Look{Qt::Horizontal, 10, -1});
    stripLine->addWidget(botChips_);
    stripLine->addStretch(1);
    strip->setWidget(botStrip_);
    bots->addWidget(strip);
    column->addLayout(bots);

    // The last failure of Create: its words after a warning sign, in orange.
    errorLine_ = new QWidget(body);
    errorLine_->setObjectName(QStringLiteral("newAutomation.error"));
    auto* errorRow = new QHBoxLayout(errorLine_);
    errorRow->setContentsMargins(0, 0, 0, 0);
    errorRow->setSpacing(6);
    auto* warning = new QLGlyph("exclamationmark.triangle", QLFont::footnote().pixelSize(), false, errorLine_);
    warning->setColor(Color::caution());
    errorRow->addWidget(warning, 0, Qt::AlignTop);
    errorText_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0, errorLine_);
    errorText_->setObjectName(QStringLiteral("newAutomation.error.text"));
    errorText_->setColor(Color::caution());
    errorRow->addWidget(errorText_, 1);
    errorLine_->hide();
    column->addWidget(errorLine_);
    column->addStretch(1);

    createButton_ = new QLInkCapsuleButton(QStringLiteral("Create"), this);
    createButton_->setObjectName(QStringLiteral("newAutomation.create"));
    connect(createButton_, &QAbstractButton::clicked, this, &NewAutomationSheet::create);
    // The button is in none of the page's layouts. It is handed over through this property, as the
    // page's item for the toolbar.
    setProperty(NavStack::toolbarItemProperty, QVariant::fromValue<QWidget*>(createButton_));
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    // The shortcut works while the focus is on the page or in one of its children, not elsewhere
    // in the window. It calls create() directly and so does not depend on the button being
    // enabled; create() makes the same checks itself.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, &NewAutomationSheet::create);

    // Changes to the bots reach the strip from here. picking_ is false on this path, so the chips
    // take their new state without the spring.
    connect(&needs_.model, &AppModel::changed, this, &NewAutomationSheet::renderBots);
    renderTrigger();
    renderBots();
    // Comes last because it needs all the widgets above; with the fields still empty it leaves
    // Create disabled.
    refresh();
}

QDateTime NewAutomationSheet::initialTime(const QDateTime& now) {
    // Nine o'clock on the day of `now`, even if that hour has passed: 14:30 gives 09:00 of the
    // same day. A time that carries a named zone keeps it, any other is read in the system's zone.
    // When no valid time results, as with a null date, `now` itself comes back.
    QDateTime nine(now.date(), QTime(9, 0), now.timeSpec() == Qt::TimeZone ? now.timeZone() : QTimeZone::systemTimeZone());
    return nine.isValid() ? nine : now;
}

// Accepts both forms a colour can have here: a value starting with # is returned as it is, without
// a check of its digits, and a palette name becomes its hex. Any other name falls back to a fixed
// colour, so the tile always has something to paint with.
QString NewAutomationSheet::tileHex(const QString& color) {
    if (color.startsWith(u'#')) return color;
    if (const std::optional<BotPaletteEntry> entry = BotLook::paletteEntry(color)) return entry->hex;
    return QStringLiteral("#4F7FD9");
}

void NewAutomationSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A page can be shown more than once, for example after being hidden. The focus and the two
    // loads belong to the first time only, so a later showing does not pull the focus back to the
    // name or read the skills again.
    if (shownOnce_) return;
    shownOnce_ = true;
    name_->setFocus();
    loadSkills();
    needs_.models.refreshLater();
}

void NewAutomationSheet::pickAttachments(bool photos) {
    auto* dialog = new QFileDialog(this, photos ? QStringLiteral("Photo or video") : QStringLiteral("Files"));
    dialog->setObjectName(QStringLiteral("newAutomation.attachPicker"));
    // open() returns at once and the choice arrives later by signal, so the dialog must live on
    // the heap and delete itself when it closes. A cancelled dialog sends no filesSelected, and
    // the list stays as it was.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    if (photos)
        dialog->setNameFilter(QStringLiteral("Photos and videos (*.png *.jpg *.jpeg *.heic *.gif *.webp *.bmp *.mov *.mp4 *.m4v *.webm *.mkv)"));
    connect(dialog, &QFileDialog::filesSelected, this, [this, photos](const QStringList& chosen) { attach(chosen, photos); });
    dialog->open();
}

void NewAutomationSheet::attach(const QStringList& chosen, bool photos) {
    // A photo is a name in the list and nothing more; a file is its name, extension included. Nothing
    // is opened or read. One pick of photos takes at most four (the file dialog cannot stop a fifth
    // being chosen, so the first four count).
    const QStringList taken = photos ? chosen.mid(0, maxPhotosPerPick) : chosen;
    // Photos all get the same words, so three of them make three equal entries, while
    // /docs/plan.pdf becomes plan.pdf. Equal entries are kept, and each can be removed by its
    // place.
    for (const QString& path : taken) attachmentNames_.append(photos ? QStringLiteral("Photo or video") : QFileInfo(path).fileName());
    renderAttachments();
}

void NewAutomationSheet::removeAttachment(qsizetype index) {
    // The index comes from a chip and counts only while that place exists; one outside the list is
    // ignored.
    if (index < 0 || index >= attachmentNames_.size()) return;
    attachmentNames_.removeAt(index);
    renderAttachments();
}

void NewAutomationSheet::renderAttachments() {
    // Chips go by their place in the list (equal names are separate chips); a kept chip takes the
    // name now at its place.
    QList<qsizetype> places;
    for (qsizetype i = 0; i < attachmentNames_.size(); ++i) places.append(i);
    attachments_->setItems<AttachmentChip>(
        places, [](qsizetype place) -> QString { return QString::number(place); },
        [this](qsizetype place) {
            // The button remembers a place, not a name. With a, b and c in the list, removing
            // place 1 leaves a and c; the chip at place 1 is kept and renamed to c, and its button
            // now removes c, which is right because it still asks for place 1.
            auto* chip = new AttachmentChip([this, place] { removeAttachment(place); });
            chip->setName(attachmentNames_.at(place));
            return chip;
        },
        [this](AttachmentChip* chip, qsizetype place) { chip->setName(attachmentNames_.at(place)); });
    attachmentsScroll_->setVisible(!attachmentNames_.isEmpty());
    Q_EMIT changed();
}

// An empty pick stands for the menu's first entry, the one that names no model of its own. The
// menu needs no update here, as it is filled again when it opens.
void NewAutomationSheet::choosePick(std::optional<AutomationModelPick> pick) {
    modelPick_ = std::move(pick);
    renderModel();
    Q_EMIT changed();
}

void NewAutomationSheet::renderModel() {
    // Without a catalog the label is made with no maker name. The text depends on the store as
    // well as on the pick, which is why the store's change signal also leads here.
    const AutomationModelMenu::Label label = AutomationModelMenu::label(modelPick_, needs_.models, needs_.catalog ? needs_.catalog->chatPickMakerName() : std::nullopt);
    model_->setText(label.text);
    // The pixmap has real pixels for the screen's scale but is drawn in logical units: at a ratio
    // of 2 it is 32 x 32 pixels and the logo still paints into 16 x 16. It must be filled first,
    // since a new QPixmap starts with undefined content.
    QPixmap logo(QSize(16, 16) * devicePixelRatioF());
    logo.setDevicePixelRatio(devicePixelRatioF());
    logo.fill(Qt::transparent);
    {
        // The painter has a scope of its own so that it has finished with the pixmap before the
        // icon is made from it.
        QPainter painter(&logo);
        LogoView::paint(painter, QRectF(0, 0, 16, 16), label.logo, SymbolName("puzzlepiece.extension"));
    }
    model_->setIcon(QIcon(logo));
}

void NewAutomationSheet::fillModelMenu() {
    modelMenu_->clear();
    // The first entry carries the checkmark while nothing is picked and a dashed circle otherwise;
    // among the models, the sections mark the selected row.
    const QPixmap mark = modelPick_ ? Glyphs::pixmap("circle.dashed", 16, Color::ink(), devicePixelRatioF())
                                    : Glyphs::pixmap("checkmark", 16, Color::ink(), devicePixelRatioF());
    QAction* same = modelMenu_->addAction(QIcon(mark), AutomationModelMenu::sameAsTitle(needs_.model), this, [this] { choosePick(std::nullopt); });
    same->setObjectName(QStringLiteral("newAutomation.model.same"));
    for (const AutomationModelMenu::Section& section : AutomationModelMenu::sections(needs_.models, modelPick_)) {
        modelMenu_->addSection(section.title);
        for (const AutomationModelMenu::Row& row : section.rows) {
            QAction* action = row.selected ? modelMenu_->addAction(QIcon(Glyphs::pixmap("checkmark", 16, Color::ink(), devicePixelRatioF())), row.name)
                                           : modelMenu_->addAction(row.name);
            // The pick is copied into the handler because the sections exist only while the menu
            // is being filled, and the click comes later.
            connect(action, &QAction::triggered, this, [this, pick = row.pick] { choosePick(pick); });
        }
    }
}

void NewAutomationSheet::loadSkills() {
    // The lambda captures nothing on purpose. Its parameters are copied into the coroutine and
    // last until it ends, whereas captures would live in the lambda object, which is gone once
    // this statement has run, while the request may still be waiting.
    [](QPointer<NewAutomationSheet> self, API api) -> QCoro::Task<> {
        QList<SkillsList::Skill> skills;
        try {
            skills = (co_await api.get<SkillsList>(QStringLiteral("/api/world/skills"), 20)).skills;
        } catch (const Failure&) {
            // No skills to offer: the sheet says so, nothing else does.
        }
        // The page may have been closed during the request; then there is nothing to fill.
        // Otherwise the result replaces skills_ as a whole, an empty list after a failure
        // included, and a skills sheet already open is brought up to date.
        if (!self) co_return;
        self->skills_ = std::move(skills);
        self->renderSkills();
    }(this, needs_.api);
}

AutomationDraft NewAutomationSheet::draft() const {
    AutomationDraft d;
    // Name and instructions go in as typed, since canCreate trims them only for its own test.
    d.name = name_->text();
    // The fallback to daily matters only when a draft is taken before a trigger is chosen;
    // create() does not get this far without one.
    d.trigger = trigger_.value_or(AutomationTrigger::daily);
    d.time = time_;
    d.fromHour = fromHour_;
    d.toHour = toHour_;
    d.instructions = instructions_->toPlainText();
    d.push = push_;
    d.email = email_;
    // The bot is passed on by its display name, looked up now. With the main bot chosen, or an
    // agent the model no longer has, botName is left untouched.
    if (agentId_)
        if (const std::optional<Agent> agent = needs_.model.agent(*agentId_)) d.botName = needs_.model.displayName(*agent);
    return d;
}

bool NewAutomationSheet::canCreate() const {
    // Blank text does not count as filled in: a name of two spaces fails, and so do instructions
    // made only of line breaks. A trigger must have been chosen too, as there is no default for it
    // here.
    return !trimSpacesAndTabs(name_->text()).isEmpty() && trigger_ && !instructions_->toPlainText().trimmed().isEmpty();
}

void NewAutomationSheet::refresh() {
    // Both conditions are needed: while a save is running the form may still be complete, and
    // saving_ alone keeps the button disabled. Whoever changes saving_ or error_ has to call
    // refresh for it to show.
    createButton_->setEnabled(canCreate() && !saving_);
    errorLine_->setVisible(bool(error_));
    if (error_) {
        errorText_->setText(*error_);
        errorLine_->setAccessibleName(*error_);
    }
    Q_EMIT changed();
}

void NewAutomationSheet::pickBot(const std::optional<QString>& agentId) {
    // An empty id is the main bot, so this also catches choosing the main bot twice. The same
    // choice gives no haptic and no redraw.
    if (agentId_ == agentId) return;
    agentId_ = agentId;
    needs_.kit.haptics().selection();
    // Raised just around this one render: it tells the kept chips that the choice changed now, so
    // the frames spring to their new state. Any other render puts them there directly.
    picking_ = true;
    renderBots();
    picking_ = false;
    refresh();
}

void NewAutomationSheet::renderBots() {
    struct Chip {
        std::optional<QString> id;
        BotLook look;
        QString key;
        QString name;
    };
    const AppModel& model = needs_.model;
    const std::optional<Agent> main = model.mainBotID() ? model.agent(*model.mainBotID()) : std::nullopt;
    // The first chip is the main bot and has no id. While the model has no agent for it, the chip
    // still appears, with the model's own name for the main bot and a fixed role key.
    QList<Chip> chips{{std::nullopt, model.mainBotLook(), main ? main->roleKey() : QStringLiteral("ops"),
                       main ? model.displayName(*main) : model.mainBotName()}};
    for (const Agent& agent : model.agents())
        chips.append({agent.id, model.lookForKey(agent.roleKey(), agent.id), agent.roleKey(), model.displayName(agent)});
    UiKit& kit = needs_.kit;
    botChips_->setItems<BotChip>(
        chips, [](const Chip& chip) { return chip.id.value_or(QString()); },
        [this, &kit](const Chip& chip) {
            BotChip* button = BotChip::make(kit);
            button->button()->setObjectName(QStringLiteral("newAutomation.bot.") + chip.id.value_or(QStringLiteral("main")));
            // The id is copied into the handler, because the list of chips is local to this call.
            // A chip is kept under its key, so the id it was made with stays right when its name
            // or look changes.
            connect(button->button(), &QAbstractButton::clicked, this, [this, id = chip.id] { pickBot(id); });
            // A new chip is set without motion: if it is the chosen one, its frame is there from
            // the start.
            button->setChip(chip.look, chip.key, chip.name, agentId_ == chip.id);
            return button;
        },
        [this](BotChip* button, const Chip& chip) { button->setChip(chip.look, chip.key, chip.name, agentId_ == chip.id, picking_); });
}

void NewAutomationSheet::useSkill(const SkillsList::Skill& skill) {
    QString text = instructions_->toPlainText();
    // The sentence goes on a line of its own after existing text: "Check my mail" becomes "Check
    // my mail", a line break and "Use the skill Digest." for a skill named Digest. Empty
    // instructions get no leading line break.
    if (!text.isEmpty()) text += u'\n';
    text += QStringLiteral("Use the skill ") + skill.name + u'.';
    // Replacing the text fires textChanged, so refresh runs and Create can become enabled. It also
    // clears the field's undo history.
    instructions_->setPlainText(text);
}

void NewAutomationSheet::renderSkills() {
    // Called both when the sheet opens and when the skills arrive, in either order. With no sheet
    // open there is nothing to draw, and the next one to open reads skills_ itself.
    if (!skillsSheet_.sheet) return;
    QDialog* sheet = skillsSheet_.sheet;
    skillsSheet_.none->setVisible(skills_.isEmpty());
    skillsSheet_.list->setVisible(!skills_.isEmpty());
    QPointer<NewAutomationSheet> self(this);
    const auto fill = [](QWidget* content, const SkillsList::Skill& skill) {
        // The labels are found by object name and used without a null check, so the names set
        // where a row is made must match these and be set before fill runs.
        content->findChild<QLText*>(QStringLiteral("newAutomation.skill.name"))->setText(skill.name);
        auto* when = content->findChild<QLText*>(QStringLiteral("newAutomation.skill.when"));
        when->setText(skill.when.value_or(QString()));
        // A skill without a `when` line hides the label, so the row closes up instead of keeping
        // an empty line.
        when->setVisible(skill.when.has_value());
    };
    skillsSheet_.rows->setItems(
        skills_, [](const SkillsList::Skill& skill) -> QString { return skill.id; },
        [&](const SkillsList::Skill& skill) {
            // The name in the primary colour over its `when` line in the caption size, secondary; the
            // row is named by the name and described by the line.
            auto* content = new QWidget;
            content->setObjectName(QStringLiteral("newAutomation.skill"));
            auto* lines = new QVBoxLayout(content);
            lines->setContentsMargins(8, 6, 8, 6);
            lines->setSpacing(2);
            auto* name = new QLText(QString(), QLFont::body(), QLText::Tone::primary, 0, content);
            name->setObjectName(QStringLiteral("newAutomation.skill.name"));
            lines->addWidget(name);
            auto* when = new QLText(QString(), QLFont::caption(), QLText::Tone::secondary, 0, content);
            when->setObjectName(QStringLiteral("newAutomation.skill.when"));
            lines->addWidget(when);
            fill(content, skill);
            auto* row = new QLRowButton(content);
            row->setObjectName(QStringLiteral("newAutomation.skillRow.") + skill.id);
            row->setProperty("skillId", skill.id);
            // A click, Return or Space on a row uses the skill it shows now.
            connect(row, &QAbstractButton::clicked, sheet, [self, sheet, row] {
                if (!self) return;
                // The skill is looked up by id at the moment of the click, so if the list was read
                // again meanwhile its present name is used. If the id is gone, nothing is added;
                // the sheet closes in both cases.
                const QString id = row->property("skillId").toString();
                for (const SkillsList::Skill& known : std::as_const(self->skills_))
                    if (known.id == id) self->useSkill(known);
                sheet->close();
            });
            return row;
        },
        [&](QWidget* row, const SkillsList::Skill& skill) { fill(static_cast<QLRowButton*>(row)->content(), skill); });
}

void NewAutomationSheet::openSkills() {
    auto* sheet = new QDialog(this);
    sheet->setObjectName(QStringLiteral("newAutomation.skills"));
    sheet->setWindowTitle(QStringLiteral("Skills"));
    sheet->resize(420, 420);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 12);
    layout->setSpacing(0);
    FormSheetBar bar = makeCloseSheetBar(*sheet);
    bar.cancel->setObjectName(QStringLiteral("newAutomation.skills.close"));
    layout->addWidget(bar.bar);
    // The list follows the skills: a sheet opened before they are read shows them once they land.
    auto* none = new QLText(QStringLiteral("No skills yet."), QLFont::body(), QLText::Tone::secondary, 0, sheet);
    none->setObjectName(QStringLiteral("newAutomation.skills.none"));
    none->setContentsMargins(20, 12, 20, 0);
    layout->addWidget(none);
    const ScrollColumn scrolled = makeScrollColumn(sheet, {.margins = {12, 4, 12, 4}, .spacing = 2});
    scrolled.area->setAccessibleName(QStringLiteral("Skills"));
    auto* rows = new KeyedRows(KeyedRows::Look{Qt::Vertical, 2, -1}, scrolled.content);
    rows->setObjectName(QStringLiteral("newAutomation.skills.rows"));
    scrolled.column->addWidget(rows);
    scrolled.column->addStretch(1);
    layout->addWidget(scrolled.area, 1);
    // The members must be set before renderSkills runs, since it works on the sheet they point to.
    // The skills may be loaded already or still on their way.
    skillsSheet_ = SkillsSheet{sheet, none, scrolled.area, rows};
    renderSkills();
    layout->addStretch(1);
    if (needs_.present) needs_.present(sheet);
    else {
        // Without a presenter the sheet has to delete itself on closing; otherwise each opening
        // would leave one more hidden dialog as a child of the page. The icon picker does the
        // same.
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        QLSheetCard::present(*sheet);
    }
}

void NewAutomationSheet::openIconPicker() {
    auto* picker = new IconPickerSheet(needs_.kit.haptics(), icon_, color_, iconSymbols, this);
    // Each choice reaches the tile while the picker is still open, so closing it in any way keeps
    // what was chosen last.
    connect(picker, &IconPickerSheet::iconChanged, this, [this](const QString& icon) {
        icon_ = icon;
        static_cast<IconTile*>(tile_)->show(icon_, tileHex(color_));
    });
    connect(picker, &IconPickerSheet::colorChanged, this, [this](const QString& color) {
        color_ = color;
        static_cast<IconTile*>(tile_)->show(icon_, tileHex(color_));
    });
    if (needs_.present) needs_.present(picker);
    else {
        picker->setAttribute(Qt::WA_DeleteOnClose);
        QLSheetCard::present(*picker);
    }
}

void NewAutomationSheet::create() {
    // Stops a second press or the shortcut from starting another save while one is running, and
    // checks the form again because the shortcut does not go through the button.
    if (!canCreate() || saving_) return;
    saving_ = true;
    refresh();
    // The save goes on when the page is left: a saved job still reloads the list and tells the page's
    // owner; the chat still gets a prepared message.
    [](QPointer<NewAutomationSheet> self, API api, QPointer<RepeatJobsStore> store, AutomationDraft draft,
       std::function<void()> onCreated, std::function<void(const QString&)> toChat, std::function<void()> leave) -> QCoro::Task<> {
        // What is needed after this wait was copied in as parameters: the callbacks in needs_ go
        // away with the page, and the draft holds the form as it was when Create was pressed.
        const AutomationCreate::Outcome outcome = co_await AutomationCreate::create(api, store, draft);
        using Road = AutomationCreate::Outcome::Road;
        if (outcome.road == Road::failed) {
            if (!self) co_return;
            // Cleared before refresh, so the same call that shows the error also enables Create
            // for another try. The page stays open with its entries.
            self->saving_ = false;
            self->error_ = outcome.text;
            self->refresh();
            co_return;
        }
        // This and the chat message below do not ask for the page, so they also run after it is
        // closed; each callback may be unset.
        if (outcome.road == Road::saved && onCreated) onCreated();
        if (outcome.road == Road::chat && toChat) {
            // After a turned-down save the time, window and hours are read as they stand now; the
            // trigger, name, instructions, bot and channels stay as they were when Create was pressed.
            if (outcome.fellBack && self) {
                // Starts from the draft as it was sent and replaces three values: if the time went
                // from 9:00 to 10:00 during the save, the message says 10:00, while a name edited
                // meanwhile stays the old one. With the page gone, the text prepared by the save
                // is sent instead.
                AutomationDraft now = draft;
                now.time = self->time_;
                now.fromHour = self->fromHour_;
                now.toHour = self->toHour_;
                toChat(AutomationCreate::chatText(now));
            } else {
                toChat(outcome.text);
            }
        }
        if (self) {
            // Written before leave() is called, since leaving may destroy the page. A page that is
            // already gone is not left a second time.
            self->saving_ = false;
            if (leave) leave();
        }
    }(this, needs_.api, needs_.store, draft(), needs_.onCreated, needs_.toChat, needs_.leave);
}

#include "moc_NewAutomationSheet.cpp"
