/*
 * Lets a person pick note files or a folder, reads them on a worker thread, and sends them to the
 * import service in batches, first as a dry run that fills a preview and then, on request, as the
 * real write. A pick flows through picked, gathered, start and runEndedWith, with write starting
 * the second run. The reading_ and working_ flags keep picks and runs from overlapping, and
 * refresh redraws the whole sheet from the fields after each step. Reading stops when the sheet is
 * destroyed, while a run that has started goes on without it.
 */
#include "Quorlith/Notes/BringInNotes.h"

#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLMenuButton.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Notes/NotesPaper.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Wire/LocaleText.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>

// The value of each pair goes into the request body as "source", and the label is what the box
// shows. The box keeps the value as its item data, which setSource searches.
const QList<BringInNotes::Source>& BringInNotes::sourceChoices() {
    static const QList<Source> choices = {{QStringLiteral("markdown"), QStringLiteral("A folder of notes")},
                                          {QStringLiteral("chatgpt_memory"), QStringLiteral("ChatGPT memory, exported")},
                                          {QStringLiteral("claude_memory"), QStringLiteral("Claude memory, exported")}};
    return choices;
}

// A write puts the service's summary after the count, as in "Brought in 12 notes." followed by the
// summary. A preview shows the summary instead of the counts, and builds "Found 12 notes: 3 new, 2
// changed." only when there is none. A missing count reads as 0.
QString BringInNotes::answerLine(const ImportAnswer& answer, bool wrote) {
    const auto n = [](const std::optional<qint64>& v) { return LocaleText::grouped(v.value_or(0)); };
    if (wrote) {
        QString line = QStringLiteral("Brought in ") + n(answer.written) + QStringLiteral(" notes.");
        if (answer.summary) line += QLatin1Char(' ') + *answer.summary;
        return line;
    }
    if (answer.summary) return *answer.summary;
    return QStringLiteral("Found ") + n(answer.found) + QStringLiteral(" notes: ") + n(answer.fresh) + QStringLiteral(" new, ") +
           n(answer.changed) + QStringLiteral(" changed.");
}

QStringList BringInNotes::leftOutLines(const NoteFileReader::Gathered& gathered) {
    QStringList lines;
    if (!gathered.tooLarge.isEmpty())
        lines.append(QStringLiteral("Left out because they are larger than 4 MB: ") + gathered.tooLarge.join(QStringLiteral(", ")));
    if (!gathered.cut.isEmpty())
        lines.append(QStringLiteral("Cut at 200,000 characters: ") + gathered.cut.join(QStringLiteral(", ")));
    if (gathered.overLimit) lines.append(QStringLiteral("Only the first 5,000 files were read."));
    return lines;
}

// Splits the files in order. If batchSize were 100, 250 files would give batches of 100, 100 and
// 50, the min ending the last one at the list's end. An empty list gives no batches.
QList<QJsonArray> BringInNotes::batchFiles(const QList<ImportFile>& files) {
    QList<QJsonArray> batches;
    for (qsizetype first = 0; first < files.size(); first += batchSize) {
        QJsonArray list;
        for (qsizetype i = first; i < std::min<qsizetype>(files.size(), first + batchSize); ++i) list.append(files.at(i).toJson());
        batches.append(std::move(list));
    }
    return batches;
}

QJsonObject BringInNotes::requestBody(const QString& source, const QJsonArray& files, bool dryRun, const std::optional<QString>& importId) {
    QJsonObject body{{QStringLiteral("source"), source}, {QStringLiteral("files"), files}, {QStringLiteral("dryRun"), dryRun}};
    // The key is left out, not sent as null, while there is no id yet, which is the case for the
    // first batch of a run.
    if (importId) body.insert(QStringLiteral("importId"), *importId);
    return body;
}

BringInNotes::BringInNotes(AccountSession& account, std::function<void()> done, QWidget* parent)
    : QWidget(parent), account_(account), done_(std::move(done)) {
    setObjectName(QStringLiteral("import.sheet"));
    NotesPaper::apply(this);
    // The widgets must exist before refresh, which uses their pointers without a check.
    setupContent();
    refresh();
}

BringInNotes::~BringInNotes() {
    // Tells a worker that is still reading to stop. The worker shares ownership of the flag, so it
    // can still read it after the sheet is gone. The pointer is null if nothing was ever picked.
    if (stopReading_) stopReading_->store(true);
}

