/*
 * Builds the screen where the bot gets its name and face, and binds it to the first-run store.
 * Typing, cell clicks, taps, drags and keys write into the store, and the store's `changed` signal
 * runs `sync`, which brings the title, field, cells and face in line with it. The big face is not
 * made here but handed in by reference: the constructor puts an event filter on it and starts its
 * entrance, and the destructor takes the filter off and sets the entrance to its end.
 */
#include "Quorlith/FirstRun/BirthScreen.h"

#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/BotFace/LookPickers.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLUnderlinedField.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Stores/FirstRun/FirstRunStore.h"
#include "Quorlith/Wire/ServerText.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalBlocker>

#include <cmath>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The text without spaces and tabs at its ends (line breaks stay).
QString trimSpaces(const QString& text) {
    const auto isSpace = [](QChar c) { return c == u' ' || c == u'\t'; };
    // `from` stops at the first other character and `to` goes back no further than `from`, so a
    // text of blanks alone gives an empty string. A tab, "Ada" and two spaces give from 1 and to
    // 4, so three characters are kept.
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && isSpace(text.at(from))) ++from;
    while (to > from && isSpace(text.at(to - 1))) --to;
    return text.mid(from, to - from);
}

QString colorTitle(const QString& name) { return name.isEmpty() ? name : name.left(1).toUpper() + name.mid(1); }

// A name that starts with "#" is taken as a colour value already and passes unchanged. Other names
// are looked up in the palette, and one it does not know gets the fixed fallback instead of an
// empty swatch.
QString hexOf(const QString& name) {
    if (name.startsWith(QLatin1Char('#'))) return name;
    const std::optional<BotPaletteEntry> entry = BotLook::paletteEntry(name);
    return entry ? entry->hex : QStringLiteral("#6B6B73");
}

}

