/*
 * Shows a note through four stacked pages, one for each state. present() picks the page from the
 * words and the failure flag, fills it where its content varies, and remembers the words so that
 * the next call can tell a new text from a repeated one. Size questions from the parent layout are
 * answered by the page on show, so the widget's height changes with the state. The buttons call
 * whatever setActions() last stored, and the constructor starts on the loading page with both
 * buttons hidden.
 */
#include "Quorlith/Notes/NoteBody.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/Notes/NoteText.h"
#include "Quorlith/Views/MarkdownView.h"

#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// Six lines of placeholder shapes in body size, 8 apart: five of 48 "x" and one of 24.
class LoadingLines final : public QWidget {
public:
    explicit LoadingLines(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("note.body.loading"));
        setAccessibleName(QStringLiteral("Loading"));
        const QFontMetricsF metrics(QLFont::body());
        full_ = metrics.horizontalAdvance(QString(48, QLatin1Char('x')));
        lineHeight_ = metrics.height();
    }
    // Its height as a hint, not a minimum: the body is as tall as the state it shows.
    [[nodiscard]] QSize sizeHint() const override { return {int(full_), int(6 * lineHeight_ + 5 * 8)}; }
    // The width may shrink to nothing, since painting clips the bars to the widget; the height
    // stays at six lines and five gaps, so 20 high lines need 6 * 20 + 5 * 8 = 160.
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, int(6 * lineHeight_ + 5 * 8)}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Color::withOpacity(Color::ink(), 0.1));
        for (int i = 0; i < 6; ++i) {
            const qreal w = std::min<qreal>(width(), i == 5 ? full_ / 2 : full_);
            // Each bar sits 2 inside its line at top and bottom. With 20 high lines, row 1 starts
            // at 28 and its bar covers 30 to 46.
            painter.drawRoundedRect(QRectF(0, i * (lineHeight_ + 8) + 2, w, lineHeight_ - 4), 4, 4);
        }
    }

private:
    // Measured once in the constructor and used by both the hints and the painting, so the bars
    // fit the height asked for.
    qreal full_ = 0;
    qreal lineHeight_ = 0;
};

// Hands the new page back as the result and its layout through `layout`, so the caller can go on
// adding rows to it.
QWidget* column(QWidget* parent, QVBoxLayout*& layout) {
    auto* page = new QWidget(parent);
    layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    return page;
}

const QLTextButtonStyle actionStyle() { return {false, QLFont::subheadline(QFont::DemiBold)}; }

}  // namespace

NoteBody::NoteBody(MarkdownMemo& memo, QWidget* parent) : QWidget(parent) {
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);

    loading_ = new LoadingLines(this);
    stack_->addWidget(loading_);

    QVBoxLayout* failed = nullptr;
    failedPage_ = column(this, failed);
    fallback_ = new QLText(QString(), QLFont::body(), QLText::Tone::primary, 0, failedPage_);
    fallback_->setObjectName(QStringLiteral("note.body.fallback"));
    failed->addWidget(fallback_);
    auto* failedWords = new QLText(QStringLiteral("I could not open this note."), QLFont::subheadline(), QLText::Tone::secondary, 0, failedPage_);
    failed->addWidget(failedWords);
    retryButton_ = new QLTextButton(QStringLiteral("Try again"), actionStyle(), failedPage_);
    retryButton_->setObjectName(QStringLiteral("note.body.retry"));
    failed->addWidget(retryButton_, 0, Qt::AlignLeft);
    stack_->addWidget(failedPage_);

    QVBoxLayout* empty = nullptr;
    emptyPage_ = column(this, empty);
    empty->addWidget(new QLText(QStringLiteral("This note is empty."), QLFont::subheadline(), QLText::Tone::secondary, 0, emptyPage_));
    writeButton_ = new QLTextButton(QStringLiteral("Write it"), actionStyle(), emptyPage_);
    writeButton_->setObjectName(QStringLiteral("note.body.write"));
    empty->addWidget(writeButton_, 0, Qt::AlignLeft);
    stack_->addWidget(emptyPage_);

    markdown_ = new MarkdownView(memo, this);
    markdown_->setObjectName(QStringLiteral("note.body"));
    stack_->addWidget(markdown_);

    // Connected once; the handler is looked up at the click, so setActions() can replace it
    // without connecting again.
    connect(retryButton_, &QAbstractButton::clicked, this, [this] {
        if (retry_) retry_();
    });
    connect(writeButton_, &QAbstractButton::clicked, this, [this] {
        if (write_) write_();
    });
    setActions({}, {});
    stack_->setCurrentWidget(loading_);
}

