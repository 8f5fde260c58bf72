/*
 * Builds the screen that takes a link, a sentence, photos or files, and keeps what it takes in the
 * shared store rather than in the widgets. Fields, buttons, drops and pickers write to the store;
 * when the store signals a change, sync copies its state back into the widgets, and equality
 * checks on both sides stop the two from calling each other in a loop. Files from drops and
 * pickers all pass through the coroutine addPaths, which judges each one against those already
 * held before reading it. The bot face belongs to the root, so the screen only reads, alters and
 * writes back its input.
 */
#include "Quorlith/FirstRun/ShowScreen.h"

#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/QLUnderlinedField.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Platform/FileRead.h"
#include "Quorlith/Stores/FirstRun/FirstRunStore.h"
#include "Quorlith/Wire/LinkText.h"
#include "Quorlith/Wire/ServerText.h"

#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFuture>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QVariant>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QPromise>
#include <QKeyEvent>
#include <QStandardPaths>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <qcoro/qcorofuture.h>

#include <memory>

namespace {

QWidget* glyph(SymbolName name, QWidget* parent) {
    auto* icon = new QLGlyph(name, 17, false, parent);
    icon->setColor(QLText::toneColor(QLText::Tone::secondary));
    return icon;
}

// The text a clipboard offers: its first URL, else its text.
std::optional<QString> clipboardText() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data) return std::nullopt;
    // Only the first of several URLs is offered. URLs are looked at before text because a copied
    // link often arrives in both forms.
    if (data->hasUrls() && !data->urls().isEmpty()) return data->urls().first().toString();
    if (data->hasText()) return data->text();
    return std::nullopt;
}

}