void BringInNotes::setupContent() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 12, 20, 16);
    column->setSpacing(10);

    auto* bar = new QHBoxLayout;
    closeButton_ = new QLButton(QStringLiteral("Cancel"), QLButtonStyle{QLButtonKind::secondary, QLButtonSize::compact, false}, this);
    closeButton_->setObjectName(QStringLiteral("import.close"));
    connect(closeButton_, &QAbstractButton::clicked, this, &BringInNotes::close);
    auto* heading = new QLabel(QStringLiteral("Bring in notes"), this);
    heading->setFont(QLFont::headline());
    heading->setAlignment(Qt::AlignCenter);
    bar->addWidget(closeButton_);
    bar->addWidget(heading, 1);
    // Balances the button's width on the other side, so that the heading sits in the middle of the
    // sheet and not of the space left over.
    bar->addSpacing(closeButton_->sizeHint().width());
    column->addLayout(bar);

    QList<QLPicker::Choice> sources;
    for (const Source& s : sourceChoices()) sources.append({s.label, s.value});
    auto* from = new QLPicker(QStringLiteral("From"), sources, source_, this);
    from->setObjectName(QStringLiteral("import.sourceRow"));
    sourceBox_ = from->control();
    sourceBox_->setObjectName(QStringLiteral("import.source"));
    sourceBox_->setAccessibleName(QStringLiteral("From"));
    // A run in progress reads source_ again before each batch, so a change made here also reaches
    // the batches not yet sent.
    connect(sourceBox_, &QComboBox::currentIndexChanged, this, [this] { source_ = sourceBox_->currentData().toString(); });
    column->addWidget(from);

    // The open panel cannot take files and folders at once here: the button offers the two.
    pickButton_ = new QLMenuButton(this);
    pickButton_->setObjectName(QStringLiteral("import.pick"));
    pickButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* menu = new QMenu(pickButton_);
    menu->addAction(QStringLiteral("Pick files…"), this, &BringInNotes::pickFiles);
    menu->addAction(QStringLiteral("Pick a folder…"), this, &BringInNotes::pickFolder);
    pickButton_->setPopup(menu);
    column->addWidget(pickButton_, 0, Qt::AlignLeft);
    // The texts go to the service as they are; leaving out a file that may hold a secret, and deleting
    // nothing, are the service's promises, which the footer repeats.
    auto* footer = new QLText(QStringLiteral("Notes as text files (.md or .txt). A file that may hold a key or a password is left out "
                                             "whole. Nothing is deleted."),
                              QLFont::footnote(), QLText::Tone::secondary, 0, this);
    column->addWidget(footer);

    progress_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0, this);
    progress_->setObjectName(QStringLiteral("import.progress"));
    column->addWidget(progress_);
    leftOutLine_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0, this);
    leftOutLine_->setObjectName(QStringLiteral("import.leftOut"));
    column->addWidget(leftOutLine_);

    resultLine_ = new QLText(QString(), QLFont::body(), QLText::Tone::primary, 0, this);
    resultLine_->setObjectName(QStringLiteral("import.result"));
    column->addWidget(resultLine_);
    previewLine_ = new QLText(QString(), QLFont::body(), QLText::Tone::primary, 0, this);
    previewLine_->setObjectName(QStringLiteral("import.preview"));
    column->addWidget(previewLine_);
    auto* writeRow = new QHBoxLayout;
    spinner_ = new QLSpinner(this);
    writeButton_ = new QLButton(QStringLiteral("Bring them in"), QLButtonStyle{QLButtonKind::primary, QLButtonSize::compact, false}, this);
    writeButton_->setObjectName(QStringLiteral("import.write"));
    connect(writeButton_, &QAbstractButton::clicked, this, &BringInNotes::write);
    writeRow->addWidget(spinner_);
    writeRow->addWidget(writeButton_);
    writeRow->addStretch(1);
    column->addLayout(writeRow);
    problemLine_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::red, 0, this);
    problemLine_->setObjectName(QStringLiteral("import.problem"));
    column->addWidget(problemLine_);
    column->addStretch(1);
}

