/*
 * Shows one of four bodies (grey loading bars, a load error, the learn section or the profile),
 * with a pane beside it in the wide layout and pages pushed on a stack in the narrow one. Changes
 * in the store, the app model or the layout come back to render(), which picks the body and then
 * refreshes the profile and the pane. Row clicks go through open(), which pushes a page or sets
 * pane_ and renders again. Field rows, sections and the found card are matched by key and updated
 * in place, so a reload need not rebuild the list.
 */
#include "Quorlith/Business/BusinessPage.h"

#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Business/BusinessFieldPage.h"
#include "Quorlith/Business/BusinessFoundCard.h"
#include "Quorlith/Business/BusinessLearnPage.h"
#include "Quorlith/Business/BusinessLearnSection.h"
#include "Quorlith/Business/BusinessReviewPage.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/Logos.h"
#include "Quorlith/Design/NavStack.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/ScrollColumn.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Business/BusinessStore.h"
#include "Quorlith/Views/UsageMeter.h"

#include <QFontMetricsF>
#include <QFrame>
#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
constexpr int businessColumnWidth = 680;
constexpr int businessNarrowColumn = 400;

// The layout is installed on the holder at once, so the holder must not have one yet: Qt refuses a
// second layout on the same widget.
QVBoxLayout* stackOf(QWidget* holder, int spacing) {
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Draws a row redacted: each of its texts as a grey bar the width of its words and the height of its
// line, in place of the words.
class RedactedLook final : public QGraphicsEffect {
public:
    using QGraphicsEffect::QGraphicsEffect;

protected:
    // The row is reached as the effect's parent, so the effect has to be made with the row it is
    // set on. The source is not drawn here, which is what keeps the words themselves off the
    // screen.
    void draw(QPainter* painter) override {
        auto* row = qobject_cast<QWidget*>(parent());
        if (!row) return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath bars;
        for (const QLText* text : row->findChildren<QLText*>()) {
            if (!text->isVisibleTo(row) || text->text().isEmpty()) continue;
            const QFontMetricsF metrics(text->textFont());
            const QRectF frame(QPointF(text->mapTo(row, QPoint())), QSizeF(text->size()));
            // Words longer than their label would give a bar that runs past it: 300 of words in a
            // label 200 wide gives a bar of 200.
            const qreal width = std::min<qreal>(metrics.horizontalAdvance(text->text()), frame.width());
            const qreal height = std::round(metrics.height() * 0.8);
            bars.addRoundedRect(QRectF(frame.left(), frame.top() + (metrics.height() - height) / 2, width, height), 4, 4);
        }
        painter->fillPath(bars, Color::withOpacity(Color::ink(), 0.12));
        painter->restore();
    }
};

QLabel* chevron(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(Glyphs::pixmap("chevron.right", 10, Color::tertiary(), parent->devicePixelRatioF()));
    return label;
}

// The bar that marks the chosen row in the wide layout: a capsule 3 wide in the ink colour, as tall as
// the row less 12 above and below, 10 to the left of the row's leading edge, so it stands in the
// column's margin. It is a child of the column (a row's own frame would clip it) and follows the row
// as the row or any frame around it moves; the colour is read as it paints, so it follows the
// appearance.
class SelectionBar final : public QFrame {
public:
    static constexpr int offset = 10;

    SelectionBar(QWidget* row, QWidget* column) : QFrame(column), row_(row) {
        setObjectName(QStringLiteral("business.row.bar"));
        // The bar is laid over the column, so without this it would take the clicks that fall on
        // it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The column owns the bar, not the row, so the bar would stay behind when its row is
        // destroyed if it did not delete itself too.
        connect(row, &QObject::destroyed, this, &QObject::deleteLater);
        watch();
        hide();
    }

    [[nodiscard]] QWidget* row() const { return row_; }

    // The frames are walked again here because the row may have been placed since the last walk,
    // and the bar is then moved at once.
    void setChosen(bool chosen) {
        chosen_ = chosen;
        watch();
        follow();
    }

protected:
    // Events are only observed: returning false lets the row and its frames handle them as usual.
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide: follow(); break;
        // A row is made before it is put in its section, so the frames up to the column are not
        // yet known at that time. Each change of parent, of the row or of a frame already watched,
        // extends the watch to the new ones.
        case QEvent::ParentChange:
            watch();
            follow();
            break;
        default: break;
        }
        return false;
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A row 60 high gives a capsule 36 high; at 24 or less nothing is left to draw, hence the
        // check below.
        const QRectF capsule = QRectF(rect()).adjusted(0, 12, 0, -12);
        if (capsule.height() <= 0) return;
        painter.setPen(Qt::NoPen);
        painter.setBrush(Color::ink());
        painter.drawRoundedRect(capsule, capsule.width() / 2, capsule.width() / 2);
    }

