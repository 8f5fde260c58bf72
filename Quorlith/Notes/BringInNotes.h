#pragma once

#include "Quorlith/Notes/NoteFileReader.h"
#include "Quorlith/Stores/Notes/NoteRecords.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AccountSession;
class QComboBox;
class QLText;
class QLSpinner;
class QLButton;
class QLMenuButton;

// The sheet that brings notes in from text files: pick files or a folder, the files are read on a
// worker (with a progress line), sent as a dry run whose counts show, then written when asked, 400
// files a request. Picking is closed while a run or a reading works. After a write whose batch failed,
// "Bring them in" sends every file again from the first batch, without an import id. A run goes on
// when the sheet closes.
class BringInNotes final : public QWidget {
    Q_OBJECT
public:
    static constexpr int batchSize = 400;
    static constexpr double timeout = 120;

    struct Source {
        QString value;
        QString label;
    };
    static const QList<Source>& sourceChoices();

    BringInNotes(AccountSession& account, std::function<void()> done, QWidget* parent = nullptr);
    ~BringInNotes() override;

    // The paths the open panel gave (files and folders); read on a worker, then previewed.
    void picked(const QStringList& paths);
    void write();
    // Closes: runs `done` first when a write came through.
    void close();

    [[nodiscard]] bool working() const { return working_; }
    [[nodiscard]] bool reading() const { return reading_; }
    [[nodiscard]] const QList<ImportFile>& files() const { return files_; }
    [[nodiscard]] const std::optional<ImportAnswer>& preview() const { return preview_; }
    [[nodiscard]] const std::optional<ImportAnswer>& result() const { return result_; }
    [[nodiscard]] const std::optional<QString>& problem() const { return problem_; }
    void setSource(const QString& value);

    // The files of each request as JSON: `batchSize` files a request, in order. Made on the reading
    // thread, where copying a few hundred long texts takes the time the GUI thread cannot spare.
    [[nodiscard]] static QList<QJsonArray> batchFiles(const QList<ImportFile>& files);
    // One request's body around a batch made before (the batch is shared, not copied).
    [[nodiscard]] static QJsonObject requestBody(const QString& source, const QJsonArray& files, bool dryRun,
                                                 const std::optional<QString>& importId);

    [[nodiscard]] static QString answerLine(const ImportAnswer& answer, bool wrote);
    // The words about what was left out or cut; empty when nothing was.
    [[nodiscard]] static QStringList leftOutLines(const NoteFileReader::Gathered& gathered);

Q_SIGNALS:
    void closeRequested();
    // A run ended (a preview, a write, or a failure).
    void runEnded();

private:
    struct Run;
    void setupContent();
    void refresh();
    void gathered(NoteFileReader::Gathered result, QList<QJsonArray> batches, quint64 pick);
    void start(bool dryRun);
    void runEndedWith(bool dryRun, std::optional<ImportAnswer> total, std::optional<QString> problem);
    void pickFiles();
    void pickFolder();

    AccountSession& account_;
    std::function<void()> done_;
    QString source_ = QStringLiteral("markdown");
    QList<ImportFile> files_;
    QList<QJsonArray> batches_;  // files_ as the requests send them
    QStringList leftOut_;
    std::optional<ImportAnswer> preview_;
    std::optional<ImportAnswer> result_;
    std::optional<QString> problem_;
    bool working_ = false;
    bool reading_ = false;
    int readCount_ = 0;
    quint64 pick_ = 0;
    std::shared_ptr<std::atomic<bool>> stopReading_;
    // Where a failed write goes on: its batch, import id and the total of the batches before it.

    QComboBox* sourceBox_ = nullptr;
    QLMenuButton* pickButton_ = nullptr;
    QLText* progress_ = nullptr;
    QLText* leftOutLine_ = nullptr;
    QLText* previewLine_ = nullptr;
    QLText* resultLine_ = nullptr;
    QLButton* writeButton_ = nullptr;
    QLSpinner* spinner_ = nullptr;
    QLText* problemLine_ = nullptr;
    QLButton* closeButton_ = nullptr;
};