// Derives every text, visibility and enabled state from the fields and changes none of them, so it
// can be called at any time and must be called after a field changes. A result hides the preview
// and its write button.
void BringInNotes::refresh() {
    pickButton_->setText(files_.isEmpty() ? QStringLiteral("Pick files or a folder")
                                          : LocaleText::grouped(files_.size()) + QStringLiteral(" files picked"));
    pickButton_->setEnabled(!working_ && !reading_);
    progress_->setVisible(reading_);
    progress_->setText(QStringLiteral("Reading files: ") + LocaleText::grouped(readCount_));
    leftOutLine_->setVisible(!leftOut_.isEmpty());
    leftOutLine_->setText(leftOut_.join(QLatin1Char('\n')));
    resultLine_->setVisible(result_.has_value());
    if (result_) resultLine_->setText(answerLine(*result_, true));
    const bool showPreview = !result_ && preview_;
    previewLine_->setVisible(showPreview);
    writeButton_->setVisible(showPreview);
    spinner_->setVisible(showPreview && working_);
    if (showPreview) {
        previewLine_->setText(answerLine(*preview_, false));
        // Nothing new and nothing changed leaves nothing to write: 3 new and 0 changed enable the
        // button, 0 and 0 do not. Missing counts are taken as 0, so a preview that has only a
        // summary keeps the button disabled.
        writeButton_->setEnabled(!working_ && preview_->fresh.value_or(0) + preview_->changed.value_or(0) != 0);
    }
    problemLine_->setVisible(problem_.has_value());
    problemLine_->setText(problem_.value_or(QString()));
    closeButton_->setText(result_ ? QStringLiteral("Done") : QStringLiteral("Cancel"));
    closeButton_->setAccessibleName(closeButton_->text());
}

void BringInNotes::setSource(const QString& value) {
    const int index = sourceBox_->findData(value);
    // An unknown value gives -1 and leaves the choice as it was. For a known one, the box's change
    // signal updates source_.
    if (index >= 0) sourceBox_->setCurrentIndex(index);
}