// `needs` has been moved from once the body starts, so the body reads `needs_`.
BirthScreen::BirthScreen(FirstRunScreenNeeds needs, QWidget* parent) : FirstRunScreen(parent), needs_(std::move(needs)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    page_ = new FirstRunPage(160, 160, this);
    outer->addWidget(page_);
    QVBoxLayout* content = page_->content();
    content->setSpacing(14);

    title_ = new QLText(QString(), QLFont::title2(QFont::DemiBold), QLText::Tone::primary, 0, this);
    title_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    FirstRunUi::identify(title_, QStringLiteral("firstrun.title"));
    content->addWidget(title_);
    auto* line = new QLText(QStringLiteral("Give me a name and a face."), QLFont::body(), QLText::Tone::secondary, 0, this);
    line->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    content->addWidget(line);

    auto* field = new QLUnderlinedField(QLUnderlinedField::Line::hairline, this);
    field->setPlaceholderText(QStringLiteral("Name"));
    field->setFont(FirstRunUi::title3());
    field->setAlignment(Qt::AlignHCenter);
    field->setMaximumWidth(280);
    field->setTextMargins(0, 10, 0, 10);
    FirstRunUi::identify(field, QStringLiteral("firstrun.name"), QStringLiteral("Name"));
    name_ = field;
    name_->setText(needs_.store.botName());
    content->addWidget(field, 0, Qt::AlignHCenter);
    // A pasted name of 30 characters is cut to its first 24, counted as graphemes so that a joined
    // character is not split. The blocker keeps the corrected text from entering this handler
    // again. The comparison with the store ends the round trip when `sync` writes the store's own
    // name into the field, so no draft is saved for it.
    connect(name_, &QLineEdit::textChanged, this, [this](const QString& text) {
        QString name = text;
        if (graphemeCount(name) > nameLimit) {
            name = graphemePrefix(name, nameLimit);
            const QSignalBlocker block(name_);
            name_->setText(name);
        }
        if (name == needs_.store.botName()) return;
        needs_.store.setBotName(name);
        needs_.store.saveDraft();
    });
    // Return moves on under the same condition that enables "Continue" in `sync`, so the keyboard
    // cannot pass a step the button holds back.
    connect(name_, &QLineEdit::returnPressed, this, [this] {
        if (needs_.store.hasBotName()) needs_.advance();
    });
    name_->installEventFilter(this);

    auto* pickers = new QVBoxLayout;
    pickers->setContentsMargins(0, 4, 0, 0);
    pickers->setSpacing(4);
    auto* shapeRow = new QHBoxLayout;
    shapeRow->setSpacing(8);
    shapeRow->addStretch(1);
    for (const QString& shape : FirstRunStore::faceShapes) {
        auto* cell = new BotLookCell(BotLookCell::Kind::shape, shape, this);
        cell->setSizing(BotLookCell::Sizing::compact);
        const BotShapeKind kind = botShapeKindFromString(shape).value_or(BotShapeKind::circle);
        FirstRunUi::identify(cell, QStringLiteral("look.face.") + shape, botShapeTitle(kind));
        // The click does not select the cell itself. `sync` sets the selection from the store, so
        // a shuffle or a drag marks the right cell too. The shape is captured by value because the
        // loop's reference ends with the loop.
        connect(cell, &QAbstractButton::clicked, this, [this, shape] {
            needs_.store.setBotShape(shape);
            needs_.store.saveDraft();
            picked();
        });
        shapes_.append(cell);
        shapeRow->addWidget(cell);
    }
    shapeRow->addStretch(1);
    auto* colorRow = new QHBoxLayout;
    colorRow->setSpacing(8);
    colorRow->addStretch(1);
    for (const QString& color : FirstRunStore::faceColors) {
        auto* cell = new BotLookCell(BotLookCell::Kind::color, color, this);
        cell->setSizing(BotLookCell::Sizing::compact);
        FirstRunUi::identify(cell, QStringLiteral("look.color.") + color, colorTitle(color));
        cell->setSwatch(hexOf(color));
        connect(cell, &QAbstractButton::clicked, this, [this, color] {
            needs_.store.setBotColor(color);
            needs_.store.saveDraft();
            picked();
        });
        colors_.append(cell);
        colorRow->addWidget(cell);
    }
    colorRow->addStretch(1);
    pickers->addLayout(shapeRow);
    pickers->addLayout(colorRow);
    content->addLayout(pickers);

    continue_ = FirstRunUi::primary(QStringLiteral("Continue"), QStringLiteral("firstrun.continue"), this);
    connect(continue_, &QAbstractButton::clicked, this, [this] { needs_.advance(); });
    page_->setPrimary(continue_);

    BotView& face = needs_.face;
    face.installEventFilter(this);
    face.setAccessibleName(QStringLiteral("Your bot"));
    face.setAccessibleDescription(QStringLiteral("Click to try another face"));
    // The face grows in from 60 % and fades in from 20 %, or is simply there under the desktop's
    // reduce-motion setting. The entrance belongs to this screen and ends with it.
    FirstRunFaceLook& look = needs_.faceLook;
    if (!QLMotion::systemReduceMotion()) {
        // The start values are set before the animation runs, so the face does not stand at full
        // size until the first step. Halfway, at p = 0.5, it has 0.8 of its size and 0.6 of its
        // opacity. The guard is there because the look is not this screen's own and may go while
        // the animation still runs.
        look.setEntrance(0.6, 0.2);
        QPointer<FirstRunFaceLook> guard(&look);
        QLMotion::run(this, 0.0, 1.0, QLMotion::spring(0.3, 0.55), [guard](const QVariant& value) {
            const double p = value.toDouble();
            if (guard) guard->setEntrance(0.6 + 0.4 * p, 0.2 + 0.8 * p);
        });
    } else {
        look.setEntrance(1.0, 1.0);
    }
    // The first `sync` is called by hand, since the title is still empty and no cell is selected
    // until it has run.
    connect(&needs_.store, &FirstRunStore::changed, this, &BirthScreen::sync);
    sync();
    // The focus waits for the next pass of the event loop, when the constructor has returned and
    // its caller could place the screen.
    QTimer::singleShot(0, this, [this] { name_->setFocus(Qt::OtherFocusReason); });
}

BirthScreen::~BirthScreen() {
    needs_.face.removeEventFilter(this);
    // An entrance cut short by leaving does not leave the face small or faded.
    needs_.faceLook.setEntrance(1.0, 1.0);
}

QAbstractButton* BirthScreen::primaryButton() const { return continue_; }

