#include "Quorlith/FirstRun/WorkScreen.h"

#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/QLUnderlinedField.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Stores/Business/BusinessStore.h"
#include "Quorlith/Stores/FirstRun/FirstRunStore.h"

#include <QAccessible>
#include <QFuture>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPromise>
#include <QThreadPool>
#include <QUuid>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcoronetworkreply.h>

namespace {

constexpr qint64 logoLimit = 1000000;

// The row-arrival spring, or the 0.18 s ease-in-out under either reduce-motion switch.
QLMotion::Animation rowArrival() {
    return QLMotion::spring(QLMotion::response(QLMotion::Kind::rowArrival), QLMotion::dampingFraction(QLMotion::Kind::rowArrival));
}

QWidget* glyph(const QString& name, const char* fallback, QWidget* parent, QLText::Tone tone = QLText::Tone::secondary) {
    auto* icon = new QLGlyph(SymbolName::find(name).value_or(SymbolName::find(QString::fromLatin1(fallback)).value()), 17, false, parent);
    icon->setColor(QLText::toneColor(tone));
    return icon;
}

QFuture<QImage> decodeOffThread(QByteArray data) {
    auto promise = std::make_shared<QPromise<QImage>>();
    QFuture<QImage> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, data] {
        promise->addResult(QImage::fromData(data));
        promise->finish();
    });
    return future;
}

// A found row's logo: only an http or https image of at most 1 MB, decoded off the GUI thread; a
// clear 28 x 28 space while loading or when it does not load.
class FoundLogo final : public QWidget {
public:
    FoundLogo(QNetworkAccessManager* network, const QString& link, QWidget* parent) : QWidget(parent) {
        setFixedSize(28, 28);
        const QUrl url(link, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!network || !url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) return;
        load(this, network, url);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (image_.isNull()) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 6, 6);
        painter.setClipPath(clip);
        const QSize fitted = image_.size().scaled(size(), Qt::KeepAspectRatio);
        painter.drawImage(QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted), image_);
    }

private:
    static QCoro::Task<> load(QPointer<FoundLogo> self, QNetworkAccessManager* network, QUrl url) {
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setTransferTimeout(15000);
        QNetworkReply* reply = network->get(request);
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
            if (received > logoLimit) reply->abort();
        });
        co_await qCoro(reply).waitForFinished();
        reply->deleteLater();
        if (!self || reply->error() != QNetworkReply::NoError) co_return;
        const QUrl landed = reply->url();
        if (landed.scheme() != QLatin1String("http") && landed.scheme() != QLatin1String("https")) co_return;
        QByteArray data = reply->readAll();
        if (data.size() > logoLimit) co_return;
        const QImage image = co_await decodeOffThread(std::move(data));
        if (!self) co_return;
        self->image_ = image;
        self->update();
    }

    QImage image_;
};

}

WorkScreen::WorkScreen(FirstRunScreenNeeds needs, QWidget* parent) : FirstRunScreen(parent), needs_(std::move(needs)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    page_ = new FirstRunPage(96, 56, this);
    outer->addWidget(page_);
    column_ = page_->content();
    // Screen readers hear arrivals through this line's name changes.
    status_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 1, this);
    FirstRunUi::identify(status_, QStringLiteral("firstrun.status"));
    status_->setFixedHeight(1);
    column_->addWidget(status_);
    arrivalsSeen_ = needs_.store.arrivals();
    goHomeSeen_ = needs_.store.goHomeShown();
    connect(&needs_.store, &FirstRunStore::changed, this, &WorkScreen::sync);
    sync();
}

WorkScreen::~WorkScreen() = default;

QWidget* WorkScreen::announcer() const { return status_; }

QAbstractButton* WorkScreen::primaryButton() const { return primary_; }

bool WorkScreen::breathing() const { return breath_ && breath_->state() == QAbstractAnimation::Running; }