// Order matters here: sync touches nearly every widget, so all of them are built before the
// store's signal is connected and sync runs for the first time. Each field is likewise filled
// before its own change signal is connected.
ShowScreen::ShowScreen(FirstRunScreenNeeds needs, QWidget* parent) : FirstRunScreen(parent), needs_(std::move(needs)) {
    setAcceptDrops(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    page_ = new FirstRunPage(96, 56, this);
    outer->addWidget(page_);
    QVBoxLayout* content = page_->content();

    auto* title = new QLText(QStringLiteral("Show me your business."), FirstRunUi::largeTitle(), QLText::Tone::primary, 0, this);
    title->setAccessibleName(title->text());
    content->addWidget(title);
    content->addWidget(new QLText(QStringLiteral("A link, a photo or a file. One is enough."), FirstRunUi::title3(), QLText::Tone::secondary, 0, this));

    // The link row and the sentence field take turns in one place; a change of mode cross-fades them.
    modeArea_ = new QWidget(this);
    modeArea_->setObjectName(QStringLiteral("firstrun.mode"));
    auto* modeLayout = new QVBoxLayout(modeArea_);
    modeLayout->setContentsMargins(0, 0, 0, 0);
    modeLayout->setSpacing(0);
    content->addWidget(modeArea_);
    linkRow_ = new QWidget(this);
    auto* linkLayout = new QHBoxLayout(linkRow_);
    linkLayout->setContentsMargins(0, 0, 0, 0);
    linkLayout->setSpacing(8);
    auto* field = new QLUnderlinedField(QLUnderlinedField::Line::hairline, linkRow_);
    field->setPlaceholderText(QStringLiteral("Website, Instagram or any link"));
    field->setFont(FirstRunUi::title3());
    // A plain field on the page with the hairline under it, no box of its own.
    field->setFrame(false);
    field->setTextMargins(0, 10, 0, 10);
    FirstRunUi::identify(field, QStringLiteral("firstrun.link"), QStringLiteral("Website, Instagram or any link"));
    link_ = field;
    // Restoring the stored link before textChanged is connected keeps it from counting as an edit,
    // so no draft is saved for it. The homepage prefetch that an edit would start is called
    // explicitly at the end of the constructor.
    link_->setText(needs_.store.link());
    linkLayout->addWidget(field, 1);
    paste_ = new QLTextButton(QStringLiteral("Paste"), QLTextButtonStyle{false, QLFont::subheadline(QFont::DemiBold)}, linkRow_);
    FirstRunUi::identify(paste_, QStringLiteral("firstrun.paste"), QStringLiteral("Paste"));
    paste_->setFixedSize(64, 36);
    linkLayout->addWidget(paste_);
    modeLayout->addWidget(linkRow_);
    connect(paste_, &QAbstractButton::clicked, this, &ShowScreen::pasteButtonPressed);
    connect(link_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // When sync writes the store's link into the field, this signal fires with text the store
        // already holds. Returning here ends that round trip; past this point the text is a real
        // edit.
        if (text == needs_.store.link()) return;
        needs_.store.setLink(text);
        needs_.store.saveDraft();
        needs_.store.prefetchHomepage();
    });
    connect(link_, &QLineEdit::returnPressed, this, [this] {
        // Return in the field does not go through the Go button, so its disabled state gives no
        // protection here and canRead is asked directly.
        if (needs_.store.canRead()) needs_.go();
    });

    sentence_ = FirstRunUi::sentenceField(this);
    sentence_->setPlainText(needs_.store.about());
    modeLayout->addWidget(sentence_);
    connect(sentence_, &QPlainTextEdit::textChanged, this, [this] {
        QString text = sentence_->toPlainText();
        // The limit counts graphemes, so an emoji built from several code points counts as one
        // character and is never cut in half. The cut is made at the end of the text, even when
        // the new characters were typed or pasted in the middle.
        if (graphemeCount(text) > sentenceLimit) {
            text = graphemePrefix(text, sentenceLimit);
            // Without the blocker, setPlainText would emit textChanged and enter this handler
            // again from inside itself. The store is still updated, because the code below runs
            // with the shortened text.
            const QSignalBlocker block(sentence_);
            sentence_->setPlainText(text);
            // setPlainText puts the cursor at the start, so without this the next typed character
            // would land in front of the sentence.
            sentence_->moveCursor(QTextCursor::End);
        }
        // This also covers typing past the limit: with a full field, one more character at the end
        // is cut off again, the text equals what the store holds, and no draft is saved.
        if (text == needs_.store.about()) return;
        needs_.store.setAbout(text);
        needs_.store.saveDraft();
    });

    hint_ = new QLText(hintText, QLFont::footnote(), QLText::Tone::secondary, 0, this);
    FirstRunUi::identify(hint_, QStringLiteral("firstrun.hint"), hintText);
    content->addWidget(hint_);

    auto* choices = new QLRowGroup(36, this);
    auto makeChoice = [this](const QString& id, const QString& title, std::optional<QString> meta, SymbolName symbol) {
        auto* row = new QLRow(title, meta, 2, QFont::Normal, glyph(symbol, this), nullptr);
        auto* button = new QLRowButton(row, this);
        FirstRunUi::identify(button, id, title);
        return button;
    };
    QLRowButton* photo = makeChoice(QStringLiteral("firstrun.photo"), QStringLiteral("Add a photo"),
                                    QStringLiteral("A storefront, a menu, a flyer, a card."), "camera");
    QLRowButton* file = makeChoice(QStringLiteral("firstrun.file"), QStringLiteral("Add a file"), std::nullopt, "doc");
    choices->setRows({photo, file});
    photoRow_ = photo;
    connect(photo, &QAbstractButton::clicked, this, &ShowScreen::choosePhoto);
    connect(file, &QAbstractButton::clicked, this, &ShowScreen::chooseFile);
    content->addWidget(choices);

    added_ = new QWidget(this);
    added_->setObjectName(QStringLiteral("firstrun.added"));
    auto* addedColumn = new QVBoxLayout(added_);
    addedColumn->setContentsMargins(0, 0, 0, 0);
    addedColumn->setSpacing(0);
    addedRows_ = new KeyedRows(added_);
    addedRows_->setObjectName(QStringLiteral("firstrun.added.rows"));
    // A removed file goes out towards the top with a fade, a link with a fade, on the list's spring.
    addedRows_->setLeave([this](QWidget* row, std::function<void()> done) {
        QLTransition::Far to;
        // The leave callback is given only the widget, so the row's kind is read from the key that
        // renderAdded stored on it as a property. The "file." prefix here must match the one used
        // there.
        if (row->property("addedKey").toString().startsWith(QLatin1String("file."))) to.edge = Qt::TopEdge;
        QLTransition::leave(row, to, listMotion(), &needs_.kit.lowPower(), std::move(done));
    });
    addedColumn->addWidget(addedRows_);
    content->addWidget(added_);

    note_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0, this);
    note_->setObjectName(QStringLiteral("firstrun.note"));
    content->addWidget(note_);

    tell_ = new QLButton(QStringLiteral("Tell me instead"), QLButtonStyle{QLButtonKind::tertiary, QLButtonSize::regular, false}, this);
    tell_->setObjectName(QStringLiteral("firstrun.tell"));
    content->addWidget(tell_, 0, Qt::AlignHCenter);
    connect(tell_, &QAbstractButton::clicked, this, [this] {
        QLTransition::swap(modeArea_, [this] {
            // The new mode is the opposite of what the store holds, so the button keeps no state
            // of its own; sync gives it the matching wording.
            needs_.store.setUseSentence(!needs_.store.useSentence());
            needs_.store.saveDraft();
        }, modeMotion(), &needs_.kit.lowPower());
        // Focus is set from the event loop, once this click has been handled. The mode is read
        // again at that point, so the keyboard goes to the field the store names then.
        QTimer::singleShot(0, this, [this] {
            if (needs_.store.useSentence()) sentence_->setFocus(Qt::OtherFocusReason);
            else link_->setFocus(Qt::OtherFocusReason);
        });
    });

    go_ = FirstRunUi::primary(QStringLiteral("Go"), QStringLiteral("firstrun.go"), this);
    connect(go_, &QAbstractButton::clicked, this, [this] {
        if (needs_.store.canRead()) needs_.go();
    });
    page_->setPrimary(go_);

    // The current input is taken as the base so that settings not named here survive. Busy, event
    // and follow are reset because the face is shared between screens and may still carry them
    // from an earlier one.
    BotViewInput input = needs_.face.input();
    input.look = needs_.store.botLook();
    input.playful = false;
    input.busy = false;
    input.event.reset();
    input.follow.reset();
    needs_.face.setInput(input);
    link_->installEventFilter(this);
    sentence_->installEventFilter(this);
    needs_.face.setDisplayScale(1.0);

    // The clipboard is looked at once, as the screen shows.
    if (const std::optional<QString> text = clipboardText()) {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        // A URL on the clipboard counts as it is, while plain text must look like a web address.
        // The result only decides whether Paste is shown; pressing the button reads the clipboard
        // again, so it may paste something newer.
        clipHasLink_ = (data && data->hasUrls() && !data->urls().isEmpty()) || looksLikeWebAddress(*text);
    }

    connect(&needs_.store, &FirstRunStore::changed, this, &ShowScreen::sync);
    sync();
    needs_.store.prefetchHomepage();
    // The widget is not yet visible while it is being constructed, so focus waits for the event
    // loop. Passing this as context drops the call if the screen is destroyed first.
    QTimer::singleShot(0, this, [this] {
        if (!needs_.store.useSentence()) link_->setFocus(Qt::OtherFocusReason);
    });
}

