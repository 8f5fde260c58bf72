/*
 * Edits one BusinessSources value, sources_, through link fields and a list of files, and emits
 * changed() as it is altered. Link fields write into it as the owner types. Files take a longer
 * way: a picker gives paths, addFiles() or addPhotos() has them read one by one through
 * readFile(), and add() appends each and renders the rows again. The count and size limits sit in
 * refusal(), which is asked before a read and again in add(), since the list can change during the
 * wait. Refusals are told in a single note line.
 */
#include "Quorlith/Business/BusinessSourcesEditor.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/QLUnderlinedField.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Platform/FileRead.h"

#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeDatabase>
#include <QPointer>
#include <QPromise>
#include <QStandardPaths>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>
#include <qcoro/qcorofuture.h>

namespace {

const QString tooManyWords = QStringLiteral("Up to ") + QString::number(BusinessSources::maximumFiles) + QStringLiteral(" files at a time.");
// The size is spelled out here while refusal() compares against BusinessSources::maximumBytes, so
// a new limit means changing both.
const QString tooLargeWords = QStringLiteral("That is too large. Keep it under 3 MB in all.");

// The field comes back without a parent; the caller has to set one, which then owns it.
QLUnderlinedField* linkField(const QString& placeholder, const QString& name, const QString& accessible) {
    auto* field = new QLUnderlinedField(QLUnderlinedField::Line::hairline);
    field->setObjectName(name);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(accessible);
    // No box: 10 of room above and below the text, the hairline on the bottom edge.
    field->setFrame(false);
    QPalette clear = field->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    field->setPalette(clear);
    field->setTextMargins(0, 10, 0, 10);
    return field;
}

// Colour and pixel ratio are fixed in the pixmap, so a change of palette needs a new icon;
// changeEvent() makes it for the two add buttons.
QIcon addIcon(SymbolName glyph, const QWidget* parent) { return QIcon(Glyphs::pixmap(glyph, 14, Color::primary(), parent->devicePixelRatioF())); }

QToolButton* addButton(const QString& text, SymbolName glyph, const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setAccessibleName(text);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIcon(addIcon(glyph, parent));
    button->setFont(QLFont::subheadline());
    return button;
}

}  // namespace

// render() touches the file rows, both add buttons and the note, so its first call stands at the
// end, after they exist. That call also hides the empty file list and the empty note.
BusinessSourcesEditor::BusinessSourcesEditor(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("learn.editor"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);

    auto* linkGroup = new QVBoxLayout;
    linkGroup->setSpacing(4);
    linkGroup->addWidget(new QLText(QStringLiteral("A link"), QLFont::subheadline(QFont::DemiBold), QLText::Tone::primary, 1, this));
    website_ = linkField(QStringLiteral("harborandpine.com or instagram.com/harborandpine"), QStringLiteral("learn.website"),
                         QStringLiteral("Website or social page"));
    website_->setParent(this);
    // textEdited fires for the user's typing and not for setText(), so filling the field from code
    // would not reach sources_ or emit changed().
    connect(website_, &QLineEdit::textEdited, this, [this](const QString& text) {
        sources_.website = text;
        Q_EMIT changed();
    });
    linkGroup->addWidget(website_);
    linkGroup->addWidget(new QLText(QStringLiteral("Your website or a social page, either one."), QLFont::footnote(), QLText::Tone::secondary, 0, this));
    linksLayout_ = new QVBoxLayout;
    linksLayout_->setSpacing(4);
    linkGroup->addLayout(linksLayout_);
    auto* addLinkButton = new QLTextButton(QStringLiteral("Add another link"), QLTextButtonStyle{false, QLFont::subheadline()}, this);
    addLinkButton->setObjectName(QStringLiteral("learn.addLink"));
    connect(addLinkButton, &QAbstractButton::clicked, this, &BusinessSourcesEditor::addLink);
    linkGroup->addWidget(addLinkButton, 0, Qt::AlignLeft);
    layout->addLayout(linkGroup);

    auto* fileGroup = new QVBoxLayout;
    fileGroup->setSpacing(4);
    fileGroup->addWidget(new QLText(QStringLiteral("Files and photos"), QLFont::subheadline(QFont::DemiBold), QLText::Tone::primary, 1, this));
    fileRows_ = new KeyedRows(this);
    fileRows_->setObjectName(QStringLiteral("learn.fileRows"));
    fileGroup->addWidget(fileRows_);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(20);
    addFiles_ = addButton(QStringLiteral("Add files"), "doc", QStringLiteral("learn.files"), this);
    addPhotos_ = addButton(QStringLiteral("Add photos"), "photo.on.rectangle", QStringLiteral("learn.photos"), this);
    connect(addFiles_, &QAbstractButton::clicked, this, &BusinessSourcesEditor::pickFiles);
    connect(addPhotos_, &QAbstractButton::clicked, this, &BusinessSourcesEditor::pickPhotos);
    buttons->addWidget(addFiles_);
    buttons->addWidget(addPhotos_);
    buttons->addStretch(1);
    fileGroup->addLayout(buttons);
    fileGroup->addWidget(new QLText(QStringLiteral("A PDF, a doc, a sheet, a menu, a flyer, a business card, a storefront."), QLFont::footnote(),
                                    QLText::Tone::secondary, 0, this));
    noteText_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0, this);
    noteText_->setObjectName(QStringLiteral("learn.note"));
    fileGroup->addWidget(noteText_);
    layout->addLayout(fileGroup);
    render();
}