private:
    // The row and every frame between it and the column (a filter installed twice is kept once).
    void watch() {
        // The walk stops at the column, or at the topmost frame when the row is not in the column
        // yet.
        for (QWidget* frame = row_; frame && frame != parentWidget(); frame = frame->parentWidget()) frame->installEventFilter(this);
    }

    void follow() {
        if (!row_ || !parentWidget()) return;
        // mapTo() below needs the column to be an ancestor of the row, so that is checked first.
        // Visibility is asked relative to the column, so a column that is itself hidden for now
        // does not count against the row.
        const bool shows = chosen_ && parentWidget()->isAncestorOf(row_) && row_->isVisibleTo(parentWidget());
        if (shows) {
            // The column's left margin is 20, so a row that starts at 20 gets its bar at 10,
            // inside the margin.
            setGeometry(QRect(row_->mapTo(parentWidget(), QPoint(0, 0)) - QPoint(offset, 0), QSize(3, row_->height())));
            // Widgets added to the column after the bar would otherwise be stacked above it.
            raise();
        }
        setVisible(shows);
    }

    // A guarded pointer, because the bar's deleteLater runs after the row is gone and follow() may
    // still be called in between.
    QPointer<QWidget> row_;
    bool chosen_ = false;
};

QString introFor(const BusinessProfileView& profile) {
    return profile.emptyWords.value_or(
        QStringLiteral("Share a link, a file or a photo of your business and I will learn from it. I will fill this in."));
}
}  // namespace

// The widgets that stay for the page's lifetime are made here, while the learn section, the meter,
// the rows and the pane's page are made by render() when first needed. needs holds references, so
// what it refers to has to outlive the page.
BusinessPage::BusinessPage(BusinessNeeds needs, std::optional<BusinessPane> pane, QWidget* parent)
    : QWidget(parent), needs_(needs), pane_(std::move(pane)) {
    setObjectName(QStringLiteral("business.page"));
    setWindowTitle(QStringLiteral("Business"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* body = new QWidget;
    body->setWindowTitle(QStringLiteral("Business"));
    stack_ = new NavStack(body, this);
    outer->addWidget(stack_);
    // Pushed pages are made with embedded false and the pane's pages with true; both come from
    // makePage().
    stack_->addDestination<BusinessPane>([this](const BusinessPane& chosen) { return makePage(chosen, false); });

    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const ScrollColumn scrolled = makeScrollColumn(
        body, {.margins = {20, 8, 20, 40}, .spacing = 28, .maximumWidth = businessColumnWidth, .place = ScrollColumnLook::Place::centred});
    scroll_ = scrolled.area;
    scroll_->setObjectName(QStringLiteral("business.scroll"));
    QWidget* column = scrolled.content;
    QVBoxLayout* columnLayout = scrolled.column;

    // The loading placeholder: six field rows ("Business field" over "Its value") drawn redacted, as
    // grey bars the shape of their texts.
    placeholder_ = new QWidget(column);
    placeholder_->setObjectName(QStringLiteral("business.placeholder"));
    placeholder_->setAccessibleName(QStringLiteral("Loading your business"));
    auto* bars = stackOf(placeholder_, 0);
    for (int i = 0; i < 6; ++i) {
        auto* row = new QLRow(QStringLiteral("Business field"), QStringLiteral("Its value"), 2, QFont::Normal, nullptr, nullptr, placeholder_);
        row->setObjectName(QStringLiteral("business.placeholder.row"));
        row->setGraphicsEffect(new RedactedLook(row));
        bars->addWidget(row);
    }
    columnLayout->addWidget(placeholder_);

    loadError_ = new QWidget(column);
    loadError_->setObjectName(QStringLiteral("business.loadError"));
    auto* errorLayout = stackOf(loadError_, 6);
    errorLayout->addWidget(new QLText(QStringLiteral("I could not load your business."), QLFont::body(), QLText::Tone::secondary, 0, loadError_));
    auto* retry = new QLTextButton(QStringLiteral("Try again"), QLTextButtonStyle{false, QLFont::subheadline(QFont::DemiBold)}, loadError_);
    retry->setObjectName(QStringLiteral("business.retry"));
    connect(retry, &QAbstractButton::clicked, this, &BusinessPage::reload);
    errorLayout->addWidget(retry, 0, Qt::AlignLeft);
    columnLayout->addWidget(loadError_);

    // The learn section stays made while the profile is empty, so what the owner typed survives reloads.
    learnHolder_ = new QWidget(column);
    // The holder gets its layout now and its section later, the first time render() finds the
    // profile empty.
    stackOf(learnHolder_, 0);
    columnLayout->addWidget(learnHolder_);

    full_ = new QWidget(column);
    // full_ must already have the column as its parent here, because makeRow() takes
    // full_->parentWidget() as the column that its selection bar is placed in.
    makeProfile();
    columnLayout->addWidget(full_);
    columnLayout->addStretch(1);
    row->addWidget(scroll_, 1);

    divider_ = new QFrame(body);
    divider_->setFrameShape(QFrame::VLine);
    divider_->setFrameShadow(QFrame::Plain);
    row->addWidget(divider_);
    paneHolder_ = new QWidget(body);
    paneHolder_->setObjectName(QStringLiteral("business.pane"));
    stackOf(paneHolder_, 0);
    row->addWidget(paneHolder_, 1);
    divider_->hide();
    paneHolder_->hide();

    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), body);
    // The shortcut acts while the keyboard is in the body or one of its children, which takes in
    // both the list and the pane.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, &BusinessPage::reload);

    connect(&needs_.store, &BusinessStore::changed, this, &BusinessPage::render);
    connect(&needs_.model, &AppModel::changed, this, &BusinessPage::render);
    // The first render comes last because it shows, hides and sizes the widgets made above.
    render();
}