// The face outlives the screen: the root stops its following when the next screen comes.
ShowScreen::~ShowScreen() = default;

QAbstractButton* ShowScreen::primaryButton() const { return go_; }

// Moving from one field to the other sends a FocusOut and a FocusIn, and each queues a call. Both
// run after the move is complete and find a field focused, so follow is unchanged and the face's
// input is not set again.
void ShowScreen::followTyping(bool typing) {
    BotViewInput input = needs_.face.input();
    const std::optional<QPointF> follow = typing ? std::optional<QPointF>(typingGaze) : std::nullopt;
    if (input.follow == follow) return;
    input.follow = follow;
    needs_.face.setInput(input);
}

bool ShowScreen::eventFilter(QObject* watched, QEvent* event) {
    // Either field (only one is on screen) holding the keyboard makes the face look towards it.
    // Taken up on the next turn of the loop: focus also moves while the window closes or the screen
    // goes, when the face must not change its drawing.
    if ((watched == link_ || watched == sentence_) && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        QTimer::singleShot(0, this, [this] { followTyping(link_->hasFocus() || sentence_->hasFocus()); });
    // Focus events are only observed; they go on to the base class like any other event, so the
    // fields still handle them.
    return FirstRunScreen::eventFilter(watched, event);
}

// Redraws the whole screen from the store and keeps nothing of its own, so it can run after any
// change and any number of times. A new piece of store state that is visible on the screen needs
// its line here.
void ShowScreen::sync() {
    const FirstRunStore& store = needs_.store;
    const bool sentence = store.useSentence();
    linkRow_->setVisible(!sentence);
    sentence_->setVisible(sentence);
    // Equal text is left alone because setText moves the cursor to the end, and the sentence
    // field's setPlainText also clears its undo history. Without the checks, an edit in the middle
    // of a field could lose its place whenever the store reports a change.
    if (link_->text() != store.link()) link_->setText(store.link());
    if (sentence_->toPlainText() != store.about()) sentence_->setPlainText(store.about());
    // Needs both a link on the clipboard when the screen was built and an empty link in the store,
    // so clearing the field brings the button back.
    paste_->setVisible(clipHasLink_ && store.link().isEmpty());
    hint_->setVisible(store.linkNeedsFix());
    note_->setVisible(store.note().has_value());
    // The text is emptied along with hiding the label, so an old note does not linger in the
    // accessible name set from it.
    note_->setText(store.note().value_or(QString()));
    note_->setAccessibleName(note_->text());
    const QString tellText = sentence ? QStringLiteral("Use a link instead") : QStringLiteral("Tell me instead");
    tell_->setText(tellText);
    tell_->setAccessibleName(tellText);
    go_->setEnabled(store.canRead());
    renderAdded();
}

void ShowScreen::renderAdded() {
    const FirstRunStore& store = needs_.store;
    // The files and links added, each row kept while its file or link stays: removing one hands the
    // keyboard to its neighbour.
    struct Added {
        QString key;
        SymbolName symbol;
        QString text;
        std::function<void()> remove;
    };
    QList<Added> added;
    for (const BusinessSources::File& file : store.files()) {
        // The id is copied because the remove closure runs long after this loop, when the file
        // list may have changed. Using it in the key also keeps two files of the same name as
        // separate rows.
        const QUuid id = file.id;
        added.append({QStringLiteral("file.") + id.toString(), file.isPhoto ? SymbolName("photo") : SymbolName("doc"), file.name,
                      [store = &needs_.store, id] { store->removeFile(id); }});
    }
    for (const QString& link : store.extraLinks())
        added.append({QStringLiteral("link.") + link, SymbolName("link"), link, [store = &needs_.store, link] { store->removeLink(link); }});
    added_->setVisible(!added.isEmpty());
    addedRows_->setItems(added, [](const Added& item) { return item.key; }, [this](const Added& item) -> QWidget* {
        auto* row = new QWidget;
        row->setProperty("addedKey", item.key);
        row->setMinimumHeight(44);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(12);
        auto* icon = glyph(item.symbol, row);
        icon->setFixedWidth(24);
        line->addWidget(icon);
        auto* label = new QLText(item.text, QLFont::body(), QLText::Tone::primary, 0, row);
        line->addWidget(label, 1);
        line->addSpacing(8);
        auto* button = new QLTextButton(QStringLiteral("Remove"), QLTextButtonStyle{true, QLFont::footnote()}, row);
        button->setAccessibleName(QStringLiteral("Remove ") + item.text);
        // Removal waits for the next turn of the loop, since it can lead to this row being taken
        // away while its button is still delivering the click. The timer has no context object, so
        // it fires even if the screen is gone by then; the closure therefore depends on the store,
        // not the screen, being alive.
        connect(button, &QAbstractButton::clicked, this, [remove = item.remove] { QTimer::singleShot(0, remove); });
        line->addWidget(button);
        return row;
    });
    // A file that was just added comes in from above with a fade, a link with a fade, on the list's
    // spring; the rows of the first showing simply stand.
    const QStringList keys = addedRows_->keys();
    // The constructor's sync makes the first pass, so files and links restored with the store
    // stand still, and whatever is added later animates, even the very first file. If A and B were
    // shown and the keys are now A, B and C, only C arrives.
    if (addedShown_) {
        for (const QString& key : keys) {
            if (shownKeys_.contains(key)) continue;
            QLTransition::Far from;
            if (key.startsWith(QLatin1String("file."))) from.edge = Qt::TopEdge;
            QLTransition::arrive(addedRows_->row(key), from, listMotion(), &needs_.kit.lowPower());
        }
    }
    // The set is replaced rather than added to, so a link that is removed and later added again
    // counts as new and animates once more.
    shownKeys_ = QSet<QString>(keys.cbegin(), keys.cend());
    addedShown_ = true;
}

QLMotion::Animation ShowScreen::listMotion() {
    return QLMotion::spring(QLMotion::response(QLMotion::Kind::listInsert), QLMotion::dampingFraction(QLMotion::Kind::listInsert));
}

// A damping fraction of 1.0 brings the swap to rest without overshooting.
QLMotion::Animation ShowScreen::modeMotion() { return QLMotion::spring(0.25, 1.0); }

// The keyboard's paste. Unlike the Paste button, it ignores text that does not look like a web
// address, and through useDroppedLink it can switch the screen from the sentence back to the link.
void ShowScreen::pasteLink() {
    const std::optional<QString> text = clipboardText();
    if (!text) return;
    const QString trimmed = text->trimmed();
    if (!looksLikeWebAddress(trimmed)) return;
    useDroppedLink(trimmed);
}

// Takes whatever text the clipboard holds, trimmed but not checked, as typing it would. The mode
// needs no change because the button sits in the link row and is only visible in link mode.
void ShowScreen::pasteButtonPressed() {
    const std::optional<QString> text = clipboardText();
    if (!text) return;
    needs_.store.setLink(text->trimmed());
    needs_.store.saveDraft();
    needs_.store.prefetchHomepage();
}

void ShowScreen::useDroppedLink(const QString& link) {
    // The link row is hidden in sentence mode, so the mode is switched first; otherwise the link
    // would be stored without being seen.
    if (needs_.store.useSentence()) {
        needs_.store.setUseSentence(false);
        needs_.store.saveDraft();
    }
    needs_.store.setLink(link);
    needs_.store.saveDraft();
    needs_.store.prefetchHomepage();
}

QString ShowScreen::typeOf(const QString& path) {
    // Matching by extension never opens the file. The price is that the name decides everything:
    // "menu.pdf" is a PDF, while a photo named "menu" with no extension becomes
    // application/octet-stream and is turned down by refusal.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault()) return QStringLiteral("application/octet-stream");
    return type.name();
}

// Returns the sentence to show, or nothing when the file may be added. The checks run in the order
// kind, count, size, so a file that fails several is told only the first reason.
std::optional<QString> ShowScreen::refusal(const QString& type, qint64 size, const QList<BusinessSources::File>& held) {
    const QString lower = type.toLower();
    if (!(lower == QLatin1String("application/pdf") || lower.startsWith(QLatin1String("text/")) || lower.startsWith(QLatin1String("image/"))))
        return QStringLiteral("I can read PDFs, text and photos.");
    // held does not yet include the new file, so reaching the maximum is already enough to refuse
    // it.
    if (held.size() >= FirstRunStore::maxFiles) return QStringLiteral("Up to ") + QString::number(FirstRunStore::maxFiles) + QStringLiteral(" files at a time.");
    // The limit covers all files together: the sum starts with the new file and adds the held
    // ones. A total of exactly maxBytes still passes. A small file can therefore be refused
    // because of what was added before it.
    qint64 total = size;
    for (const BusinessSources::File& file : held) total += file.data.size();
    if (total > FirstRunStore::maxBytes) return QStringLiteral("That file is too large. Try a photo of it.");
    return std::nullopt;
}

// The paths are taken by value because the coroutine goes on after its caller has returned and the
// caller's list is gone. Files are handled one after another, so each is judged against a store
// that already holds those before it. A file that fails sets a note and the loop moves on to the
// next.
QCoro::Task<> ShowScreen::addPaths(QStringList paths) {
    // The screen can be destroyed while a read is pending. The weak pointer must be checked after
    // each co_await, before anything else is touched.
    QPointer<ShowScreen> self(this);
    FirstRunStore* store = &needs_.store;
    for (const QString& path : paths) {
        if (!self) co_return;
        const QFileInfo info(path);
        const QString name = info.fileName();
        const QString type = typeOf(path);
        // isFile is false for a folder and for a path that no longer exists, so a dropped folder
        // ends here with a note.
        if (!info.isFile() || !info.isReadable()) {
            store->setNote(QStringLiteral("I could not open ") + name + QLatin1Char('.'));
            continue;
        }
        // Judged on the name and the size the file system gives: a refused file is never read.
        if (const std::optional<QString> refused = refusal(type, info.size(), store->files())) {
            store->setNote(refused);
            continue;
        }
        const std::optional<QByteArray> data = co_await readFileOffThread(path);
        if (!self) co_return;
        // Being readable a moment ago does not guarantee the read, so a failure here gets the same
        // note as a file that could not be opened.
        if (!data) {
            store->setNote(QStringLiteral("I could not open ") + name + QLatin1Char('.'));
            continue;
        }
        BusinessSources::File file;
        file.name = name;
        file.type = type;
        file.data = *data;
        // The type decides this, not the button used: an image chosen through "Add a file" is a
        // photo too.
        file.isPhoto = type.startsWith(QLatin1String("image/"));
        store->addFile(file);
    }
}

// Returns whether the drop held at least one valid URL, not whether its files were added. Files
// are judged later in addPaths, so a drop can be accepted and still end in a refusal note.
bool ShowScreen::acceptDrop(const QMimeData& data) {
    QStringList paths;
    bool taken = false;
    QList<QUrl> urls = data.urls();
    // Text is only a fallback for drops without URLs. It becomes a URL and then takes the same
    // path as a dropped link.
    if (urls.isEmpty() && data.hasText()) {
        const QString text = data.text().trimmed();
        if (looksLikeWebAddress(text) || text.startsWith(QLatin1String("http"))) urls.append(QUrl(text));
    }
    for (const QUrl& url : urls) {
        if (!url.isValid()) continue;
        taken = true;
        // Local paths are collected and handed over in one call. Starting addPaths once per file
        // would run the reads side by side, and each file would be judged before the others had
        // been added, letting a drop slip past the count and size limits.
        if (url.isLocalFile()) paths.append(url.toLocalFile());
        else useDroppedLink(url.toString(QUrl::FullyEncoded));
    }
    // The returned task is dropped on purpose of not waiting: a QCoro task starts at once and runs
    // on without its handle.
    if (!paths.isEmpty()) addPaths(paths);
    return taken;
}

void ShowScreen::keyPressEvent(QKeyEvent* event) {
    // Ctrl+V reaches the screen only from outside a text field: a field keeps its own paste.
    if (event->matches(QKeySequence::Paste)) {
        pasteLink();
        // Accepted even when the clipboard held no link, so the key does not travel on to the
        // parent.
        event->accept();
        return;
    }
    FirstRunScreen::keyPressEvent(event);
}

void ShowScreen::dragEnterEvent(QDragEnterEvent* event) {
    // Only the presence of URLs or text is checked while dragging; whether they are usable is
    // decided at the drop.
    if (event->mimeData()->hasUrls() || event->mimeData()->hasText()) event->acceptProposedAction();
}

void ShowScreen::dropEvent(QDropEvent* event) {
    if (acceptDrop(*event->mimeData())) event->acceptProposedAction();
    else event->ignore();
}

void ShowScreen::choosePhoto() {
    // "Add a photo" offers its choice in a small menu under the row: "Choose a photo" or "Cancel".
    // Opened from the keyboard, the first choice is active, so Return takes it and Escape leaves.
    delete photoMenu_.data();
    // The previous menu is deleted just before, so at most one exists. This one deletes itself
    // when it closes, which sets photoMenu_ back to null.
    auto* menu = new QMenu(QStringLiteral("Add a photo"), this);
    menu->setObjectName(QStringLiteral("firstrun.photo.menu"));
    menu->setAccessibleName(QStringLiteral("Add a photo"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* choose = menu->addAction(QStringLiteral("Choose a photo"));
    choose->setObjectName(QStringLiteral("firstrun.photo.choose"));
    menu->addSeparator();
    QAction* cancel = menu->addAction(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("firstrun.photo.cancel"));
    // Queued, so the picker opens after the menu has finished handling the choice. Cancel has no
    // handler because triggering any action closes the menu.
    connect(choose, &QAction::triggered, this, &ShowScreen::openPhotoPicker, Qt::QueuedConnection);
    photoMenu_ = menu;
    // popup returns at once, unlike exec, which is what lets the next line mark the first choice
    // while the menu is open.
    menu->popup(photoRow_->mapToGlobal(QPoint(36, photoRow_->height())));
    menu->setActiveAction(choose);
}

QMenu* ShowScreen::photoMenu() const { return photoMenu_; }

QFileDialog* ShowScreen::photoPicker() const { return photoPicker_; }

void ShowScreen::openPhotoPicker() {
    // No photo library on this computer: the Pictures folder, images only. Picked images keep their
    // names and types and count as photos.
    delete photoPicker_.data();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    auto* dialog = new QFileDialog(this, QStringLiteral("Choose a photo"), folder,
                                   QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.webp *.heic *.bmp)"));
    dialog->setObjectName(QStringLiteral("firstrun.photo.picker"));
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::filesSelected, this, [this](const QStringList& paths) {
        // Anything picked beyond maxFiles is left out here without a note. Files already held
        // still count in refusal, so with two held and maxFiles picked, the last two are refused
        // with a note.
        if (!paths.isEmpty()) addPaths(paths.mid(0, FirstRunStore::maxFiles));
    });
    photoPicker_ = dialog;
    // open returns immediately and leaves the event loop running; the answer arrives through
    // filesSelected, and cancelling sends none.
    dialog->open();
}

void ShowScreen::chooseFile() {
    // The picker is the screen's child: a screen that goes while it is open (a sign-in finishing in the
    // browser) takes the picker with it, and no answer comes back to it.
    auto* dialog = new QFileDialog(
        this, QStringLiteral("Add a file"), QString(),
        QStringLiteral("PDFs, text and images (*.pdf *.txt *.md *.csv *.html *.png *.jpg *.jpeg *.gif *.webp *.heic);;All files (*)"));
    dialog->setObjectName(QStringLiteral("firstrun.file.picker"));
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::filesSelected, this, [this](const QStringList& paths) {
        // The name filter is no guarantee, since "All files" lets any kind through; addPaths does
        // the judging. The selection is passed on whole, so files over the limit are refused with
        // a note.
        if (!paths.isEmpty()) addPaths(paths);
    });
    dialog->open();
}

#include "moc_ShowScreen.cpp"
