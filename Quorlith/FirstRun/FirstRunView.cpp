#include "Quorlith/FirstRun/FirstRunView.h"

#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/FirstRun/BirthScreen.h"
#include "Quorlith/FirstRun/FirstRunPieces.h"
#include "Quorlith/FirstRun/ShowScreen.h"
#include "Quorlith/FirstRun/WorkScreen.h"
#include "Quorlith/Navigation/Navigator.h"
#include "Quorlith/Navigation/Route.h"
#include "Quorlith/Stores/FirstRun/FirstRunStore.h"
#include "Quorlith/Stores/Models/ModelStore.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <utility>

FirstRunView::FirstRunView(FirstRunViewNeeds needs, QWidget* parent) : QWidget(parent), needs_(std::move(needs)) {
    setAutoFillBackground(false);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    header_ = new QWidget(this);
    header_->setFixedHeight(48);
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(8, 0, 8, 0);
    auto* signIn = new QLButton(QStringLiteral("Sign in"), QLButtonStyle{QLButtonKind::tertiary, QLButtonSize::regular, false}, header_);
    FirstRunUi::identify(signIn, QStringLiteral("firstrun.signin"), QStringLiteral("Sign in"));
    signIn_ = signIn;
    connect(signIn, &QAbstractButton::clicked, this, [this] {
        if (needs_.onSignIn) needs_.onSignIn();
        refreshHeader();
    });
    // While a sign-in starts, a small spinner follows the words, 6 points after them.
    auto* signInGroup = new QWidget(header_);
    auto* signInLine = new QHBoxLayout(signInGroup);
    signInLine->setContentsMargins(0, 0, 0, 0);
    signInLine->setSpacing(6);
    signIn->setParent(signInGroup);
    signInLine->addWidget(signIn);
    signInSpinner_ = new QLSpinner(signInGroup);
    signInLine->addWidget(signInSpinner_);
    row->addWidget(signInGroup);
    // A sign-in that fails says so here at once: the person is still on this screen.
    signInMessage_ = new QLabel(header_);
    signInMessage_->setObjectName(QStringLiteral("firstrun.signin.message"));
    signInMessage_->setFont(QLFont::callout());
    signInMessage_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    {
        QPalette palette = signInMessage_->palette();
        palette.setColor(QPalette::WindowText, Color::red());
        signInMessage_->setPalette(palette);
    }
    signInMessage_->hide();
    row->addWidget(signInMessage_, 1);
    // The chevron in the label colour read as it paints, so it follows a change of appearance.
    auto* back = new QLIconButton("chevron.left", QStringLiteral("Back"), QLIconSize::regular, false, QLButtonPhase::idle(),
                                  std::nullopt, [this] { goBack(); }, header_);
    back_ = back;
    // A plain chevron at the body size in its 44 x 44 click area (the icon set draws one stroke weight).
    back->setSymbolBase(QLFont::body().pixelSize());
    FirstRunUi::identify(back_, QStringLiteral("firstrun.back"), QStringLiteral("Back"));
    row->addWidget(back_);
    row->addStretch(1);
    auto* later = new QLButton(QStringLiteral("Later"), QLButtonStyle{QLButtonKind::tertiary, QLButtonSize::regular, false}, header_);
    FirstRunUi::identify(later, QStringLiteral("firstrun.later"), QStringLiteral("Later"));
    later_ = later;
    connect(later, &QAbstractButton::clicked, this, &FirstRunView::later);
    row->addWidget(later);
    column->addWidget(header_);

    body_ = new QWidget(this);
    auto* bodyLayout = new QVBoxLayout(body_);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(body_, 1);

    BotViewInput input;
    input.look = needs_.store.botLook();
    input.key = QStringLiteral("firstrun.bot");
    input.size = 160;
    input.tappable = true;
    input.playful = true;
    face_ = new BotView(needs_.kit, input, this);
    face_->setObjectName(QStringLiteral("firstrun.face"));
    faceLook_ = new FirstRunFaceLook(*face_);

    // The desktop's mnemonic for the header's "Sign in".
    auto* signInKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_S), this);
    signInKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(signInKey, &QShortcut::activated, this, [this] {
        if (signIn_->isVisible() && signIn_->isEnabled()) signIn_->click();
    });

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &FirstRunView::later);

    connect(&needs_.store, &FirstRunStore::changed, this, &FirstRunView::sync);
    sync();
}

FirstRunView::~FirstRunView() = default;

QAbstractButton* FirstRunView::primaryButton() const {
    auto* screen = qobject_cast<FirstRunScreen*>(screen_);
    return screen ? screen->primaryButton() : nullptr;
}

void FirstRunView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Color::paper());
}

void FirstRunView::sync() {
    if (!needs_.store.active()) return;
    const int screen = int(needs_.store.screen());
    static const char* const names[] = {"firstrun.birth", "firstrun.show", "firstrun.work"};
    setObjectName(QLatin1String(names[screen]));
    if (screen != screenShown_) buildScreen();
    refreshHeader();
}