void BusinessSourcesEditor::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The add buttons' symbols in the text colour of the appearance now in force.
    if (event->type() != QEvent::PaletteChange) return;
    addFiles_->setIcon(addIcon("doc", this));
    addPhotos_->setIcon(addIcon("photo.on.rectangle", this));
}

// The index is taken before the append, so it is the new link's place: with two links there, the
// third gets index 2 and the name learn.link.2. The field keeps writing to that place, which holds
// as long as links are added at the end and not removed or reordered. An untouched field leaves an
// empty string in the list.
void BusinessSourcesEditor::addLink() {
    const int index = int(sources_.links.size());
    sources_.links.append(QString());
    auto* field = linkField(QStringLiteral("Another link"), QStringLiteral("learn.link.") + QString::number(index),
                            QStringLiteral("Another link"));
    field->setParent(this);
    connect(field, &QLineEdit::textEdited, this, [this, index](const QString& text) {
        if (index < sources_.links.size()) sources_.links[index] = text;
        Q_EMIT changed();
    });
    linksLayout_->addWidget(field);
    linkFields_.append(field);
    Q_EMIT changed();
}

// Files are matched by id, as names can repeat. An unknown id removes nothing, yet changed() is
// still emitted.
void BusinessSourcesEditor::remove(const QUuid& id) {
    sources_.files.removeIf([&id](const BusinessSources::File& file) { return file.id == id; });
    render();
    Q_EMIT changed();
}

// The count is tested first, so a full list refuses even an empty file. A total that lands exactly
// on maximumBytes is let in: with 100 bytes of room, 100 pass and 101 do not.
std::optional<QString> BusinessSourcesEditor::refusal(const QList<BusinessSources::File>& files, qint64 bytes) {
    if (files.size() >= BusinessSources::maximumFiles) return tooManyWords;
    if (totalFileBytes(files) + bytes > BusinessSources::maximumBytes) return tooLargeWords;
    return std::nullopt;
}

// Checks again with the size of the data in hand. It can refuse what readFile() let through,
// because another run of addFiles() or addPhotos() may have filled the list during the read. A
// refusal leaves sources_ alone and shows the reason; an accepted file clears the note.
void BusinessSourcesEditor::add(BusinessSources::File file) {
    if (const std::optional<QString> refused = refusal(sources_.files, file.data.size())) {
        setNote(refused);
        return;
    }
    setNote(std::nullopt);
    sources_.files.append(std::move(file));
    render();
    Q_EMIT changed();
}

// Gives the bytes, or nothing after a refusal or a failed read. The path is taken by value because
// the coroutine can outlive the caller's string. quiet silences just the "could not open" note;
// the limits are still told. A missing file reports size 0, so it is the read that finds it out.
QCoro::Task<std::optional<QByteArray>> BusinessSourcesEditor::readFile(QString path, bool quiet) {
    QPointer<BusinessSourcesEditor> self(this);
    const QFileInfo info(path);
    // The size is known before anything is read: a file that could not fit is never opened.
    if (const std::optional<QString> refused = refusal(sources_.files, info.size())) {
        setNote(refused);
        co_return std::nullopt;
    }
    // Read no further than the room left: the file may have grown since its size was read, and a
    // pipe or device is refused unread.
    const qint64 room = BusinessSources::maximumBytes - totalFileBytes(sources_.files);
    // The editor may be gone when this wait ends, so self is tested before a member is used again.
    FileRead::Result read = co_await readFileOffThread(path, room);
    if (!self) co_return std::nullopt;
    if (read.outcome == FileRead::Outcome::read) co_return std::move(read.bytes);
    if (read.outcome == FileRead::Outcome::tooLarge) setNote(tooLargeWords);
    else if (!quiet) setNote(QStringLiteral("I could not open ") + info.fileName() + QLatin1Char('.'));
    co_return std::nullopt;
}