BusinessPage::~BusinessPage() = default;

// A profile that is there wins over a failed load, so a failed reload does not replace what is
// shown with the error. An empty profile with findings, say a checkCount() of 2, still shows as a
// profile so that its found card can be seen; a missing `empty` value counts as not empty.
BusinessPage::Shows BusinessPage::shows() const {
    const std::optional<BusinessProfileView>& profile = needs_.store.profile();
    if (!profile) return needs_.store.failed() ? Shows::loadError : Shows::placeholder;
    if (profile->empty.value_or(false) && profile->checkCount() == 0) return Shows::learn;
    return Shows::profile;
}

// Without both numbers there is no row, and renderProfile() then hides the meter.
std::optional<UsageRow> BusinessPage::filledRow(const std::optional<BusinessProfileView::Filled>& filled) {
    if (!filled || !filled->filled || !filled->total) return std::nullopt;
    const QString n = formatUsageNumber(double(*filled->filled));
    const QString t = formatUsageNumber(double(*filled->total));
    UsageRow row{QStringLiteral("business-filled"), QStringLiteral("Filled"), {}, std::nullopt, std::nullopt, {}};
    // A total of zero or less would break the division below, so it is told as a plain count: 3 of
    // 0 reads "3 used".
    if (*filled->total <= 0) {
        row.value = n + QStringLiteral(" used");
        row.spoken = QStringLiteral("Filled: ") + n + QStringLiteral(" used, no limit");
    } else {
        row.value = n + QStringLiteral(" of ") + t;
        // 5 of 8 gives a share of 0.625. With 9 of 8 the share stops at 1, while the words still
        // read "9 of 8".
        row.share = std::clamp(double(*filled->filled) / double(*filled->total), 0.0, 1.0);
        row.spoken = QStringLiteral("Filled: ") + n + QStringLiteral(" of ") + t;
    }
    return row;
}

// Starts a load without waiting for it; the result arrives through the store's changed signal. The
// store is a parameter and not a capture, so the pointer lives in the coroutine's frame after the
// lambda is gone.
void BusinessPage::reload() {
    [](QPointer<BusinessStore> store) -> QCoro::Task<> {
        if (store) co_await store->load();
    }(&needs_.store);
}

void BusinessPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, as when a minimised window is restored,
    // and those do not reload. A show from within the program does.
    if (!event->spontaneous()) reload();
}

void BusinessPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    setWide(event->size().width() >= wideFrom);
}