void FirstRunView::refreshHeader() {
    const bool birth = needs_.store.screen() == FirstRunStore::Screen::birth;
    const bool busy = needs_.signInBusy && needs_.signInBusy();
    const bool signInShown = birth && needs_.store.mode() == FirstRunStore::Mode::signedOut && bool(needs_.onSignIn);
    signIn_->setVisible(signInShown);
    signIn_->setEnabled(!busy);
    signInSpinner_->setVisible(signInShown && busy);
    const std::optional<QString> message = needs_.signInMessage ? needs_.signInMessage() : std::nullopt;
    const bool messageShown = signInShown && !busy && message && !message->isEmpty();
    if (messageShown) {
        signInMessage_->setText(*message);
        signInMessage_->setAccessibleName(*message);
    }
    signInMessage_->setVisible(messageShown);
    back_->setVisible(!birth);
}

void FirstRunView::buildScreen() {
    const bool glide = screen_ != nullptr;
    glideFrom_ = screenShown_;
    screenShown_ = int(needs_.store.screen());
    // The advance (birth to show) and Back are changes made on their springs, so the screens fade on
    // them; the read's move on to the work screen is no animated change and swaps at once.
    const std::optional<QLMotion::Animation> fade = screenFade(glideFrom_, screenShown_);
    if (screen_) {
        // The leaving screen hears the store no more and stops its animations at once.
        QObject::disconnect(&needs_.store, nullptr, screen_, nullptr);
        if (fade && isVisible() && screen_->isVisible()) {
            // A picture of it, taking no input and unseen by assistive tools, fades out where it stood.
            auto* ghost = new QLabel(body_);
            ghost->setObjectName(QStringLiteral("firstrun.leaving"));
            ghost->setAttribute(Qt::WA_TransparentForMouseEvents);
            ghost->setFocusPolicy(Qt::NoFocus);
            ghost->setAccessibleName(QString());
            // Drawn on a clear picture without any background of its own: the page colour stays
            // the one behind both screens.
            const qreal ratio = devicePixelRatioF();
            QPixmap picture(screen_->size() * ratio);
            picture.setDevicePixelRatio(ratio);
            picture.fill(Qt::transparent);
            screen_->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
            ghost->setPixmap(picture);
            ghost->setGeometry(screen_->geometry());
            ghost->show();
            QLTransition::leave(ghost, {}, *fade, &needs_.kit.lowPower(), [ghost = QPointer<QLabel>(ghost)] {
                if (ghost) ghost->deleteLater();
            });
        }
        screen_->hide();
        body_->layout()->removeWidget(screen_);
        screen_->deleteLater();
    }
    // A face that followed the last screen's field looks around freely again.
    if (face_->input().follow) {
        BotViewInput input = face_->input();
        input.follow.reset();
        face_->setInput(input);
    }
    FirstRunScreenNeeds needs{needs_.kit, needs_.store, *face_, *faceLook_, needs_.business, needs_.network,
                              [this] { needs_.store.confirmName(); },
                              [this] { go(); },
                              [this] {
                                  needs_.store.mark(QStringLiteral("home"));
                                  needs_.store.close(false);
                                  if (needs_.onLeave) needs_.onLeave();
                              },
                              [this] { showAddAI(); },
                              [this] {
                                  if (needs_.store.mode() != FirstRunStore::Mode::signedOut) return;
                                  needs_.store.keepForSignUp();
                                  if (needs_.onSaveBot) needs_.onSaveBot();
                              }};
    FirstRunScreen* screen = nullptr;
    switch (needs_.store.screen()) {
    case FirstRunStore::Screen::birth: screen = new BirthScreen(needs, body_); break;
    case FirstRunStore::Screen::show: screen = new ShowScreen(needs, body_); break;
    case FirstRunStore::Screen::work: screen = new WorkScreen(needs, body_); break;
    }
    screen_ = screen;
    body_->layout()->addWidget(screen);
    if (glide && fade && isVisible()) {
        screen->show();
        QLTransition::arrive(screen, {}, *fade, &needs_.kit.lowPower());
    }
    if (anchor_) anchor_->removeEventFilter(this);
    anchor_ = screen->faceAnchor();
    for (QWidget* watched = anchor_; watched && watched != this; watched = watched->parentWidget())
        watched->installEventFilter(this);
    face_->raise();
    // The face leaves from where it is now, even if the new screen's layout moves it before the glide.
    if (glide && face_->isVisible()) {
        const double side = face_->input().size * faceLook_->glideScale();
        const QPointF centre = QRectF(face_->geometry()).center();
        glideStart_ = QRectF(centre - QPointF(side / 2, side / 2), QSizeF(side, side));
    }
    // The layout settles first; the face then moves to where its anchor landed.
    QTimer::singleShot(0, this, [this, glide] { placeFace(glide); });
}

QVariantAnimation* FirstRunView::glide() const { return glide_; }

QLMotion::Animation FirstRunView::glideCurve(bool forward) {
    // Forward is the advance spring; back (and the work screen's way back) the back spring.
    return forward ? QLMotion::spring(0.3, 0.55) : QLMotion::spring(0.42, 0.88);
}