// Reads one file after another, so each check counts the files added before it. A refused file
// does not stop the run, and a smaller one after it may still fit.
QCoro::Task<> BusinessSourcesEditor::addFiles(QStringList paths) {
    QPointer<BusinessSourcesEditor> self(this);
    for (const QString& path : paths) {
        std::optional<QByteArray> bytes = co_await readFile(path, false);
        if (!self) co_return;
        if (!bytes) continue;
        const QFileInfo info(path);
        const QMimeType mime = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
        const QString type = mime.isDefault() ? QStringLiteral("application/octet-stream") : mime.name();
        // The type was found from the file name alone: menu.pdf gets application/pdf and the
        // document symbol, while front.png gets image/png and counts as a photo, though it came in
        // through "Add files".
        add({QUuid::createUuid(), info.fileName(), type, std::move(*bytes), type.startsWith(QLatin1String("image/"))});
    }
}

QCoro::Task<> BusinessSourcesEditor::addPhotos(QStringList paths) {
    QPointer<BusinessSourcesEditor> self(this);
    // Paths past the first maximumFiles are dropped unread; files already in the list are counted
    // by readFile().
    for (const QString& path : paths.mid(0, BusinessSources::maximumFiles)) {
        std::optional<QByteArray> bytes = co_await readFile(path, true);
        if (!self) co_return;
        // A photo that cannot be loaded is skipped without a word.
        if (!bytes || bytes->isEmpty()) continue;
        // Named and typed by what the bytes are, not by a fixed JPEG label.
        const QMimeType mime = QMimeDatabase().mimeTypeForData(*bytes);
        const QString type = mime.name().startsWith(QLatin1String("image/")) ? mime.name() : QStringLiteral("application/octet-stream");
        QString suffix = mime.preferredSuffix();
        if (suffix == QLatin1String("jpeg") || suffix == QLatin1String("jpe")) suffix = QStringLiteral("jpg");
        // Numbered from the present count of files of both kinds: with two in the list, a JPEG
        // becomes photo-3.jpg. A number can come again after a removal, so the id is what tells
        // files apart.
        const QString name = QStringLiteral("photo-") + QString::number(sources_.files.size() + 1) +
                             (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
        add({QUuid::createUuid(), name, type, std::move(*bytes), true});
    }
}

void BusinessSourcesEditor::pickFiles() {
    auto* dialog = new QFileDialog(window(), QStringLiteral("Add files"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    // The editor is the context of the connection, so nothing is called if it is gone before the
    // choice is made. The returned task is not awaited; the coroutine runs on by itself with its
    // own copy of the paths.
    connect(dialog, &QFileDialog::filesSelected, this, [this](const QStringList& paths) { addFiles(paths); });
    dialog->open();
}

void BusinessSourcesEditor::pickPhotos() {
    // The filter goes by file name, so addPhotos() still looks at the bytes to find the type.
    auto* dialog = new QFileDialog(window(), QStringLiteral("Add photos"), QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                                   QStringLiteral("Images (*.jpg *.jpeg *.png *.gif *.webp *.heic *.heif *.bmp *.tif *.tiff)"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    connect(dialog, &QFileDialog::filesSelected, this, [this](const QStringList& paths) { addPhotos(paths); });
    dialog->open();
}

// No value hides the label, so it takes no room in the layout.
void BusinessSourcesEditor::setNote(std::optional<QString> note) {
    note_ = std::move(note);
    noteText_->setText(note_.value_or(QString()));
    noteText_->setVisible(note_.has_value());
}

void BusinessSourcesEditor::render() {
    // A file's row lives as long as the file; a row whose own "Remove" went hands the keyboard on.
    fileRows_->setItems(
        sources_.files, [](const BusinessSources::File& file) { return file.id.toString(); },
        [this](const BusinessSources::File& file) {
            auto* row = new QWidget;
            row->setMinimumHeight(40);
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(8);
            auto* icon = new QLabel(row);
            icon->setFixedWidth(24);
            icon->setPixmap(Glyphs::pixmap(file.isPhoto ? SymbolName("photo") : SymbolName("doc"), 16, Color::secondary(), devicePixelRatioF()));
            line->addWidget(icon);
            line->addWidget(new QLText(file.name, QLFont::body(), QLText::Tone::primary, 1, row), 1);
            auto* removeButton = new QLTextButton(QStringLiteral("Remove"), QLTextButtonStyle{true, QLFont::footnote()}, row);
            removeButton->setAccessibleName(QStringLiteral("Remove ") + file.name);
            // Copied for the click handler, which runs after the file reference is gone.
            const QUuid id = file.id;
            connect(removeButton, &QAbstractButton::clicked, this, [this, id] { remove(id); });
            line->addWidget(removeButton);
            return row;
        });
    fileRows_->setVisible(!sources_.files.isEmpty());
    // Just the count turns the buttons off. With the bytes used up they stay on, and a file that
    // does not fit is answered by the note.
    const bool room = sources_.files.size() < BusinessSources::maximumFiles;
    addFiles_->setEnabled(room);
    addPhotos_->setEnabled(room);
    noteText_->setVisible(note_.has_value());
}

#include "moc_BusinessSourcesEditor.cpp"