void BusinessPage::setWide(bool wide) {
    // Resizing sends many events, and without this return each of them would render the whole page
    // again.
    if (wide_ == wide) return;
    wide_ = wide;
    // The rows push in one layout and choose the pane in the other.
    render();
}

// In the narrow layout pane_ is left as it was, so a pushed page does not change what the wide
// layout shows. In the wide layout render() both marks the row and swaps the pane's page.
void BusinessPage::open(const BusinessPane& pane) {
    if (!wide_) {
        stack_->push(pane);
        return;
    }
    pane_ = pane;
    render();
}

// Can run at any time and with any state of the store, so each part checks what it needs before it
// is filled.
void BusinessPage::render() {
    const Shows state = shows();
    placeholder_->setVisible(state == Shows::placeholder);
    loadError_->setVisible(state == Shows::loadError);
    learnHolder_->setVisible(state == Shows::learn);
    full_->setVisible(state == Shows::profile);
    // The learn state implies a profile, which is why it can be dereferenced here. The section is
    // made once and then only shown or hidden with its holder.
    if (state == Shows::learn && !learn_) {
        learn_ = new BusinessLearnSection(needs_, introFor(*needs_.store.profile()), true, [this] { open(BusinessPane::review()); },
                                          learnHolder_);
        learnHolder_->layout()->addWidget(learn_);
    }
    // renderProfile() dereferences the profile, so it must not be called in the loading or error
    // state.
    if (state == Shows::profile) renderProfile();
    // Wide: the list keeps 400 and the pane takes the rest; narrow: the list takes the whole width.
    scroll_->setMinimumWidth(wide_ ? businessNarrowColumn : 0);
    // Equal minimum and maximum widths fix the list at 400; 0 and QWIDGETSIZE_MAX lift both limits
    // again.
    scroll_->setMaximumWidth(wide_ ? businessNarrowColumn : QWIDGETSIZE_MAX);
    divider_->setVisible(wide_);
    paneHolder_->setVisible(wide_);
    // The pane is rendered whatever body the list shows. In the narrow layout it is hidden but not
    // cleared, so the same page is there when the window is widened again.
    if (wide_) renderPane();
}

// Makes the fixed frame of the profile once, with empty texts; renderProfile() fills it. It does
// not read the profile, which may not be loaded yet.
void BusinessPage::makeProfile() {
    auto* layout = stackOf(full_, 28);

    // The header: the main bot's face and its sentence, and how full the profile is.
    auto* header = new QWidget(full_);
    // Kept as a member because the meter is added under the header later, once the profile has
    // numbers for it.
    headerLayout_ = stackOf(header, 14);
    auto* headerRow = new QHBoxLayout;
    headerRow->setSpacing(12);
    BotViewInput face;
    face.look = needs_.model.mainBotLook();
    face.key = businessFaceKey(needs_.model, QStringLiteral(".business"));
    face.size = 44;
    face_ = new BotView(needs_.kit, face, header);
    headerRow->addWidget(face_, 0, Qt::AlignVCenter);
    headline_ = new QLText(QString(), QLFont::subheadline(), QLText::Tone::primary, 0, header);
    headline_->setObjectName(QStringLiteral("business.header"));
    headerRow->addWidget(headline_, 1);
    headerLayout_->addLayout(headerRow);
    layout->addWidget(header);

    // The found card, when something waits: made again only when what it says changes.
    found_ = new KeyedRows(full_);
    layout->addWidget(found_);

    sections_ = new KeyedRows(KeyedRows::Look{.spacing = 28}, full_);
    sections_->setObjectName(QStringLiteral("business.sections"));
    layout->addWidget(sections_);

    auto* fillFrom = new QWidget(full_);
    auto* fillLayout = stackOf(fillFrom, 0);
    fillLayout->addWidget(new QLSectionHeader(QStringLiteral("Fill from"), std::nullopt, {}, fillFrom));
    fillLayout->addSpacing(4);
    auto* content = new QWidget;
    auto* line = new QHBoxLayout(content);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    auto* plus = new QLabel(content);
    plus->setFixedWidth(24);
    plus->setPixmap(Glyphs::pixmap("plus.circle", 18, Color::secondary(), devicePixelRatioF()));
    line->addWidget(plus);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new QLText(QStringLiteral("Learn from more"), QLFont::body(), QLText::Tone::primary, 1, content));
    fillSummary_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 2, content);
    texts->addWidget(fillSummary_);
    line->addLayout(texts, 1);
    line->addWidget(chevron(content));
    content->setMinimumHeight(QLRow::minimumRowHeight);
    learnRow_ = makeRow(content, QStringLiteral("business.learn"), BusinessPane::learn());
    // The change of parent is seen by the row's selection bar, which then watches the frames up to
    // the column.
    learnRow_->setParent(fillFrom);
    fillLayout->addWidget(learnRow_);
    layout->addWidget(fillFrom);
}

