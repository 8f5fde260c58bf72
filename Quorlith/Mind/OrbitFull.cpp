#include "Quorlith/Mind/OrbitFull.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Platform/LowPower.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLSheetCard.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Graph/OrbitCamera.h"
#include "Quorlith/Graph/OrbitCanvasView.h"
#include "Quorlith/Graph/OrbitNodeCard.h"
#include "Quorlith/Graph/OrbitOutline.h"
#include "Quorlith/Graph/OrbitReplayBar.h"
#include "Quorlith/Graph/OrbitSearchPanel.h"
#include "Quorlith/Mind/NeedsLookCard.h"
#include "Quorlith/Mind/OrbitScene.h"
#include "Quorlith/Mind/OrbitSettingsSheet.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/Mind/MindFocus.h"

#include <QDialog>
#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

// What the view opened and selected, for following a run from its log.
Q_LOGGING_CATEGORY(lcOrbitFull, "com.kovsolutions.quorlith.orbit.full", QtInfoMsg)

namespace {

// The page colour laid over the scene until the view has come on screen; it fades out, which fades
// the graph in (an OpenGL surface takes no opacity of its own).
class Veil final : public QWidget {
public:
    explicit Veil(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("orbit.veil"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setOpacity(qreal opacity) {
        opacity_ = opacity;
        setVisible(opacity_ > 0);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Color::withOpacity(Color::paper(), opacity_)); }

private:
    qreal opacity_ = 1;
};

// An icon over the graph keeps a halo in the page colour, so it reads over nodes and links: a shadow
// of radius 3 around the symbol, and one of radius 6 around the two, each on a widget of its own (a
// widget takes one effect). The symbol in the title-3 size, in the 44-point click area.
QLIconButton* topButton(SymbolName symbol, const QString& label, const char* name, std::function<void()> action, QWidget* parent) {
    auto* holder = new QWidget(parent);
    holder->setObjectName(QString::fromLatin1(name) + QStringLiteral(".halo"));
    holder->setFocusPolicy(Qt::NoFocus);
    holder->resize(QLIconButton::side, QLIconButton::side);
    auto* button = new QLIconButton(symbol, label, QLIconSize::regular, false, QLButtonPhase::idle(), std::nullopt, std::move(action), holder);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(label);
    button->setSymbolBase(QLFont::title3(QFont::DemiBold).pixelSize());
    button->setGeometry(0, 0, QLIconButton::side, QLIconButton::side);
    // A click leaves the keys with the view; Tab still reaches the button.
    button->setFocusPolicy(Qt::TabFocus);
    const auto halo = [](QWidget* on, qreal radius) {
        auto* shadow = new QGraphicsDropShadowEffect(on);
        shadow->setOffset(0, 0);
        shadow->setBlurRadius(radius);
        shadow->setColor(Color::paper());
        on->setGraphicsEffect(shadow);
    };
    halo(button, 3);
    halo(holder, 6);
    return button;
}

int heightAt(QWidget* widget, int width) {
    const int wanted = widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
    return std::clamp(wanted, widget->minimumHeight(), widget->maximumHeight());
}

// Closes a sheet the state no longer wants, without telling its dismissal.
void dismiss(QPointer<QDialog>& dialog) {
    if (!dialog) return;
    dialog->disconnect();
    dialog->hide();
    dialog->deleteLater();
    dialog.clear();
}

}

OrbitFull::OrbitFull(AccountSession& account, UiKit& kit, OrbitGraph graph, OrbitCamera& camera, std::optional<QString> focus,
                     QHash<QString, double> pulses, QWidget* parent)
    : QWidget(parent), account_(account), kit_(kit), camera_(camera), focus_(std::move(focus)), pulses_(std::move(pulses)), state_(std::move(graph)) {
    setObjectName(QStringLiteral("orbit.full"));
    setFocusPolicy(Qt::StrongFocus);

    scene_ = new OrbitScene(OrbitSceneContext::forAccount(account, kit), camera_, this);
    connect(scene_, &OrbitScene::selectedChanged, this, [this](std::optional<int> index) {
        state_.select(index);
        sync();
    });
    connect(scene_, &OrbitScene::openNode, this, [this](int index) {
        state_.openNode(index);
        sync();
    });
    veil_ = new Veil(this);

    closeButton_ = topButton("xmark", QStringLiteral("Close"), "orbit.close", [this] { requestClose(); }, this);
    searchButton_ = topButton("magnifyingglass", QStringLiteral("Search"), "orbit.search", [this] { toggleSearch(); }, this);
    settingsButton_ = topButton("slider.horizontal.3", QStringLiteral("Orbit settings"), "orbit.settings", [this] {
        state_.settings = true;
        sync();
    }, this);

    search_ = new OrbitSearchPanel(this);
    search_->hide();
    search_->field()->installEventFilter(this);
    connect(search_, &OrbitSearchPanel::queryEdited, this, [this](const QString& query) {
        state_.query = query;
        sync();
    });
    connect(search_, &OrbitSearchPanel::picked, this, [this](int index) {
        state_.choose(index, false);
        sync();
    });

    // The halos are in the page colour: a switch of the appearance recolours them.
    connect(&kit_.desktop(), &DesktopSettings::appearanceChanged, this, [this] {
        for (QLIconButton* button : {closeButton_, searchButton_, settingsButton_})
            for (QWidget* haloed : {static_cast<QWidget*>(button), button->parentWidget()})
                if (auto* halo = qobject_cast<QGraphicsDropShadowEffect*>(haloed->graphicsEffect())) halo->setColor(Color::paper());
    });

    card_ = new OrbitNodeCard(this);
    card_->hide();
    connect(card_, &OrbitNodeCard::tapped, this, [this] {
        if (const OrbitGraph::Node* node = state_.selectedNode()) state_.openNoteFor(*node);
        sync();
    });
    connect(card_, &OrbitNodeCard::swiped, this, [this](QPointF translation) {
        state_.swipe(translation.x(), translation.y());
        sync();
    });
}

OrbitFull::~OrbitFull() {
    dismiss(outline_);
    dismiss(note_);
    if (settings_) {
        QPointer<QDialog> sheet = settings_.data();
        dismiss(sheet);
    }
}

void OrbitFull::setGraph(OrbitGraph graph) {
    state_.setGraph(std::move(graph));
    sync();
}

void OrbitFull::setPulses(QHash<QString, double> pulses) {
    pulses_ = std::move(pulses);
    syncScene();
}

void OrbitFull::setNoteReaderMaker(NoteReaderMaker maker) { noteReader_ = std::move(maker); }

void OrbitFull::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    qCDebug(lcOrbitFull) << "orbit full view shown," << state_.graph().nodes.size() << "nodes";
    setFocus();
    // Coming on screen: the camera frames the whole graph as the engine loads it, and the node asked
    // for is flown to a moment later (the timer dies with the view).
    camera_.fitted = false;
    if (const std::optional<int> match = state_.appear(focus_))
        QTimer::singleShot(flyInDelayMs, this, [this, index = *match] {
            state_.choose(index, false);
            sync();
        });
    if (!state_.entered) {
        state_.entered = true;
        auto* veil = static_cast<Veil*>(veil_);
        QLMotion::run(veil_, 1.0, 0.0, QLMotion::easeOut(QLMotion::reduceMotion() ? QLMotion::reducedSeconds : 0.3),
                      [veil](const QVariant& value) { veil->setOpacity(value.toDouble()); });
    }
    sync();
}