void BringInNotes::pickFiles() {
    auto* dialog = new QFileDialog(this, QStringLiteral("Bring in notes"), QString(), QStringLiteral("Notes (*.md *.markdown *.txt *.json)"));
    dialog->setObjectName(QStringLiteral("bringIn.filePicker"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    connect(dialog, &QFileDialog::filesSelected, this, [this](const QStringList& paths) {
        if (!paths.isEmpty()) picked(paths);
    });
    // open() returns at once, so the choice arrives through the signal connected above; a
    // cancelled dialog sends none and the sheet stays as it is.
    dialog->open();
}

void BringInNotes::pickFolder() {
    auto* dialog = new QFileDialog(this, QStringLiteral("Bring in notes"));
    dialog->setObjectName(QStringLiteral("bringIn.folderPicker"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& folder) {
        // The folder goes on as a list of one path, so files and folders share the same way
        // through picked.
        if (!folder.isEmpty()) picked({folder});
    });
    dialog->open();
}

void BringInNotes::picked(const QStringList& paths) {
    // A second pick during a read or a run is ignored, since it would replace the files and the
    // preview that the first one is still working on.
    if (working_ || reading_) return;
    // Everything from the last pick goes before the new read starts; an old preview left here
    // would let write accept a pick that has not been previewed.
    files_.clear();
    batches_.clear();
    leftOut_.clear();
    preview_.reset();
    result_.reset();
    problem_.reset();
    reading_ = true;
    readCount_ = 0;
    refresh();
    // Read on a worker; the answer comes back to the sheet on the GUI thread while it lives.
    const quint64 pick = ++pick_;
    // Each pick gets its own flag, so stopping one read can't affect another. The worker's copy of
    // the shared pointer keeps the flag alive for as long as it is needed.
    stopReading_ = std::make_shared<std::atomic<bool>>(false);
    QPointer<BringInNotes> self(this);
    std::shared_ptr<std::atomic<bool>> stop = stopReading_;
    QThreadPool::globalInstance()->start([self, paths, pick, stop] {
        NoteFileReader::Gathered result = NoteFileReader::gather(
            paths,
            [self, stop](int read) {
                if (stop->load()) return;
                QMetaObject::invokeMethod(self.data(), [self, read] {
                    if (!self) return;
                    self->readCount_ = read;
                    self->refresh();
                }, Qt::QueuedConnection);
            },
            stop.get());
        // A stopped read is dropped without a report; the flag is checked again after the batches
        // are built, as that can take a while for many files.
        if (stop->load()) return;
        // Built here on the worker, so that turning the texts into JSON does not hold up the GUI
        // thread.
        QList<QJsonArray> batches = batchFiles(result.files);
        if (stop->load()) return;
        QMetaObject::invokeMethod(self.data(), [self, result = std::move(result), batches = std::move(batches), pick]() mutable {
            if (self) self->gathered(std::move(result), std::move(batches), pick);
        }, Qt::QueuedConnection);
    });
}

void BringInNotes::gathered(NoteFileReader::Gathered result, QList<QJsonArray> batches, quint64 pick) {
    // Takes only the answer of the latest pick: if pick_ has moved on to 3, an answer numbered 2
    // is dropped.
    if (pick != pick_) return;
    reading_ = false;
    files_ = std::move(result.files);
    batches_ = std::move(batches);
    // The files have been moved out of result by now, but leftOutLines reads only the lists of
    // names and the limit flag, which are still in place.
    leftOut_ = leftOutLines(result);
    // With no files there is no dry run. The left-out lines stay visible next to the problem, so a
    // pick whose only file was too large still explains itself.
    if (files_.isEmpty()) {
        problem_ = QStringLiteral("No notes were found in what you picked.");
        refresh();
        return;
    }
    refresh();
    start(true);
}

void BringInNotes::write() {
    // A write needs a preview from an earlier dry run. The preview survives a failed write, so the
    // same files can be sent again without a new pick.
    if (working_ || !preview_) return;
    start(false);
}

void BringInNotes::start(bool dryRun) {
    // Set before refresh, so that the pick and write buttons are already disabled when the first
    // request goes out.
    working_ = true;
    problem_.reset();
    refresh();
    // Every run sends every file from the first batch, and starts without an import id (a write that
    // failed midway is sent whole again: the service knows the notes it already has).
    // Not tied to the sheet: the batches are sent to their end, and the sheet hears of it while it lives.
    // Each batch says what the material is as "From" says it when the batch goes (after the sheet has
    // closed, as it said last).
    [](QPointer<BringInNotes> self, API api, QList<QJsonArray> batches, QString source, bool dryRun, int batch,
       std::optional<QString> importId, std::optional<ImportAnswer> total) -> QCoro::Task<> {
        // The lambda captures nothing and takes all it needs as parameters: those are copied into
        // the coroutine and live to its end, while captures would be gone with the lambda object
        // after the first suspension. The sheet may close during any wait, so self is tested again
        // before each use.
        std::optional<QString> problem;
        for (; batch < batches.size(); ++batch) {
            if (self) source = self->source_;
            try {
                const ImportAnswer answer = co_await api.request<ImportAnswer>(
                    QStringLiteral("POST"), QStringLiteral("/api/world/notes/import"),
                    QJsonValue(requestBody(source, batches.at(batch), dryRun, importId)), timeout);
                // The first id the service answers with is kept and sent with each later batch,
                // which ties the batches of one run together.
                if (!importId) importId = answer.importId;
                // The first answer starts the total and later ones are merged into it. If the
                // second of three batches fails, total holds the first answer alone.
                total = total ? total->merged(answer) : answer;
            } catch (const Failure& failure) {
                problem = failure.text().isEmpty() ? QStringLiteral("The notes did not come in.") : failure.text();
            } catch (...) {
                problem = QStringLiteral("The notes did not come in.");
            }
            if (problem) {
                // Added for a write only, since a dry run brings nothing in. The break then ends
                // the run, and the batches after the failed one are not sent.
                if (!dryRun) *problem += QStringLiteral(" Batches before this one were brought in; nothing after it was.");
                break;
            }
        }
        // Over more than one batch the service's words spoke of the last batch only.
        if (batches.size() > 1 && total) total->summary.reset();
        if (self) self->runEndedWith(dryRun, total, problem);
    }(this, account_.api(), batches_, source_, dryRun, 0, std::nullopt, std::nullopt);
}

void BringInNotes::runEndedWith(bool dryRun, std::optional<ImportAnswer> total, std::optional<QString> problem) {
    working_ = false;
    problem_ = problem;
    if (dryRun) {
        // Set even when the run had a problem. If the first batch failed, total is empty, so
        // neither a preview nor a write button is shown beside the problem.
        preview_ = total;
    } else if (!problem) {
        // A failed write sets no result, so the preview and its button come back and the close
        // button still says "Cancel".
        result_ = total;
    }
    refresh();
    // Sent last, when the fields and widgets already show how the run ended; it goes out after dry
    // runs and writes, failed ones included.
    Q_EMIT runEnded();
}

void BringInNotes::close() {
    // done_ runs only after a write that ended without a problem; closing after a preview or a
    // failed write skips it. The sheet does not close itself but asks its owner to through the
    // signal.
    if (result_ && done_) done_();
    Q_EMIT closeRequested();
}

#include "moc_BringInNotes.cpp"