// The click handler holds its own copy of the target, so a row opens the same pane for as long as
// it lives. That fits the field rows, which are keyed by the field's key. The selection bar needs
// no pointer here: the column owns it and it goes away with its row.
QLRowButton* BusinessPage::makeRow(QWidget* content, const QString& name, const BusinessPane& target) {
    auto* button = new QLRowButton(content);
    new SelectionBar(button, full_->parentWidget());
    button->setObjectName(name);
    connect(button, &QAbstractButton::clicked, this, [this, target] { open(target); });
    return button;
}

void BusinessPage::markRow(QLRowButton* row, const BusinessPane& target) const {
    const bool chosen = wide_ && pane_ == target;
    // This must come before setChecked(), which Qt ignores on a button that is not checkable. A
    // click on the chosen row unchecks it, and the render that follows checks it again here.
    row->setCheckable(wide_);
    row->setChecked(chosen);
    for (auto* bar : full_->parentWidget()->findChildren<SelectionBar*>(Qt::FindDirectChildrenOnly))
        if (bar->row() == row) bar->setChosen(chosen);
}

// The texts and the logo slot are made empty under fixed object names, and updateFieldRow() finds
// them by those names to fill them. A name changed in one place has to be changed in the other.
QWidget* BusinessPage::makeFieldRow(const BusinessField& field) {
    auto* content = new QWidget;
    auto* line = new QHBoxLayout(content);
    line->setContentsMargins(0, 12, 0, 12);
    line->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLText(QString(), QLFont::body(), QLText::Tone::primary, 0, content);
    title->setObjectName(QStringLiteral("field.title"));
    texts->addWidget(title);
    auto* words = new QLText(QString(), QLFont::subheadline(), QLText::Tone::secondary, 2, content);
    words->setObjectName(QStringLiteral("field.words"));
    texts->addWidget(words);
    line->addLayout(texts, 1);
    line->addSpacing(8);
    auto* logoSlot = new QWidget(content);
    logoSlot->setObjectName(QStringLiteral("field.logo"));
    auto* logoLayout = new QVBoxLayout(logoSlot);
    // The source mark and the chevron stand 4 below the row's top.
    logoLayout->setContentsMargins(0, 4, 0, 0);
    line->addWidget(logoSlot, 0, Qt::AlignTop);
    QLabel* fieldChevron = chevron(content);
    fieldChevron->setContentsMargins(0, 4, 0, 0);
    line->addWidget(fieldChevron, 0, Qt::AlignTop);
    content->setMinimumHeight(QLRow::minimumRowHeight);
    QLRowButton* row = makeRow(content, QStringLiteral("business.field.") + field.key, BusinessPane::field(field.key));
    // The row is filled before it is handed over, so it has its words and its mark from the start.
    updateFieldRow(row, field);
    return row;
}