QStringList WorkScreen::alternatives(FirstRunFailure::Kind kind) {
    switch (kind) {
    case FirstRunFailure::Kind::unreachable: return {QStringLiteral("Add a photo"), QStringLiteral("Tell me instead")};
    case FirstRunFailure::Kind::blocked: return {QStringLiteral("Tell me instead")};
    case FirstRunFailure::Kind::needsAI: return {QStringLiteral("Use my own AI"), QStringLiteral("Tell me instead")};
    default: return {};
    }
}

std::optional<WorkScreen::Primary> WorkScreen::primaryFor(const FirstRunStore& store) {
    const FirstRunStore::Work& work = store.work();
    if (work.state == FirstRunStore::Work::State::failed && work.failure) {
        switch (work.failure->kind) {
        case FirstRunFailure::Kind::blocked: return Primary{QStringLiteral("Add a screenshot"), QStringLiteral("firstrun.screenshot")};
        case FirstRunFailure::Kind::empty: return Primary{QStringLiteral("Go"), QStringLiteral("firstrun.go")};
        case FirstRunFailure::Kind::needsAI: return std::nullopt;
        default: return Primary{QStringLiteral("Try again"), QStringLiteral("firstrun.retry")};
        }
    }
    const bool done = work.state == FirstRunStore::Work::State::done;
    if (store.previewOnly() && (store.goHomeShown() || done)) return Primary{saveLabel, QStringLiteral("firstrun.savebot")};
    if (store.goHomeShown()) return Primary{QStringLiteral("Go home"), QStringLiteral("firstrun.gohome")};
    return std::nullopt;
}

