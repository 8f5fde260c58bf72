#include "Quorlith/Home/HomeParts.h"

#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/QLEntrance.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Navigation/Router.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/FirstRun/FirstRunStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using HomeRules::TeamMember;

BotViewInput faceInput(const TeamMember& member) {
    BotViewInput input;
    input.look = member.look;
    input.key = member.key;
    input.size = 52;
    input.animated = true;
    input.motionSeed = member.key + QStringLiteral(".home");
    input.tierOverride = BotMotionTier::row;
    input.busy = member.pose == TeamMember::Pose::working;
    input.lively = member.pose != TeamMember::Pose::resting;
    if (member.pose == TeamMember::Pose::waiting || member.pose == TeamMember::Pose::trouble)
        input.restEyes = BotEyes{BotEyeKind::wide, BotEyeKind::wide};
    else if (member.pose == TeamMember::Pose::done)
        input.restEyes = BotEyes{BotEyeKind::happy, BotEyeKind::happy};
    return input;
}

// The count over a face: white on a black capsule (black on white in the dark) for what waits, plain
// secondary digits for what is done.
class TeamBadge final : public QWidget {
public:
    TeamBadge(int count, bool capsule, QWidget* parent) : QWidget(parent), text_(QLocale().toString(count)), capsule_(capsule) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        QFont font = QLFont::caption2(QFont::Bold);
        setFont(font);
        const QFontMetrics metrics(font);
        setFixedSize(metrics.horizontalAdvance(text_) + 12, metrics.height() + 4);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor ink = Color::ink();
        if (capsule_) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(ink);
            painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
            painter.setPen(Color::paper());
        } else {
            painter.setPen(Color::secondary());
        }
        painter.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    QString text_;
    bool capsule_;
};

}  // namespace