// The row must be one that makeFieldRow() made: it is cast without a check, and its children are
// used without a null check.
void BusinessPage::updateFieldRow(QWidget* row, const BusinessField& field) {
    auto* button = static_cast<QLRowButton*>(row);
    // Missing words and empty words are treated alike: the row says "Add" in the paler tone, and a
    // field titled "Hours" is read out as "Hours, Add".
    const bool hasWords = field.words && !field.words->isEmpty();
    const QString shown = hasWords ? *field.words : QStringLiteral("Add");
    button->findChild<QLText*>(QStringLiteral("field.title"))->setText(field.title);
    auto* words = button->findChild<QLText*>(QStringLiteral("field.words"));
    words->setText(shown);
    words->setTone(hasWords ? QLText::Tone::secondary : QLText::Tone::tertiary);
    button->setAccessibleName(field.title + QStringLiteral(", ") + shown);
    // The source's mark, for a confirmed value: an image, swapped only when the source changes.
    auto* logoSlot = button->findChild<QWidget*>(QStringLiteral("field.logo"));
    // Without a confirmation, a source or a logo this is an empty string, which hides the slot
    // below.
    const QString logo = field.confirmedAt && field.source && field.source->logo ? *field.source->logo : QString();
    // On a new row the property is not set yet and reads as an empty string, the same as having no
    // logo. The isValid() test lets that first pass through, so that the empty slot gets hidden.
    if (logoSlot->property("logo").toString() != logo || !logoSlot->property("logo").isValid()) {
        logoSlot->setProperty("logo", logo);
        for (QWidget* old : logoSlot->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) retireWidget(old);
        if (!logo.isEmpty()) logoSlot->layout()->addWidget(new LogoView(logo, 14, "globe", logoSlot));
        logoSlot->setVisible(!logo.isEmpty());
    }
    // The chosen state depends on pane_ and the layout as well as on the field, so it is set again
    // on every update.
    markRow(button, BusinessPane::field(field.key));
}

// Makes the heading and an empty list of rows, then lets updateSection() fill the list. The title
// is set here alone, as it is also the key the section is matched by.
QWidget* BusinessPage::makeSection(const BusinessProfileView::Section& section) {
    auto* block = new QWidget;
    auto* blockLayout = stackOf(block, 0);
    blockLayout->addWidget(new QLSectionHeader(section.title, std::nullopt, {}, block));
    blockLayout->addSpacing(4);
    auto* rows = new KeyedRows(KeyedRows::Look{.spacing = 0, .dividerInset = 0}, block);
    rows->setObjectName(QStringLiteral("business.section.rows"));
    blockLayout->addWidget(rows);
    updateSection(block, section);
    return block;
}

// Rows are matched by field key, so a field whose words changed keeps its row, and a new key gets
// a row of its own.
void BusinessPage::updateSection(QWidget* block, const BusinessProfileView::Section& section) {
    auto* rows = block->findChild<KeyedRows*>(QStringLiteral("business.section.rows"), Qt::FindDirectChildrenOnly);
    rows->setItems(
        section.fields, [](const BusinessField& field) { return field.key; }, [this](const BusinessField& field) { return makeFieldRow(field); },
        [this](QWidget* row, const BusinessField& field) { updateFieldRow(row, field); });
}

// Needs a loaded profile; render() calls it in the profile state, which guarantees one.
void BusinessPage::renderProfile() {
    const BusinessProfileView& profile = *needs_.store.profile();
    // The card is quiet while the pane shows the learn or the review page. With a field, with
    // nothing chosen, or in the narrow layout it has its full look.
    const bool quiet = wide_ && pane_ && pane_->kind != BusinessPane::Kind::field;

    BotViewInput face = face_->input();
    const BotLook look = needs_.model.mainBotLook();
    const QString key = businessFaceKey(needs_.model, QStringLiteral(".business"));
    // The main bot or its role can change while the page is open, so both are compared each time,
    // and the face gets new input only for a real difference.
    if (!(face.look == look) || face.key != key) {
        face.look = look;
        face.key = key;
        face_->setInput(face);
    }
    headline_->setText(profile.header.value_or(QStringLiteral("This is what every bot knows about your business.")));
    // The meter is made the first time there are numbers to show. Later it is hidden rather than
    // deleted when they are missing, and shown again with the row of the moment.
    if (const std::optional<UsageRow> filled = filledRow(profile.filled)) {
        if (!meter_) {
            meter_ = new UsageMeter(*filled, 0, headline_->parentWidget());
            meter_->setObjectName(QStringLiteral("business.filled"));
            headerLayout_->addWidget(meter_);
        } else if (!(meter_->row() == *filled)) {
            meter_->setRow(*filled);
        }
        meter_->show();
    } else if (meter_) {
        meter_->hide();
    }

    // The card says what the profile found; it is one card for each look (quiet or full), whose words
    // change in place.
    QStringList cards;
    // The look is set when the card is made and present() does not take it, so each look has its
    // own key: choosing the review page in the wide layout turns "found" into "found.quiet", which
    // makes a new card.
    if (profile.checkCount() > 0) cards.append(quiet ? QStringLiteral("found.quiet") : QStringLiteral("found"));
    found_->setItems(
        cards, [](const QString& card) { return card; },
        [this, &profile, quiet](const QString&) -> QWidget* {
            // The review opens through open(), so the same card pushes a page in the narrow layout
            // and sets the pane in the wide one.
            return new BusinessFoundCard(needs_.kit, needs_.model, profile, [this] { open(BusinessPane::review()); }, quiet);
        },
        [this, &profile](QWidget* card, const QString&) { static_cast<BusinessFoundCard*>(card)->present(needs_.model, profile); });
    found_->setVisible(!cards.isEmpty());

    sections_->setItems(
        profile.sections(), [](const BusinessProfileView::Section& section) { return section.title; },
        [this](const BusinessProfileView::Section& section) { return makeSection(section); },
        [this](QWidget* block, const BusinessProfileView::Section& section) { updateSection(block, section); });

    const QString summary = profile.fillFromSummary();
    fillSummary_->setText(summary);
    // The button's spoken name is put together from its two lines, so it has to follow the
    // summary.
    learnRow_->setAccessibleName(QStringLiteral("Learn from more, ") + summary);
    markRow(learnRow_, BusinessPane::learn());
}