std::optional<QLMotion::Animation> FirstRunView::screenFade(int from, int to) {
    const int show = int(FirstRunStore::Screen::show);
    if (from == int(FirstRunStore::Screen::birth) && to == show) return glideCurve(true);
    if (from >= 0 && to < from) return glideCurve(false);
    return std::nullopt;
}

void FirstRunView::placeFace(bool glide) {
    if (!anchor_) return;
    // The new screen's layout settles first (its moves do not place the face while a glide waits).
    if (glide) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const std::optional<QRectF> leaving = std::exchange(glideStart_, std::nullopt);
    const QRect target(anchor_->mapTo(this, QPoint(0, 0)), anchor_->size());
    if (glide_) {
        // A glide cut short starts the next one from wherever the face is now.
        glide_->disconnect(this);
        glide_->stop();
    }
    const double fromSide = leaving ? leaving->width() : face_->input().size * faceLook_->glideScale();
    const QRect from = leaving ? leaving->toAlignedRect() : face_->geometry();
    const bool still = !glide || QLMotion::systemReduceMotion() || from.isEmpty() || !isVisible() ||
                       (from.center() == target.center() && qRound(fromSide) == target.width());
    if (still) {
        BotViewInput input = face_->input();
        if (input.size != target.width()) {
            input.size = target.width();
            face_->setInput(input);
        }
        faceLook_->setGlideScale(1.0);
        face_->setGeometry(target);
        face_->show();
        face_->raise();
        return;
    }
    // The face moves centre to centre and changes size on the way: it is drawn in a square of the
    // larger side, scaled down about its centre, and takes its new size when it lands.
    const double toSide = target.width();
    const int big = qCeil(qMax(fromSide, toSide));
    BotViewInput input = face_->input();
    if (input.size != big) {
        input.size = big;
        face_->setInput(input);
    }
    const QRectF start = leaving ? *leaving : QRectF(QPointF(from.center()) - QPointF(fromSide / 2, fromSide / 2), QSizeF(fromSide, fromSide));
    auto frame = [this, big](const QRectF& rect) {
        const QPointF centre = rect.center();
        face_->setGeometry(QRect(qRound(centre.x() - big / 2.0), qRound(centre.y() - big / 2.0), big, big));
        faceLook_->setGlideScale(rect.width() / big);
    };
    frame(start);
    face_->raise();
    auto* animation = new QVariantAnimation(this);
    glideCurve(screenShown_ > glideFrom_).applyTo(animation);
    animation->setStartValue(start);
    animation->setEndValue(QRectF(target));
    connect(animation, &QVariantAnimation::valueChanged, face_, [frame](const QVariant& value) { frame(value.toRectF()); });
    connect(animation, &QVariantAnimation::finished, this, [this] { placeFace(false); });
    glide_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

bool FirstRunView::eventFilter(QObject* watched, QEvent* event) {
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && !glideStart_ &&
        !(glide_ && glide_->state() == QAbstractAnimation::Running))
        placeFace(false);
    return QWidget::eventFilter(watched, event);
}

void FirstRunView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    QTimer::singleShot(0, this, [this] {
        if (!glideStart_) placeFace(false);
    });
}

void FirstRunView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    needs_.store.mark(QStringLiteral("faceShown"));
    placeFace(false);
    ModelStore* models = needs_.models;
    if (!models) return;
    // Before the first load answers, an AI counts as there.
    needs_.store.setAiAvailable([models = QPointer<ModelStore>(models)] { return !models || !models->loaded() || models->hasConnectedAI(); });
    [](QPointer<ModelStore> store) -> QCoro::Task<> {
        if (store) co_await store->refresh();
    }(models);
}

void FirstRunView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A one-line field acts on its own Return (continue, go, the name's commit) and passes it on.
        if (qobject_cast<QLineEdit*>(focusWidget())) {
            event->accept();
            return;
        }
        QAbstractButton* primary = primaryButton();
        if (primary && primary->isEnabled() && primary->isVisible()) primary->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FirstRunView::later() {
    needs_.store.leaveToHome();
    if (needs_.onLeave) needs_.onLeave();
}

void FirstRunView::goBack() {
    if (needs_.store.screen() == FirstRunStore::Screen::birth) return;
    needs_.store.back();
}

void FirstRunView::go() {
    // The store runs the read; its stages and rows arrive as changes.
    needs_.store.startReading();
}

void FirstRunView::showAddAI() {
    if (!needs_.navigator) return;
    QPointer<FirstRunView> self(this);
    needs_.navigator->present(Route::of(Route::Kind::addYourAI), this, [self](const QString&) {
        if (!self) return;
        [](QPointer<FirstRunView> view) -> QCoro::Task<> {
            if (view && view->needs_.models) co_await view->needs_.models->refresh();
            if (view) view->needs_.store.startReading();
        }(self);
    });
}

#include "moc_FirstRunView.cpp"