// The length is tested first, then the direction. Travel (10, 10) is about 14 long and counts as a
// tap, (-30, 10) gives 1 and (30, 10) gives -1. Travel (5, 40) is mostly vertical and gives
// nothing, and so does an exact diagonal such as (30, 30), because the horizontal part must be the
// greater one.
std::optional<int> BirthScreen::gesture(QPoint travel) {
    const int dx = travel.x();
    const int dy = travel.y();
    if (std::hypot(double(dx), double(dy)) < swipeDistance) return 0;
    if (std::abs(dx) > std::abs(dy)) return dx < 0 ? 1 : -1;
    return std::nullopt;
}

QLMotion::Animation BirthScreen::faceMotion() { return QLMotion::spring(0.24, 0.82); }

void BirthScreen::picked() { needs_.kit.haptics().selection(); }

void BirthScreen::sync() {
    const FirstRunStore& store = needs_.store;
    // Spaces and tabs go from its ends; line breaks stay in the title.
    const QString trimmed = trimSpaces(store.botName());
    const QString title = store.hasBotName() ? QStringLiteral("I am ") + trimmed + QLatin1Char('.') : QStringLiteral("I am your first bot.");
    // The title morphs from the old words to the new on its own quick spring.
    FirstRunUi::morphText(title_, title, QLMotion::spring(0.2, 1.0));
    title_->setAccessibleName(title);
    // A field with the focus is left alone: `setText` would move the cursor to the end while the
    // person types.
    if (name_->text() != store.botName() && !name_->hasFocus()) name_->setText(store.botName());
    continue_->setEnabled(store.hasBotName());
    const BotLook look = store.botLook();
    for (BotLookCell* cell : shapes_) {
        // The shape cells are drawn in the chosen colour, so they need setting again when the
        // colour changes, not just when the shape does.
        cell->setShape(botShapeKindFromString(cell->name()).value_or(BotShapeKind::circle), look.hex);
        cell->setSelected(cell->name() == store.botShape(), false);
    }
    for (BotLookCell* cell : colors_) cell->setSelected(cell->name() == store.botColor(), false);
    BotViewInput input = needs_.face.input();
    // `sync` also runs for changes that leave the face as it is, such as a typed letter. Without
    // this test the face would cross-fade at those too. The input is copied from the face and just
    // its look replaced, so what else it holds stays.
    if (!(input.look == look)) {
        input.look = look;
        // A new face (a tap, a swipe, a pick) cross-fades in from the old one on the face's spring.
        BotView& face = needs_.face;
        QLTransition::swap(&face, [&face, input] { face.setInput(input); }, faceMotion(), &needs_.kit.lowPower());
    }
}

bool BirthScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == name_) {
        if (event->type() == QEvent::FocusIn) {
            // The face looks down at the field; the whole name is selected so typing replaces it.
            needs_.face.setAttention(QPointF(0, 0.9));
            // A click gives the field the focus before the field handles the press, and the press
            // would drop a selection made at once. With the field as its context, the timer's call
            // is dropped if the field goes first.
            QTimer::singleShot(120, name_, [field = name_] { field->selectAll(); });
        } else if (event->type() == QEvent::FocusOut) {
            needs_.face.setAttention(std::nullopt);
        }
        return false;
    }
    if (watched == &needs_.face) {
        if (event->type() == QEvent::MouseButtonPress) {
            pressedAt_ = static_cast<QMouseEvent*>(event)->position().toPoint();
        } else if (event->type() == QEvent::MouseButtonRelease && pressedAt_) {
            // The travel runs from the noted press to this release, both in the face's own
            // coordinates. A release with no press noted is passed over, and the reset makes the
            // next gesture start from a press of its own.
            const QPoint travel = static_cast<QMouseEvent*>(event)->position().toPoint() - *pressedAt_;
            pressedAt_.reset();
            const std::optional<int> step = gesture(travel);
            // An optional holding 0 still counts as true, so presence and value are tested apart:
            // 0 shuffles, 1 or -1 steps the shape, and no value leaves the face alone.
            if (step && *step == 0) {
                needs_.store.shuffleFace();
                picked();
            } else if (step) {
                needs_.store.stepShape(*step);
                picked();
            }
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Space) {
                needs_.store.shuffleFace();
                picked();
            } else if (key == Qt::Key_Left || key == Qt::Key_Right) {
                // The left arrow steps by 1, like a drag to the left. The arrow keys end here,
                // while Space goes on to the face after the shuffle.
                needs_.store.stepShape(key == Qt::Key_Left ? 1 : -1);
                picked();
                return true;
            }
        }
    }
    return false;
}

#include "moc_BirthScreen.cpp"