void BusinessPage::renderPane() {
    // The pane's page is made again only when another pane is chosen, or its field leaves the profile:
    // a field page follows its field in the store itself, so a reload keeps what is typed.
    std::optional<BusinessField> field;
    // Looks for the chosen field among the sections' fields; if a key occurs twice, the first one
    // is taken.
    if (pane_ && pane_->kind == BusinessPane::Kind::field && needs_.store.profile())
        for (const BusinessProfileView::Section& section : needs_.store.profile()->sections())
            for (const BusinessField& candidate : section.fields)
                if (!field && candidate.key == pane_->key) field = candidate;
    // Also true while no profile is loaded, since no field can be found then.
    const bool fieldGone = pane_ && pane_->kind == BusinessPane::Kind::field && !field;
    // The page stays while the same pane is chosen. If its field is gone it is replaced once: the
    // next render finds the empty text by its object name and leaves it in place.
    if (paneWidget_ && paneShown_ == pane_ && !(fieldGone && paneWidget_->objectName() != QLatin1String("business.pane.empty")))
        return;
    const QPointer<QWidget> old = paneWidget_;
    paneShown_ = pane_;
    if (!pane_ || fieldGone) {
        auto* empty = new QLText(QStringLiteral("Pick a field to see it here."), QLFont::subheadline(), QLText::Tone::secondary, 0, paneHolder_);
        empty->setObjectName(QStringLiteral("business.pane.empty"));
        empty->setAlignment(Qt::AlignCenter);
        paneWidget_ = empty;
    } else {
        paneWidget_ = makePage(*pane_, true);
        // Qt hides a widget when its parent changes, which is why show() is called below.
        paneWidget_->setParent(paneHolder_);
    }
    paneHolder_->layout()->addWidget(paneWidget_);
    paneWidget_->show();
    // The page that leaves hands the keyboard to the one that came.
    retireWidget(old, paneWidget_);
}

// Returns a page without a parent, so the caller has to place it. `embedded` tells the review and
// field pages whether they stand in the pane or on the stack; the learn page is the same in both.
QWidget* BusinessPage::makePage(const BusinessPane& pane, bool embedded) {
    switch (pane.kind) {
    // "Review" on the learn page also goes through open(), so in the wide layout the review takes
    // the learn page's place in the pane.
    case BusinessPane::Kind::learn: return new BusinessLearnPage(needs_, [this] { open(BusinessPane::review()); });
    case BusinessPane::Kind::review: return new BusinessReviewPage(needs_.store, needs_.kit.haptics(), &needs_.kit.lowPower(), embedded);
    case BusinessPane::Kind::field:
        // With no profile, or with a key that is not in it, the case falls through to the empty
        // text below, so the caller gets a widget in every case.
        if (needs_.store.profile())
            for (const BusinessField& field : needs_.store.profile()->fields)
                if (field.key == pane.key) return new BusinessFieldPage(needs_.store, needs_.kit.haptics(), field, embedded);
        break;
    }
    auto* empty = new QLText(QStringLiteral("Pick a field to see it here."), QLFont::subheadline(), QLText::Tone::secondary, 0);
    empty->setObjectName(QStringLiteral("business.pane.empty"));
    empty->setAlignment(Qt::AlignCenter);
    return empty;
}

#include "moc_BusinessPage.cpp"