// Replaces both handlers together, so an empty one withdraws an action offered before. The buttons
// are hidden explicitly and stay so when their page comes up.
void NoteBody::setActions(std::function<void()> write, std::function<void()> retry) {
    write_ = std::move(write);
    retry_ = std::move(retry);
    writeButton_->setVisible(bool(write_));
    retryButton_->setVisible(bool(retry_));
}

// Words win over the failure flag: a note whose text is known is shown even if a later read
// failed. Words that are there but have nothing readable count as empty, not as loading.
NoteBody::State NoteBody::stateOf(const std::optional<QString>& words, bool failed) {
    if (words) return NoteText::noteReadableText(*words).isEmpty() ? State::empty : State::text;
    return failed ? State::failed : State::loading;
}

QSize NoteBody::sizeHint() const {
    const QWidget* shown = stack_->currentWidget();
    return shown ? shown->sizeHint() : QWidget::sizeHint();
}

bool NoteBody::hasHeightForWidth() const {
    const QWidget* shown = stack_->currentWidget();
    return shown && shown->hasHeightForWidth();
}

// A page without height-for-width, such as the loading lines, gives its hinted height, where
// QWidget's own answer for it would be -1.
int NoteBody::heightForWidth(int width) const {
    const QWidget* shown = stack_->currentWidget();
    if (!shown) return QWidget::heightForWidth(width);
    return shown->hasHeightForWidth() ? shown->heightForWidth(width) : shown->sizeHint().height();
}

QLMotion::Animation NoteBody::wordsAnimation() { return QLMotion::spring(0.2, 1.0); }

void NoteBody::present(std::optional<QString> words, bool failed, std::optional<QString> fallback) {
    const auto show = [&] {
        state_ = stateOf(words, failed);
        switch (state_) {
        case State::loading:
            stack_->setCurrentWidget(loading_);
            break;
        case State::failed:
            fallback_->setText(fallback.value_or(QString()));
            // A missing and an empty fallback are treated alike: the line is hidden and takes no
            // space above the fixed words.
            fallback_->setVisible(fallback && !fallback->isEmpty());
            stack_->setCurrentWidget(failedPage_);
            break;
        case State::empty:
            stack_->setCurrentWidget(emptyPage_);
            break;
        case State::text:
            markdown_->setText(NoteText::noteReadableText(*words));
            stack_->setCurrentWidget(markdown_);
            break;
        }
        // Only the state shown takes room: a short text does not stand over the loading lines' height.
        for (int i = 0; i < stack_->count(); ++i) {
            QWidget* page = stack_->widget(i);
            // Stored only the first time a page is met. On later calls a page may already carry
            // the Ignored policy, and storing that would lose its own for good.
            if (!policies_.contains(page)) policies_.insert(page, page->sizePolicy());
            // QStackedLayout sizes itself for the largest of its pages, hidden ones included; an
            // Ignored policy makes a page count as zero there.
            page->setSizePolicy(page == stack_->currentWidget() ? policies_.value(page) : QSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored));
        }
        // The hints now come from another page or another text, so the parent layout has to ask
        // again.
        updateGeometry();
    };
    // A change of the words (the loading lines giving way to the text, a new text after an edit)
    // cross-fades on the words' spring; the same words drawn again change nothing that moves.
    const bool changed = words != words_;
    // Copied rather than moved, because `show` still reads `words` after this.
    words_ = words;
    // Only the words decide on the fade. Going from loading to failed leaves them absent on both
    // sides, so that page switches at once.
    if (changed) QLTransition::swap(this, show, wordsAnimation(), nullptr);
    else show();
}

#include "moc_NoteBody.cpp"