void WorkScreen::announce(const QString& text) {
    announced_ = text;
    status_->setText(text);
    status_->setAccessibleName(text);
    QAccessibleEvent event(status_, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void WorkScreen::sync() {
    const FirstRunStore& store = needs_.store;
    using State = FirstRunStore::Work::State;
    // Feedback and announcements follow changes, not the first showing.
    if (store.arrivals() != arrivalsSeen_) {
        arrivalsSeen_ = store.arrivals();
        if (!store.rows().isEmpty()) {
            const FirstRunRow& row = store.rows().last();
            if (const FirstRunRow::Found* found = row.found())
                announce(found->detail ? found->title + QStringLiteral(", ") + *found->detail : found->title);
            else if (const FirstRunRow::Did* did = row.did()) announce(did->title);
            else if (const FirstRunRow::Needs* needs = row.needs()) announce(needs->title);
        }
    }
    if (store.goHomeShown() != goHomeSeen_) {
        goHomeSeen_ = store.goHomeShown();
        if (goHomeSeen_) announce(QStringLiteral("Done. Go home."));
    }
    if (int(store.work().state) != stateSeen_) {
        // A read that ends done is felt (the desktop's haptics are a quiet stand-in).
        if (stateSeen_ >= 0 && store.work().state == State::done) needs_.kit.haptics().success();
        stateSeen_ = int(store.work().state);
    }
    breathe(store.work().state == State::reading && isVisible());

    BotViewInput input = needs_.face.input();
    input.look = store.botLook();
    input.playful = false;
    input.busy = store.work().state == State::reading;
    const bool wantsEvent = store.work().state == State::done;
    if (wantsEvent && !input.event) input.event = BotEventTrigger::make(BotEvent::success);
    if (!wantsEvent) input.event.reset();
    if (!(input.look == needs_.face.input().look) || input.busy != needs_.face.input().busy || input.event != needs_.face.input().event ||
        input.playful != needs_.face.input().playful)
        needs_.face.setInput(input);

    QStringList key;
    key << QString::number(int(store.work().state));
    if (store.work().failure) key << QString::number(int(store.work().failure->kind)) << store.work().failure->text.value_or(QString());
    for (const FirstRunRow& row : store.rows()) {
        key << row.id();
        if (const FirstRunRow::Did* did = row.did()) key << (did->done ? QStringLiteral("1") : QStringLiteral("0"));
    }
    for (const FirstRunStage& stage : store.stages()) key << stage.done.value_or(QStringLiteral("-"));
    key << QString::number(store.slow()) << QString::number(store.goHomeShown()) << QString::number(store.previewOnly())
        << store.aboutLine().value_or(QString()) << store.readingSubject() << QString::number(editing_)
        << nameProblem_.value_or(QString());
    if (!editing_) key << store.businessName();
    const QString joined = key.join(QChar(0x1f));
    if (joined != shownKey_) {
        shownKey_ = joined;
        rebuild();
    }
    if (primary_ && store.work().failure && store.work().failure->kind == FirstRunFailure::Kind::empty)
        primary_->setEnabled(!store.about().trimmed().isEmpty());
}

void WorkScreen::rebuild() {
    const FirstRunStore& store = needs_.store;
    using State = FirstRunStore::Work::State;
    if (stages_) {
        stages_->hide();
        stages_->setParent(this);
    }
    if (body_) {
        // Out of the tree at once (a control inside may be the caller); deleted after this turn.
        column_->removeWidget(body_);
        body_->hide();
        body_->setParent(nullptr);
        body_->deleteLater();
    }
    nameEdit_ = nullptr;
    body_ = new QWidget(this);
    auto* body = new QVBoxLayout(body_);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(16);
    body->addWidget(makeHead());
    const bool failed = store.work().state == State::failed;
    const bool emptyFailure = failed && store.work().failure && store.work().failure->kind == FirstRunFailure::Kind::empty;
    if (store.aboutLine() && (!failed || emptyFailure)) {
        auto* about = new QLText(*store.aboutLine(), FirstRunUi::title3(), QLText::Tone::secondary, 0, body_);
        FirstRunUi::identify(about, QStringLiteral("firstrun.about"), *store.aboutLine());
        body->addWidget(about);
    }
    if (failed && store.work().failure) body->addWidget(makeFailure(*store.work().failure));
    else body->addWidget(makeResults());
    column_->addWidget(body_);

    const std::optional<Primary> primary = primaryFor(store);
    if (!primary) {
        primary_ = nullptr;
        page_->setPrimary(nullptr);
        // needsAI shows neither a button nor the spacer.
        if (failed && store.work().failure && store.work().failure->kind == FirstRunFailure::Kind::needsAI) page_->primary()->hide();
        return;
    }
    QLButton* button = FirstRunUi::primary(primary->title, primary->id, this);
    const QString id = primary->id;
    connect(button, &QAbstractButton::clicked, this, [this, id] {
        if (id == QLatin1String("firstrun.screenshot")) backToShow(false);
        else if (id == QLatin1String("firstrun.go")) needs_.go();
        else if (id == QLatin1String("firstrun.retry")) needs_.store.startReading();
        else if (id == QLatin1String("firstrun.savebot")) needs_.saveBot();
        else if (id == QLatin1String("firstrun.gohome")) needs_.goHome();
    });
    primary_ = button;
    page_->setPrimary(button);
}

QWidget* WorkScreen::makeHead() {
    const FirstRunStore& store = needs_.store;
    using State = FirstRunStore::Work::State;
    const State state = store.work().state;
    const bool emptyFailure = state == State::failed && store.work().failure && store.work().failure->kind == FirstRunFailure::Kind::empty;
    if (state == State::idle || state == State::reading || (state == State::failed && !emptyFailure)) {
        const QString text = state == State::failed && store.work().failure ? store.work().failure->headline()
                                                                              : QStringLiteral("Reading ") + store.readingSubject();
        auto* head = new QLText(text, FirstRunUi::largeTitle(), QLText::Tone::primary, state == State::failed ? 4 : 2, this);
        head->setMinimumScaleFactor(state == State::failed ? 0.6 : 0.5);
        FirstRunUi::identify(head, QStringLiteral("firstrun.headline"), text);
        return head;
    }
    auto* holder = new QWidget(this);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    if (!editing_) {
        const QString text = QStringLiteral("You are ") + store.businessName() + QLatin1Char('.');
        auto* line = new QLRowButton(new QLText(text, FirstRunUi::largeTitle(), QLText::Tone::primary, 0, nullptr), holder);
        FirstRunUi::identify(line, QStringLiteral("firstrun.headline"), text);
        line->setAccessibleDescription(QStringLiteral("Tap to change the name"));
        connect(line, &QAbstractButton::clicked, this, &WorkScreen::editName);
        column->addWidget(line);
    } else {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new QLText(QStringLiteral("You are"), FirstRunUi::largeTitle(), QLText::Tone::primary, 1, holder));
        auto* field = new QLUnderlinedField(QLUnderlinedField::Line::ink, holder);
        field->setPlaceholderText(QStringLiteral("Name"));
        field->setFont(FirstRunUi::largeTitle());
        field->setText(store.businessName());
        FirstRunUi::identify(field, QStringLiteral("firstrun.businessname"), QStringLiteral("Name"));
        connect(field, &QLineEdit::textEdited, this, [this](const QString& text) { needs_.store.setBusinessName(text); });
        connect(field, &QLineEdit::returnPressed, this, &WorkScreen::commitName);
        row->addWidget(field, 1);
        column->addLayout(row);
        nameEdit_ = field;
        QMetaObject::invokeMethod(field, [field] { field->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
    }
    if (nameProblem_) {
        auto* problem = new QLText(*nameProblem_, QLFont::footnote(), QLText::Tone::secondary, 0, holder);
        FirstRunUi::identify(problem, QStringLiteral("firstrun.nameproblem"), *nameProblem_);
        column->addWidget(problem);
    }
    return holder;
}

QWidget* WorkScreen::makeFailure(const FirstRunFailure& failure) {
    auto* holder = new QWidget(this);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto* advice = new QLText(failure.advice(), FirstRunUi::title3(), QLText::Tone::secondary, 0, holder);
    FirstRunUi::identify(advice, QStringLiteral("firstrun.failline"), failure.advice());
    column->addWidget(advice);
    if (failure.kind == FirstRunFailure::Kind::empty) {
        QPlainTextEdit* sentence = FirstRunUi::sentenceField(holder);
        sentence->setPlainText(needs_.store.about());
        connect(sentence, &QPlainTextEdit::textChanged, this, [this, sentence] {
            needs_.store.setAbout(sentence->toPlainText());
            needs_.store.setUseSentence(true);
            needs_.store.saveDraft();
        });
        column->addWidget(sentence);
        return holder;
    }
    auto* alternatives = new QVBoxLayout;
    alternatives->setSpacing(0);
    for (const QString& title : WorkScreen::alternatives(failure.kind)) {
        auto* button = new QLButton(title, QLButtonStyle{QLButtonKind::tertiary, QLButtonSize::regular, false}, holder);
        FirstRunUi::identify(button, QStringLiteral("firstrun.alt.") + title, title);
        connect(button, &QAbstractButton::clicked, this, [this, title] {
            if (title == QLatin1String("Use my own AI")) needs_.showAddAI();
            else backToShow(title == QLatin1String("Tell me instead"));
        });
        alternatives->addWidget(button, 0, Qt::AlignLeft);
    }
    column->addLayout(alternatives);
    return holder;
}

QWidget* WorkScreen::makeResults() {
    const FirstRunStore& store = needs_.store;
    const bool reading = store.work().state == FirstRunStore::Work::State::reading;
    auto* holder = new QWidget(this);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    if (reading && !store.stages().isEmpty()) {
        // One list for the whole read, so its rows tick instead of being drawn anew.
        const bool fresh = !stages_;
        if (fresh) stages_ = new StageList(holder);
        stages_->setParent(holder);
        column->addWidget(stages_);
        stages_->show();
        stages_->setStages(store.stages());
        if (fresh && isVisible()) FirstRunUi::arrive(stages_, StageList::curve(), 0);
    } else if (stages_) {
        delete stages_.data();
    }
    auto section = [holder, column](const QString& title, const QList<QWidget*>& rows, bool grouped) {
        auto* block = new QWidget(holder);
        auto* blockColumn = new QVBoxLayout(block);
        blockColumn->setContentsMargins(0, 0, 0, 0);
        blockColumn->setSpacing(12);
        blockColumn->addWidget(new QLSectionHeader(title, std::nullopt, {}, block));
        if (grouped) {
            auto* group = new QLRowGroup(36, block);
            for (QWidget* row : rows) row->setParent(group);
            group->setRows(rows);
            blockColumn->addWidget(group);
        } else {
            for (QWidget* row : rows) blockColumn->addWidget(row);
        }
        column->addWidget(block);
    };
    const QList<FirstRunRow::Found> found = store.foundRows();
    if (!found.isEmpty()) {
        QList<QWidget*> rows;
        for (const FirstRunRow::Found& row : found) {
            QWidget* trailing = nullptr;
            if (row.key == QLatin1String("logo")) {
                trailing = new QWidget;
                auto* line = new QHBoxLayout(trailing);
                line->setContentsMargins(0, 0, 0, 0);
                line->setSpacing(8);
                if (row.logo) line->addWidget(new FoundLogo(needs_.network, *row.logo, trailing));
                if (row.color) {
                    auto* swatch = new QLabel(trailing);
                    swatch->setFixedSize(12, 12);
                    swatch->setStyleSheet(QStringLiteral("background: %1; border-radius: 6px;").arg(QColor::fromString(*row.color).name()));
                    line->addWidget(swatch);
                }
            } else if (row.count) {
                // A count runs up from 0 once, when its row is first shown; drawn again, it stays.
                const auto counted = counted_.constFind(row.key);
                auto* count = new FirstRunCount(counted == counted_.cend() ? 0 : *counted, nullptr);
                count->setObjectName(QStringLiteral("firstrun.count"));
                counted_.insert(row.key, *row.count);
                count->countWhenShown(*row.count);
                trailing = count;
            }
            auto* widget = new QLRow(row.title, row.detail, 2, QFont::Normal, glyph(row.symbol, "circle", nullptr), trailing);
            FirstRunUi::identify(widget, QStringLiteral("firstrun.found.") + row.key,
                                 row.detail ? row.title + QStringLiteral(", ") + *row.detail : row.title);
            widget->setFocusPolicy(Qt::TabFocus);
            arriving(widget, QStringLiteral("found.") + row.key);
            rows.append(widget);
        }
        section(QStringLiteral("What I found"), rows, true);
    }
    const QList<FirstRunRow::Did> did = store.didRows();
    if (!did.isEmpty()) {
        QList<QWidget*> rows;
        for (const FirstRunRow::Did& row : did) {
            QWidget* mark;
            if (store.previewOnly()) {
                mark = glyph(QStringLiteral("circle"), "circle", nullptr, QLText::Tone::tertiary);
            } else if (!row.done) {
                mark = new QLSpinner(nullptr);
            } else {
                auto* check = new QLGlyph("checkmark", 17, false, nullptr);
                check->setColor(Color::ink());
                mark = check;
                // The check comes in growing from nothing, once.
                if (!checked_.contains(row.id) && isVisible()) FirstRunUi::arrive(check, rowArrival(), 0, 0.00001);
                checked_.insert(row.id);
            }
            mark->setAccessibleName(row.done ? QStringLiteral("Done") : QStringLiteral("Working"));
            mark->setObjectName(store.previewOnly() ? QStringLiteral("firstrun.mark.hollow") : row.done ? QStringLiteral("firstrun.mark.done")
                                                                                                         : QStringLiteral("firstrun.mark.working"));
            auto* widget = new QLRow(row.title, std::nullopt, 2, QFont::Normal,
                                     glyph(row.pageID ? QStringLiteral("doc.richtext") : QStringLiteral("doc.text"), "doc", nullptr), mark);
            FirstRunUi::identify(widget, QStringLiteral("firstrun.did.") + row.id, row.title);
            widget->setFocusPolicy(Qt::TabFocus);
            arriving(widget, QStringLiteral("did.") + row.id);
            rows.append(widget);
        }
        section(store.previewOnly() ? QStringLiteral("What I will do the moment you are in") : QStringLiteral("What I did"), rows, true);
    }
    if (const std::optional<FirstRunRow::Needs> needs = store.needsRow()) {
        auto* widget = new QLRow(needs->title, needs->detail.isEmpty() ? std::nullopt : std::optional<QString>(needs->detail), 2,
                                 QFont::Normal, glyph(QStringLiteral("hand.tap"), "circle", nullptr), nullptr);
        FirstRunUi::identify(widget, QStringLiteral("firstrun.needs"), needs->title);
        arriving(widget, QStringLiteral("needs"));
        section(QStringLiteral("Needs you"), {widget}, false);
    }
    if (store.slow() && reading) {
        auto* slow = new QLText(FirstRunStore::slowLine, QLFont::subheadline(), QLText::Tone::secondary, 0, holder);
        FirstRunUi::identify(slow, QStringLiteral("firstrun.slow"), FirstRunStore::slowLine);
        column->addWidget(slow);
    }
    return holder;
}

void WorkScreen::arriving(QWidget* row, const QString& id) {
    // A row new to the screen comes in fading while it rises from below; rows already there stay.
    const bool fresh = !arrived_.contains(id);
    arrived_.insert(id);
    if (fresh && isVisible()) FirstRunUi::arrive(row, rowArrival(), 16);
}

void WorkScreen::editName() {
    editing_ = true;
    sync();
}

void WorkScreen::commitName() {
    editing_ = false;
    const QString name = needs_.store.businessName().trimmed();
    const bool send = !name.isEmpty() && needs_.store.mode() == FirstRunStore::Mode::signedIn && !needs_.store.previewOnly() && needs_.business;
    sync();
    if (!send) return;
    [](QPointer<WorkScreen> self, QPointer<BusinessStore> business, QString name) -> QCoro::Task<> {
        if (!business) co_return;
        const std::optional<QString> failed = co_await business->save(QStringLiteral("name"), QJsonValue(name));
        if (!self) co_return;
        if (!failed) self->nameProblem_.reset();
        else self->nameProblem_ = failed->isEmpty() ? nameFallback : *failed;
        self->sync();
    }(this, needs_.business, name);
}

void WorkScreen::backToShow(bool sentence) {
    FirstRunStore& store = needs_.store;
    if (sentence) store.setUseSentence(true);
    store.saveDraft();
    // Back from a failed read: the read resets to idle and the show screen comes.
    store.back();
}

void WorkScreen::breathe(bool on) {
    if (on && !QLMotion::reduceMotion()) {
        if (breathing()) return;
        auto* animation = new QVariantAnimation(this);
        animation->setStartValue(0.97);
        animation->setEndValue(1.05);
        animation->setDuration(1300);
        animation->setEasingCurve(QEasingCurve::InOutSine);
        animation->setLoopCount(-1);
        connect(animation, &QVariantAnimation::currentLoopChanged, animation, [animation](int loop) {
            animation->setDirection(loop % 2 ? QAbstractAnimation::Backward : QAbstractAnimation::Forward);
        });
        connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { needs_.face.setDisplayScale(value.toDouble()); });
        breath_ = animation;
        animation->start(QAbstractAnimation::DeleteWhenStopped);
        return;
    }
    if (breath_) breath_->stop();
    const double from = needs_.face.displayScale();
    if (QLMotion::reduceMotion() || qFuzzyCompare(from, 0.97)) {
        needs_.face.setDisplayScale(0.97);
        return;
    }
    QLMotion::run(this, from, 0.97, QLMotion::spring(0.24, 0.82),
                  [face = &needs_.face](const QVariant& value) { face->setDisplayScale(value.toDouble()); });
}

void WorkScreen::hideEvent(QHideEvent* event) {
    FirstRunScreen::hideEvent(event);
    if (breath_) breath_->stop();
}

void WorkScreen::showEvent(QShowEvent* event) {
    FirstRunScreen::showEvent(event);
    breathe(needs_.store.work().state == FirstRunStore::Work::State::reading);
}

#include "moc_WorkScreen.cpp"