HomeTeam::HomeTeam(UiKit& kit, QObject* longLived, std::function<void(const QString&)> open, QWidget* parent)
    : QWidget(parent), kit_(kit), longLived_(longLived), open_(std::move(open)) {
    setObjectName(QStringLiteral("home.team"));
    setAccessibleName(QStringLiteral("Your team"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    row_ = new QWidget(scroll);
    auto* line = new QHBoxLayout(row_);
    // The row is padded so the badges, which stand past the faces' corners, are never clipped.
    line->setContentsMargins(0, 10, 12, 4);
    line->setSpacing(12);
    line->addStretch(1);
    scroll->setWidget(row_);
    outer->addWidget(scroll);
    hide();
}

QWidget* HomeTeam::cell(const QString& id) const { return cells_.value(id); }

void HomeTeam::setMembers(const QList<TeamMember>& members) {
    if (members == members_ && !cells_.isEmpty()) return;
    members_ = members;
    // The cells arrive one after another the first time only; later poses replace them in place.
    const bool arriving = cells_.isEmpty();
    auto* line = static_cast<QHBoxLayout*>(row_->layout());
    for (QWidget* cell : std::as_const(cells_)) {
        cell->hide();
        cell->setParent(nullptr);
        cell->deleteLater();
    }
    cells_.clear();
    faces_.clear();
    setVisible(!members_.isEmpty());
    for (qsizetype i = 0; i < members_.size(); ++i) {
        const TeamMember& member = members_.at(i);
        const QString word = HomeRules::poseLabel(member.pose, member.count);
        auto* content = new QWidget;
        content->setFixedWidth(92);
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 14, 0, 14);
        column->setSpacing(8);
        auto* faceBox = new QWidget(content);
        faceBox->setFixedSize(72, 60);
        auto* face = new BotView(kit_, faceInput(member), faceBox);
        face->move(10, 6);
        face->setFixedSize(52, 52);
        faces_.insert(member.id, face);
        if (member.pose == TeamMember::Pose::waiting || (member.pose == TeamMember::Pose::done && member.count > 0)) {
            auto* badge = new TeamBadge(member.count, member.pose == TeamMember::Pose::waiting, faceBox);
            badge->move(qMin(faceBox->width() - badge->width(), 10 + 52 - badge->width() / 2 + 8), 0);
        }
        column->addWidget(faceBox, 0, Qt::AlignHCenter);
        auto* name = new QLText(member.name, QLFont::subheadline(QFont::DemiBold), QLText::Tone::primary, 1, content);
        name->setAlignment(Qt::AlignHCenter);
        column->addWidget(name);
        auto* pose = new QLText(word, QLFont::caption(), QLText::Tone::secondary, 1, content);
        pose->setObjectName(QStringLiteral("team.pose"));
        pose->setAlignment(Qt::AlignHCenter);
        column->addWidget(pose);
        auto* button = new QLRowButton(content, row_);
        button->setObjectName(QStringLiteral("team.") + member.id);
        button->setAccessibleName(member.name + QStringLiteral(", ") + word);
        button->setAccessibleDescription(QStringLiteral("Opens the chat with ") + member.name);
        const QString id = member.id;
        connect(button, &QAbstractButton::clicked, this, [this, id] { tap(id); });
        line->insertWidget(int(i), button);
        cells_.insert(member.id, button);
        QLEntrance::apply(button, int(qMin<qsizetype>(i, 5)), arriving);
        // Shown now, so the row's size counts it before the height below is taken.
        button->show();
    }
    // The scroll area takes the row's whole height (it scrolls sideways only), so no face is cut.
    auto* scroll = findChild<QScrollArea*>();
    row_->adjustSize();
    scroll->setFixedHeight(row_->sizeHint().height() + scroll->horizontalScrollBar()->sizeHint().height());
}

void HomeTeam::tap(const QString& id) {
    const bool reduce = kit_.desktop().reduceMotion();
    if (BotView* face = faces_.value(id)) {
        BotViewInput input = face->input();
        input.trick = BotTrickTrigger::make(reduce ? BotTrick::blink : BotTrick::hop);
        face->setInput(input);
    }
    std::function<void(const QString&)> open = open_;
    QTimer::singleShot(reduce ? 0 : openDelayMs, longLived_ ? longLived_ : this, [open, id] {
        if (open) open(id);
    });
}

// --- Getting started ----------------------------------------------------------------------------------------

HomeStart::HomeStart(Needs needs, QWidget* parent) : QWidget(parent), needs_(std::move(needs)) {
    setObjectName(QStringLiteral("home.start"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Empty until a read brings rows: it takes no space but stays "shown", so coming on screen reads.
    setMaximumHeight(0);
}

void HomeStart::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) load();
}

void HomeStart::load() {
    [](QPointer<HomeStart> self, API api) -> QCoro::Task<> {
        std::optional<SetupSnapshot> answer;
        try {
            answer = co_await api.get<SetupSnapshot>(QStringLiteral("/api/world/setup"), 20);
        } catch (...) {
        }
        if (!self) co_return;
        self->setSetup(std::move(answer));
        Q_EMIT self->loaded();
    }(this, needs_.api);
}

void HomeStart::setSetup(std::optional<SetupSnapshot> setup) {
    setup_ = std::move(setup);
    render();
}

void HomeStart::render() {
    if (body_) body_->deleteLater();
    body_ = nullptr;
    const HomeRules::SetupRows rows = HomeRules::setupRows(setup_, QDateTime::currentDateTimeUtc());
    setMaximumHeight(rows.empty() ? 0 : QWIDGETSIZE_MAX);
    if (rows.empty()) return;
    body_ = new QWidget(this);
    layout()->addWidget(body_);
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 24, 0, 0);
    column->setSpacing(12);
    const auto rowButton = [this](QWidget* content, const QString& name, std::function<void()> action) {
        auto* button = new QLRowButton(content, body_);
        button->setAccessibleName(name);
        connect(button, &QAbstractButton::clicked, this, std::move(action));
        return button;
    };
    const auto progress = [](double value, QWidget* parent) {
        auto* bar = new QProgressBar(parent);
        bar->setRange(0, 1000);
        bar->setValue(int(qBound(0.0, value, 1.0) * 1000));
        bar->setTextVisible(false);
        bar->setFixedHeight(4);
        return bar;
    };
    const auto toChat = [router = &needs_.router] {
        if (router->tab() != Router::TabID::ops) router->setTab(Router::TabID::ops);
    };
    if (rows.header()) {
        auto* header = new QLText(QStringLiteral("Getting started"), QLFont::headline(), QLText::Tone::primary, 1, body_);
        header->setContentsMargins(0, 0, 0, 2);
        column->addWidget(header);
    }
    if (rows.running) {
        const SetupSnapshot::Quick::Job job = *rows.running;
        auto* content = new QWidget;
        auto* stack = new QVBoxLayout(content);
        stack->setContentsMargins(0, 12, 0, 12);
        stack->setSpacing(10);
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        auto* dot = new QLabel(content);
        dot->setFixedSize(7, 7);
        dot->setStyleSheet(QStringLiteral("background: #AF52DE; border-radius: 3px;"));
        line->addWidget(dot);
        line->addWidget(new QLText(job.agent + QStringLiteral(" is working"), QLFont::subheadline(QFont::Medium), QLText::Tone::secondary, 1, content));
        line->addStretch(1);
        if (job.progress)
            line->addWidget(new QLText(QLocale().toString(qRound(*job.progress * 100)) + QLocale().percent(), QLFont::subheadline(),
                                       QLText::Tone::secondary, 1, content));
        stack->addLayout(line);
        stack->addWidget(new QLText(job.title, QLFont::headline(), QLText::Tone::primary, 0, content));
        stack->addWidget(progress(job.progress.value_or(0.1), content));
        auto* foot = new QLText(HomeRules::stepFootnote(job.step), QLFont::footnote(), QLText::Tone::secondary, 0, content);
        foot->setObjectName(QStringLiteral("start.step"));
        stack->addWidget(foot);
        auto* button = rowButton(content, job.title, toChat);
        button->setObjectName(QStringLiteral("start.running"));
        column->addWidget(button);
    }
    if (rows.page) {
        const SetupSnapshot::Quick::Page page = *rows.page;
        const SetupSnapshot::Quick& quick = *setup_->quickStart;
        auto* content = new QWidget;
        auto* stack = new QVBoxLayout(content);
        stack->setContentsMargins(0, 12, 0, 12);
        stack->setSpacing(12);
        auto* box = new QWidget(content);
        box->setObjectName(QStringLiteral("start.summary"));
        auto* boxLine = new QHBoxLayout(box);
        boxLine->setContentsMargins(14, 14, 14, 14);
        const auto figure = [box](const QString& value, const QString& caption) {
            auto* cell = new QWidget(box);
            auto* cellColumn = new QVBoxLayout(cell);
            cellColumn->setContentsMargins(0, 0, 0, 0);
            cellColumn->setSpacing(3);
            cellColumn->addWidget(new QLText(value, QLFont::headline(), QLText::Tone::primary, 0, cell));
            cellColumn->addWidget(new QLText(caption, QLFont::caption(), QLText::Tone::secondary, 1, cell));
            return cell;
        };
        const bool website = quick.website && !quick.website->isEmpty();
        boxLine->addWidget(figure(quick.read, website ? QStringLiteral("From your website") : QStringLiteral("From your links")), 1);
        auto* divider = new QFrame(box);
        divider->setFrameShape(QFrame::VLine);
        divider->setFixedHeight(36);
        boxLine->addSpacing(12);
        boxLine->addWidget(divider);
        boxLine->addSpacing(12);
        boxLine->addWidget(figure(HomeRules::botCount(needs_.model.agents().size()), QStringLiteral("Your team")), 1);
        box->setStyleSheet(QStringLiteral("#start\\.summary { border: 1px solid rgba(127,127,127,40); border-radius: 14px; }"));
        stack->addWidget(box);
        auto* header = new QHBoxLayout;
        header->setSpacing(6);
        BotViewInput face;
        face.look = needs_.model.mainBotLook();
        face.key = needs_.model.mainBotKey();
        face.size = 18;
        face.animated = false;
        auto* bot = new BotView(needs_.kit, face, content);
        bot->setFixedSize(18, 18);
        header->addWidget(bot);
        header->addWidget(new QLText(needs_.model.mainDisplayName(), QLFont::subheadline(QFont::Medium), QLText::Tone::primary, 1, content));
        header->addWidget(new QLText(QStringLiteral("Report"), QLFont::subheadline(), QLText::Tone::secondary, 1, content));
        header->addStretch(1);
        stack->addLayout(header);
        stack->addWidget(new QLText(page.title, QLFont::headline(), QLText::Tone::primary, 0, content));
        stack->addWidget(new QLText(page.summary, QLFont::subheadline(), QLText::Tone::secondary, 3, content));
        auto open = needs_.openPage;
        auto* button = rowButton(content, page.title, [open, page] {
            if (open) open(page.id, page.title);
        });
        button->setObjectName(QStringLiteral("start.page"));
        column->addWidget(button);
    }
    for (const SetupSnapshot::Quick::Job& job : rows.ready) {
        auto* content = new QWidget;
        auto* line = new QHBoxLayout(content);
        line->setContentsMargins(0, 12, 0, 12);
        line->setSpacing(12);
        auto* icon = new QLabel(content);
        icon->setPixmap(Glyphs::pixmap("play.circle", 22, Color::ink(), devicePixelRatioF()));
        line->addWidget(icon);
        auto* words = new QVBoxLayout;
        words->setSpacing(3);
        words->addWidget(new QLText(job.title, QLFont::subheadline(QFont::DemiBold), QLText::Tone::primary, 0, content));
        words->addWidget(new QLText(job.gets, QLFont::footnote(), QLText::Tone::secondary, 0, content));
        line->addLayout(words, 1);
        line->addSpacing(8);
        line->addWidget(new QLText(QStringLiteral("Start"), QLFont::subheadline(QFont::DemiBold), QLText::Tone::primary, 1, content));
        Router* router = &needs_.router;
        const QString draft = job.title + QStringLiteral(". ") + job.gets;
        auto* button = rowButton(content, job.title, [router, draft] {
            if (router->tab() != Router::TabID::ops) router->setTab(Router::TabID::ops);
            router->setAskDraft(draft);
        });
        button->setObjectName(QStringLiteral("start.ready.") + job.id);
        column->addWidget(button);
    }
    if (rows.finish) {
        auto* content = new QWidget;
        auto* stack = new QVBoxLayout(content);
        stack->setContentsMargins(0, 12, 0, 12);
        stack->setSpacing(12);
        auto* line = new QHBoxLayout;
        auto* words = new QVBoxLayout;
        words->setSpacing(4);
        words->addWidget(new QLText(*rows.finish, QLFont::headline(), QLText::Tone::primary, 0, content));
        const std::optional<SetupSnapshot::Playbook>& playbook = setup_->playbook;
        words->addWidget(new QLText(HomeRules::finishFootnote(playbook), QLFont::footnote(), QLText::Tone::secondary, 0, content));
        line->addLayout(words, 1);
        auto* chevron = new QLabel(content);
        chevron->setPixmap(Glyphs::pixmap("chevron.right", 10, Color::tertiary(), devicePixelRatioF()));
        line->addWidget(chevron);
        stack->addLayout(line);
        stack->addWidget(progress(playbook && playbook->percent ? *playbook->percent / 100.0 : 0.0, content));
        FirstRunStore* firstRun = needs_.firstRun;
        auto* button = rowButton(content, *rows.finish, [firstRun] {
            if (firstRun) firstRun->reopen(FirstRunStore::Mode::signedIn);
        });
        button->setObjectName(QStringLiteral("start.finish"));
        column->addWidget(button);
    }
}