void OrbitFull::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeOverlays();
}

void OrbitFull::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Color::paper()); }

void OrbitFull::keyPressEvent(QKeyEvent* event) {
    // Keys reach the view from the canvas and the search field too, when they leave them unused.
    // The zoom keys work wherever the keyboard is in the view, as a window's key equivalents do.
    if (OrbitCanvasView* canvas = scene_->canvas(); canvas && canvas->keyEquivalent(event)) return;
    if (event->matches(QKeySequence::Find)) {
        event->accept();
        return toggleSearch();
    }
    switch (event->key()) {
    case Qt::Key_Right:
        state_.step(+1);
        break;
    case Qt::Key_Left:
        state_.step(-1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        state_.openSelected();
        break;
    case Qt::Key_Escape:
        if (state_.exit()) return requestClose();
        break;
    default:
        return QWidget::keyPressEvent(event);
    }
    event->accept();
    sync();
}

bool OrbitFull::eventFilter(QObject* watched, QEvent* event) {
    // Return in the search field chooses the first hit, and goes no further (it would open the note).
    if (watched == search_->field() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            state_.submitSearch();
            sync();
            if (!state_.searching) setFocus();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void OrbitFull::toggleSearch() {
    state_.searching = !state_.searching;
    sync();
    if (state_.searching) search_->field()->setFocus();
    else setFocus();
    qCDebug(lcOrbitFull) << (state_.searching ? "orbit search open" : "orbit search closed");
}

void OrbitFull::requestClose() { Q_EMIT closeRequested(); }

void OrbitFull::sync() {
    // A change made while showing the state (a card that focuses its first item as it appears) is
    // shown by one more pass.
    if (syncing_) {
        again_ = true;
        return;
    }
    syncing_ = true;
    do {
        again_ = false;
        syncScene();
        syncPanels();
        syncSheets();
        placeOverlays();
    } while (again_);
    syncing_ = false;
    const OrbitGraph::Node* selected = state_.selectedNode();
    // The view holds the keys: a screen reader hears what the graph holds, then the node the
    // arrows are on.
    if (accessibleName() != scene_->accessibleName()) setAccessibleName(scene_->accessibleName());
    const QString picked = selected ? selected->name + QStringLiteral(", ") + OrbitFullState::cardLine(*selected, state_.links(*selected))
                                    : QString();
    if (accessibleDescription() != picked) setAccessibleDescription(picked);
    if (const QString slug = selected ? selected->slug : QString(); slug != loggedSelection_) {
        loggedSelection_ = slug;
        qCDebug(lcOrbitFull).noquote() << "orbit selected:" << (slug.isEmpty() ? QStringLiteral("nothing") : slug);
    }
}

void OrbitFull::syncScene() {
    if (!shown_ || *shown_ != state_.shown()) shown_ = std::make_shared<const OrbitGraph>(state_.shown());
    OrbitSceneInputs inputs;
    inputs.graph = shown_;
    inputs.interactive = true;
    inputs.selected = state_.selected();
    inputs.showPlumbing = state_.showPlumbing;
    inputs.hidden = state_.hidden;
    inputs.group = state_.group;
    inputs.whose = state_.whose;
    inputs.pulses = pulses_;
    if (state_.request) {
        const auto& ask = *state_.request;
        inputs.request = ask.kind == OrbitFullState::Ask::Kind::fit ? OrbitRequest::fitAll(ask.n) : OrbitRequest::flyTo(ask.node, ask.n);
    }
    inputs.forces = state_.forces;
    inputs.active = true;
    scene_->setInputs(std::move(inputs));
}

void OrbitFull::showPanel(QWidget* panel, bool wanted) {
    if (panelsWanted_.contains(panel) == wanted) {
        if (wanted) panel->show();
        return;
    }
    const QLMotion::Animation spring = QLMotion::spring(0.25, 1.0);
    if (wanted) {
        // It fades in as it rises from the bottom edge (the rise is the column's), on the panels' spring.
        panelsWanted_.insert(panel);
        panel->show();
        QLTransition::arrive(panel, QLTransition::Far{}, spring, &kit_.lowPower());
        return;
    }
    // It sinks to the bottom edge as it fades, then takes no room; the keyboard comes back to the view
    // at once.
    panelsWanted_.remove(panel);
    if (QWidget* focused = QApplication::focusWidget(); focused && (focused == panel || panel->isAncestorOf(focused))) setFocus();
    QPointer<OrbitFull> self(this);
    QPointer<QWidget> going(panel);
    QLTransition::leave(panel, QLTransition::Far{.edge = Qt::BottomEdge}, spring, &kit_.lowPower(), [self, going] {
        if (!self || !going || self->panelsWanted_.contains(going)) return;
        going->hide();
        self->placeOverlays();
    });
}

void OrbitFull::syncPanels() {
    // The search panel, and its rows when the query or the graph changed.
    showPanel(search_, state_.searching);
    if (state_.searching) {
        // Hits are positions in the shown graph: a reload or the Skills switch numbers them anew.
        if (shownQuery_ != state_.query || hitsOf_ != shown_) {
            QList<std::pair<int, QString>> rows;
            const QList<int> hits = state_.hits();
            for (qsizetype i = 0; i < std::min<qsizetype>(hits.size(), OrbitSearchPanel::shownRows); ++i)
                rows.append({hits.at(i), state_.shown().nodes.at(hits.at(i)).name});
            search_->setHits(rows, !state_.query.isEmpty() && hits.isEmpty());
            shownQuery_ = state_.query;
            hitsOf_ = shown_;
        }
        if (search_->field()->text() != state_.query) search_->field()->setText(state_.query);
    } else {
        shownQuery_.reset();
        hitsOf_.reset();
        search_->field()->clear();
    }

    // The bottom slot: the needs-a-look card, else the selected node's card.
    if (state_.looking && !needs_) {
        NeedsLookCard::Hooks hooks;
        hooks.focus = [this](int node) {
            state_.focusItem(node);
            sync();
        };
        hooks.open = [this](const OrbitGraph::Node& node) {
            state_.openNote = node;
            sync();
        };
        hooks.close = [this] {
            state_.looking = false;
            sync();
        };
        hooks.confirmed = [focus = QPointer<MindFocus>(&account_.mindFocus())] {
            if (focus) focus->bump();
        };
        needs_ = new NeedsLookCard(account_.api(), state_.shown(), state_.needsItems(), std::move(hooks), this);
        needs_->show();
        // It takes the bottom slot on the panels' spring, as the node card gives it up.
        QLTransition::arrive(needs_, QLTransition::Far{}, QLMotion::spring(0.25, 1.0), &kit_.lowPower());
        connect(needs_, &NeedsLookCard::changed, this, &OrbitFull::placeOverlays);
    } else if (!state_.looking && needs_) {
        letGo(needs_.data());
        needs_.clear();
    }
    const OrbitGraph::Node* node = state_.looking ? nullptr : state_.selectedNode();
    if (node) card_->setTexts(node->name, OrbitFullState::cardLine(*node, state_.links(*node)), state_.statusLine(*node));
    showPanel(card_, node != nullptr);

    // The replay bar, while a replay runs.
    if (state_.replay && !replay_) {
        replay_ = new OrbitReplayBar(*state_.replay, {}, this);
        connect(replay_, &OrbitReplayBar::hiddenChanged, this, [this](const QSet<int>& hidden) {
            state_.hidden = hidden;
            syncScene();
        });
        connect(replay_, &OrbitReplayBar::closeRequested, this, [this] {
            state_.closeReplay();
            sync();
        });
        replay_->show();
    } else if (!state_.replay && replay_) {
        letGo(replay_.data());
        replay_.clear();
    }
}

void OrbitFull::letGo(QWidget* panel) {
    // A card or bar that closes sinks to the bottom edge as it fades, on the panels' spring, and is
    // deleted once it has gone; the keyboard comes back to the view at once.
    if (QWidget* focused = QApplication::focusWidget(); focused && (focused == panel || panel->isAncestorOf(focused))) setFocus();
    panelTops_.remove(panel);
    QPointer<QWidget> going(panel);
    QLTransition::leave(panel, QLTransition::Far{.edge = Qt::BottomEdge}, QLMotion::spring(0.25, 1.0), &kit_.lowPower(), [going] {
        if (going) going->deleteLater();
    });
}

QDialog* OrbitFull::sheet(const std::function<QWidget*(QWidget* parent)>& content, const QString& title, const char* name,
                          SheetBar bar, std::function<void()> dismissed) {
    auto* dialog = new QDialog(this);
    QWidget* page = content(dialog);
    if (!page) {
        delete dialog;
        return nullptr;
    }
    dialog->setObjectName(QString::fromLatin1(name));
    dialog->setWindowTitle(title);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->resize(460, 600);
    QLSheetCard::dress(*dialog);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (bar == SheetBar::own) {
        // The title and "Done" share one line, as the window's sheets have them; the gap before the
        // title is as wide as "Done", so the title stands in the middle.
        auto* top = new QWidget(dialog);
        top->setObjectName(QStringLiteral("sheet.bar"));
        auto* line = new QHBoxLayout(top);
        line->setContentsMargins(20, 10, 14, 6);
        auto* done = new QLTextButton(QStringLiteral("Done"), QLTextButtonStyle{false, QLFont::body(QFont::DemiBold)}, top);
        done->setObjectName(QStringLiteral("sheet.done"));
        connect(done, &QAbstractButton::clicked, dialog, &QDialog::reject);
        line->addSpacing(done->sizeHint().width());
        auto* heading = new QLText(title, QLFont::headline(), QLText::Tone::primary, 1, top);
        heading->setObjectName(QStringLiteral("sheet.title"));
        heading->setAlignment(Qt::AlignCenter);
        line->addWidget(heading, 1, Qt::AlignVCenter);
        line->addWidget(done, 0, Qt::AlignVCenter);
        layout->addWidget(top);
    }
    layout->addWidget(page, 1);
    connect(dialog, &QDialog::finished, this, [this, dismissed = std::move(dismissed)] {
        dismissed();
        sync();
    });
    QLSheetCard::present(*dialog);
    return dialog;
}

void OrbitFull::syncSheets() {
    if (state_.settings && !settings_) {
        settings_ = new OrbitSettingsSheet(state_, [this] { sync(); }, this);
        connect(settings_, &QDialog::finished, this, [this] {
            state_.settings = false;
            sync();
        });
        QLSheetCard::present(*settings_);
    } else if (!state_.settings && settings_) {
        QPointer<QDialog> sheet = settings_.data();
        dismiss(sheet);
        settings_.clear();
    } else if (settings_) {
        settings_->refresh();
    }

    if (state_.outline && !outline_) {
        const auto outline = [this](QWidget* parent) -> QWidget* {
            return new OrbitOutline(state_.shown(), [this](int index) {
                state_.outline = false;
                state_.choose(index, false);
                sync();
                // The keys come back to the view, where Return opens the node just picked.
                setFocus(Qt::OtherFocusReason);
            }, parent);
        };
        // Closed with "Done" or Escape, the list gives the keys back to the view as a pick does.
        outline_ = sheet(outline, QString::fromLatin1(OrbitOutline::title), "orbit.outlineSheet", SheetBar::own, [this] {
            state_.outline = false;
            setFocus(Qt::OtherFocusReason);
        });
    } else if (!state_.outline && outline_) {
        dismiss(outline_);
    }

    if (state_.openNote && !note_) {
        // Without a reader nothing opens, and the request is let go. The reader asks for linked nodes
        // as it builds its lists, from the graph shown then; the sheet dies with the view, but a
        // guard costs nothing.
        const OrbitGraph::Node node = *state_.openNote;
        const Related related = [self = QPointer<OrbitFull>(this)](const OrbitGraph::Node& of) {
            return self ? self->state_.related(of) : QList<OrbitGraph::Node>{};
        };
        if (noteReader_) {
            qCDebug(lcOrbitFull).noquote() << "orbit note opened:" << OrbitFullState::noteKey(node);
            // The reader draws its own bar (its way back, Edit and Done) above the note's title.
            note_ = sheet([this, node, related](QWidget* parent) { return noteReader_(node, related, parent); }, node.name,
                          "orbit.noteSheet", SheetBar::page, [this] { state_.openNote.reset(); });
        }
        if (!note_) state_.openNote.reset();
    } else if (!state_.openNote && note_) {
        dismiss(note_);
    }
}

void OrbitFull::placeOverlays() {
    scene_->setGeometry(rect());
    veil_->setGeometry(rect());
    veil_->raise();

    // Top: Close on the left, Search and settings on the right; 8 in from the sides, 4 down.
    const int side = QLIconButton::side;
    closeButton_->parentWidget()->setGeometry(8, 4, side, side);
    settingsButton_->parentWidget()->setGeometry(width() - 8 - side, 4, side, side);
    searchButton_->parentWidget()->setGeometry(width() - 8 - side - 4 - side, 4, side, side);
    for (QWidget* button : {closeButton_, searchButton_, settingsButton_}) button->parentWidget()->raise();

    // Bottom: the panels in one centred column, 10 apart, 12 in from the sides and 8 up.
    const int available = std::max(0, width() - 24);
    QList<QWidget*> column;
    if (search_->isVisibleTo(this)) column.append(search_);
    if (needs_ && needs_->isVisibleTo(this)) column.append(needs_);
    else if (card_->isVisibleTo(this)) column.append(card_);
    if (replay_ && replay_->isVisibleTo(this)) column.append(replay_);
    int bottom = height() - 8;
    QSet<QWidget*> placed;
    for (qsizetype i = column.size() - 1; i >= 0; --i) {
        QWidget* panel = column.at(i);
        const int w = std::min(available, panel->maximumWidth());
        const int h = heightAt(panel, w);
        movePanel(panel, QRect((width() - w) / 2, bottom - h, w, h));
        panel->raise();
        placed.insert(panel);
        bottom -= h + 10;
    }
    // A panel that went away comes in from the bottom edge when it shows again.
    for (auto at = panelTops_.begin(); at != panelTops_.end();)
        at = placed.contains(at.key()) ? std::next(at) : panelTops_.erase(at);
}

void OrbitFull::movePanel(QWidget* panel, QRect target) {
    // Size at once; the height within the column moves on the panel spring (a plain 0.18 s curve
    // under reduce motion), from the bottom edge for a panel that just came.
    for (auto* running : panel->findChildren<QVariantAnimation*>(QStringLiteral("orbit.panelMove"), Qt::FindDirectChildrenOnly)) {
        running->setObjectName(QString());
        running->stop();
    }
    const auto known = panelTops_.constFind(panel);
    const bool resized = known != panelTops_.constEnd() && *known == target.top();
    if (resized || !isVisible()) {
        panel->setGeometry(target);
        panelTops_.insert(panel, target.top());
        return;
    }
    const int from = known == panelTops_.constEnd() ? height() : panel->y();
    panelTops_.insert(panel, target.top());
    panel->setGeometry(target.translated(0, from - target.top()));
    QVariantAnimation* moving = QLMotion::run(panel, from, target.top(), QLMotion::spring(0.25, 1.0), [panel, target](const QVariant& top) {
        panel->setGeometry(QRect(target.left(), top.toInt(), target.width(), target.height()));
    });
    if (moving) moving->setObjectName(QStringLiteral("orbit.panelMove"));
}

#include "moc_OrbitFull.cpp"
