// The files of the next message: limits, names and types, photos and pastes as JPEG, drops, the note
// about what was skipped, and the thumbnails that show and remove them.

#include "Quorlith/ChatScreen/AttachmentThumb.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/ChatScreen/AttachmentsRow.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/ChatScreen/ComposerAttachments.h"
#include "Quorlith/Design/QLIconButton.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QBuffer>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <sys/stat.h>

namespace {

// Encodes a solid red image in memory, so the tests have real PNG bytes without fixture files. One
// flat colour compresses very well, which keeps even the 3000 x 2000 picture small.
QByteArray pngBytes(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// An attachment carries its bytes as Base64 text, so this undoes the Base64 first and then decodes
// the picture. Bytes that make no picture give a null QImage of width 0, which fails the size
// comparisons instead of crashing.
QImage decoded(const AskTurnBody::File& file) { return QImage::fromData(QByteArray::fromBase64(file.data.toLatin1())); }

// Keeps the order of files(), so comparing the result checks the order of the attachments along
// with their names.
QStringList names(const ComposerAttachments& attachments) {
    QStringList out;
    for (const AskTurnBody::File& file : attachments.files()) out << file.name;
    return out;
}

}

// The tests share the temporary folder and nothing else: a list of attachments is made inside the
// test that uses it, so numbering and notes start afresh. Names may repeat between tests and rows,
// since writing a file again truncates the earlier one. The folder is deleted with the test
// object.
class TestComposerAttachments : public QObject {
    Q_OBJECT

    QTemporaryDir folder;

    // Makes a file of an exact size without building its content: resize extends the empty file
    // with zero bytes. That suits the limit tests, where the length counts and the content does
    // not.
    QUrl file(const QString& name, qint64 size) {
        QFile f(folder.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.resize(size);
        return QUrl::fromLocalFile(f.fileName());
    }
    // Writes real content, for files that must decode as pictures. The QFile closes on return,
    // which flushes its buffer, so the bytes are on disk before a caller uses the URL.
    QUrl file(const QString& name, const QByteArray& bytes) {
        QFile f(folder.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return QUrl::fromLocalFile(f.fileName());
    }

private Q_SLOTS:
    void filesFromTheImporter_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("type");  // empty: skipped
        QTest::newRow("just under the limit") << "report.pdf" << qint64(2'499'999) << "application/pdf";
        // The limit is exclusive: 2,499,999 bytes are attached and one byte more is skipped.
        QTest::newRow("at the limit: skipped") << "report.pdf" << qint64(2'500'000) << "";
        QTest::newRow("csv") << "sales.csv" << qint64(10) << "text/csv";
        QTest::newRow("no extension") << "notes" << qint64(10) << "application/octet-stream";
        QTest::newRow("an extension nobody knows") << "x.zzqq" << qint64(10) << "application/octet-stream";
    }
    void filesFromTheImporter() {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QFETCH(QString, type);
        ComposerAttachments attachments;
        // The value counts the files attached. A skipped file gives 0, which is still a value and
        // not a failure; the note is what tells the user about it.
        QCOMPARE(await(attachments.addFiles({file(name, size)})).value, std::optional<int>(type.isEmpty() ? 0 : 1));
        if (type.isEmpty()) {
            QVERIFY(attachments.isEmpty());
            QVERIFY(attachments.note()->contains(name));
            return;
        }
        const AskTurnBody::File attached = attachments.files().first();
        QCOMPARE(attached.name, name);
        QCOMPARE(attached.type, type);
        // Comparing the decoded length shows that nothing was cut or padded: 2,499,999 bytes
        // become 3,333,332 Base64 characters and must come back as 2,499,999.
        QCOMPARE(QByteArray::fromBase64(attached.data.toLatin1()).size(), size);
        QVERIFY(!attached.data.contains(QLatin1Char('\n')));
        QVERIFY(!attachments.note());
    }

    void aPngStaysPngWhilePastedImagesBecomeJpeg() {
        ComposerAttachments attachments;
        QSignalSpy focus(&attachments, &ComposerAttachments::focusField);
        // The picture is 2000 wide, above the 1600 that pasted images are scaled to, so scaling by
        // mistake would show in the width.
        QVERIFY(await(attachments.addFiles({file(QStringLiteral("logo.png"), pngBytes(2000, 100))})).ok());
        QCOMPARE(attachments.files().first().type, QStringLiteral("image/png"));
        // Chosen as a file, an image is attached as it is: not scaled.
        QCOMPARE(decoded(attachments.files().first()).width(), 2000);
        // Choosing files leaves the focus alone, unlike the paste below, which asks for it once.
        QCOMPARE(focus.size(), 0);

        QMimeData mime;
        mime.setImageData(QImage::fromData(pngBytes(3000, 2000)));
        QVERIFY(ComposerAttachments::canPaste(&mime));
        QVERIFY(attachments.paste(&mime));
        const AskTurnBody::File pasted = attachments.files().last();
        // logo.png has no number in its name but still takes up the first place, so the first
        // photo after it is number 2.
        QCOMPARE(pasted.name, QStringLiteral("Photo 2.jpg"));
        QCOMPARE(pasted.type, QStringLiteral("image/jpeg"));
        // The longer side goes from 3000 to 1600, and 2000 x 1600 / 3000 = 1066.67 is rounded to
        // whole pixels, 1067.
        QCOMPARE(decoded(pasted).size(), QSize(1600, 1067));
        // JPEG data starts with these two bytes, so the content itself was converted and not just
        // the name and type.
        QVERIFY(QByteArray::fromBase64(pasted.data.toLatin1()).startsWith("\xFF\xD8"));
        QCOMPARE(focus.size(), 1);
    }

    void scales_data() {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QSizeF>("scaled");
        QTest::newRow("wide photo") << QSizeF(3000, 2000) << QSizeF(1600, 1066.6666666666667);
        // Sizes are scaled down but not up: 800 is below 1600, so the factor stays 1.
        QTest::newRow("small photo keeps its size") << QSizeF(800, 600) << QSizeF(800, 600);
        QTest::newRow("exactly 1600") << QSizeF(1600, 900) << QSizeF(1600, 900);
        QTest::newRow("empty counts as 1") << QSizeF(0, 0) << QSizeF(1, 1);
    }
    void scales() {
        QFETCH(QSizeF, size);
        QFETCH(QSizeF, scaled);
        const QSizeF got = ComposerAttachments::scaledSize(size);
        // scaledSize returns the fraction unrounded, 1066.67 for the wide photo, so the sides are
        // compared with a small tolerance.
        QVERIFY2(qAbs(got.width() - scaled.width()) < 0.01 && qAbs(got.height() - scaled.height()) < 0.01,
                 qPrintable(QStringLiteral("%1 x %2").arg(got.width()).arg(got.height())));
    }

    void fourAtMostAndTheSkippedAreNamed() {
        ComposerAttachments attachments;
        QVERIFY(await(attachments.addFiles({file(QStringLiteral("a.txt"), qint64(3))})).ok());
        QList<QUrl> photos;
        for (int i = 0; i < 4; ++i) photos << file(QStringLiteral("p%1.png").arg(i), pngBytes(10, 10));
        // a.txt already holds one of the four places, so p0 to p2 fill the other three and p3 is
        // left over. The photos get new names when attached, but the note gives the skipped one
        // under its file name.
        QCOMPARE(await(attachments.addPhotos(photos)).value, std::optional<int>(3));
        QCOMPARE(names(attachments), (QStringList{"a.txt", "Photo 2.jpg", "Photo 3.jpg", "Photo 4.jpg"}));
        QCOMPARE(*attachments.note(), QStringLiteral("Not attached: p3.png. A message takes up to 4 files, each under 2.5 MB."));

        // Full: a paste changes nothing and does not take the focus; a drop is still taken.
        QSignalSpy focus(&attachments, &ComposerAttachments::focusField);
        QMimeData mime;
        mime.setImageData(QImage::fromData(pngBytes(5, 5)));
        attachments.paste(&mime);
        QCOMPARE(attachments.files().size(), 4);
        QCOMPARE(focus.size(), 0);
        QMimeData dropped;
        dropped.setUrls({file(QStringLiteral("b.txt"), qint64(3))});
        // True means the drop was taken, not that something was attached. The note is read without
        // waiting, so a full list has to refuse b.txt before drop returns.
        QVERIFY(attachments.drop(&dropped));
        QCOMPARE(attachments.files().size(), 4);
        QVERIFY(attachments.note()->contains(QLatin1String("b.txt")));
    }

    // A pipe picked as a file or a photo is refused unread (opening it would wait for a writer that
    // never comes) and named in the note; a picture whose header claims a huge canvas is refused before
    // its pixels are allocated.
    void pipesAndHugePicturesAreRefused() {
        // The pipe is made directly and not through file(), whose opening for writing could itself
        // wait for the other end.
        const QString fifo = folder.filePath(QStringLiteral("pipe.jpg"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        ComposerAttachments attachments;
        QCOMPARE(await(attachments.addFiles({QUrl::fromLocalFile(fifo)}), QLTest::waitMs).value, std::optional<int>(0));
        QVERIFY(attachments.note()->contains(QLatin1String("pipe.jpg")));
        // Without this the next check could pass on the note left by addFiles, and addPhotos would
        // go untested.
        attachments.clearNote();
        QCOMPARE(await(attachments.addPhotos({QUrl::fromLocalFile(fifo)}), QLTest::waitMs).value, std::optional<int>(0));
        QVERIFY(attachments.note()->contains(QLatin1String("pipe.jpg")));
        // 60,000 x 60,000 pixels claimed in a few bytes.
        const QUrl huge = file(QStringLiteral("huge.ppm"), QByteArray("P6\n60000 60000\n255\n") + QByteArray(64, 'x'));
        QCOMPARE(await(attachments.addPhotos({huge})).value, std::optional<int>(0));
        QVERIFY(attachments.note()->contains(QLatin1String("huge.ppm")));
        QVERIFY(attachments.isEmpty());
    }

    void attachmentsKeepTheirOwnIdsAndNumbers() {
        ComposerAttachments attachments;
        const QImage image = QImage::fromData(pngBytes(20, 20));
        attachments.attachImage(image);
        attachments.attachImage(image);
        QCOMPARE(names(attachments), (QStringList{"Photo 1.jpg", "Photo 2.jpg"}));
        // Removal goes by id, not by name or position. Photo 2 is left alone in the list, so
        // numbering by the count would give Photo 2 a second time.
        attachments.remove(attachments.attachments().first().id);
        // The next number follows the highest there, so no two photos share a name.
        attachments.attachImage(image);
        QCOMPARE(names(attachments), (QStringList{"Photo 2.jpg", "Photo 3.jpg"}));

        // Two files of one name stay two, and removing one keeps the other.
        attachments.setFiles({{"same.txt", "text/plain", "YQ=="}, {"same.txt", "text/plain", "Yg=="}});
        QCOMPARE(attachments.attachments().size(), 2);
        attachments.remove(attachments.attachments().first().id);
        QCOMPARE(attachments.files().size(), 1);
        QCOMPARE(attachments.files().first().data, QStringLiteral("Yg=="));
    }

    void dropsTakeLocalFilesOnly() {
        ComposerAttachments attachments;
        QMimeData mime;
        mime.setUrls({QUrl(QStringLiteral("https://example.com/a.pdf")), file(QStringLiteral("c.csv"), qint64(4))});
        // One local file among the URLs is enough to accept the drop; the remote one is then
        // skipped and named. With remote URLs alone, as below, the drop is refused from the start.
        QVERIFY(ComposerAttachments::canDrop(&mime));
        QVERIFY(attachments.drop(&mime));
        // The file may still be read after drop returns, so the list is polled here instead of
        // compared at once.
        QTRY_COMPARE(names(attachments), QStringList{"c.csv"});
        QVERIFY(attachments.note()->contains(QLatin1String("a.pdf")));
        QMimeData remote;
        remote.setUrls({QUrl(QStringLiteral("https://example.com/a.pdf"))});
        QVERIFY(!ComposerAttachments::canDrop(&remote));
    }

    void thumbnails_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("picture");
        const QString png = QString::fromLatin1(pngBytes(4, 4).toBase64());
        QTest::newRow("a png") << "image/png" << png << true;
        QTest::newRow("bad Base64 with an image type") << "image/png" << "not*base64!" << false;
        // The data is the same valid PNG as in the first row, so the type alone decides, and its
        // case matters. The pdf row works the same way.
        QTest::newRow("capital Image is not an image") << "Image/PNG" << png << false;
        QTest::newRow("bytes that make no image") << "image/jpeg" << "AAAA" << false;
        QTest::newRow("a pdf") << "application/pdf" << png << false;
    }
    void thumbnails() {
        QFETCH(QString, type);
        QFETCH(QString, data);
        QFETCH(bool, picture);
        int removed = 0;
        // The thumbnail does not remove anything itself: a click calls the function it was given,
        // and the owner of the list acts on it.
        AttachmentThumb thumb({QStringLiteral("Photo 2.jpg"), type, data}, [&] { ++removed; });
        QCOMPARE(thumb.showsImage(), picture);
        QCOMPARE(thumb.removeButton()->accessibleName(), QStringLiteral("Remove Photo 2.jpg"));
        thumb.removeButton()->click();
        QCOMPARE(removed, 1);
        // The remove glyph: 20 points in the label colour, centred in its target; its cross is in the
        // background colour, in the light appearance and the dark one (where the disc is near white).
        auto* remove = thumb.removeButton();
        QCOMPARE(remove->symbolPointSize(), 20.0);
        QCOMPARE(remove->glyphFrame().center(), QRectF(QPointF(), QSizeF(remove->size())).center());
        thumb.resize(thumb.sizeHint());
        DesktopSettings desktop(QStringList{QStringLiteral("Quorlith")});
        for (const bool dark : {false, true}) {
            desktop.setDarkOverride(dark);
            QCOMPARE(remove->symbolColor(), Color::ink());
            const QImage drawn = thumb.grab().toImage();
            const QPoint middle = remove->mapTo(&thumb, remove->glyphFrame().center().toPoint());
            // The grabbed image is in device pixels while the widget's positions are logical. At a
            // ratio of 2, the point (10, 10) is pixel (20, 20); without the factor the wrong spot
            // would be read on a dense screen.
            const QColor cross = drawn.pixelColor(middle * drawn.devicePixelRatio());
            // Five points straight down is still inside the 20-point disc, whose radius is 10, but
            // between the arms of the cross, so this pixel shows the disc's colour.
            const QColor ring = drawn.pixelColor((middle + QPoint(0, 5)) * drawn.devicePixelRatio());
            // Antialiasing blends the thin strokes with the disc, so lightness is compared within
            // 40 of 255 instead of exactly.
            QVERIFY2(qAbs(cross.lightness() - Color::paper().lightness()) < 40, qPrintable(cross.name() + (dark ? " dark" : " light")));
            QVERIFY2(qAbs(ring.lightness() - Color::ink().lightness()) < 40, qPrintable(ring.name() + (dark ? " dark" : " light")));
        }
        desktop.setDarkOverride(false);
    }

    // Picked photos come into the row at once, one after the other; a pasted image arrives on the
    // composer's short spring.
    void pickedPhotosShowAtOncePastesArrive() {
        ComposerAttachments attachments;
        QWidget window;
        auto* row = new AttachmentsRow(attachments, &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(await(attachments.addPhotos({file(QStringLiteral("p0.png"), pngBytes(10, 10)),
                                              file(QStringLiteral("p1.png"), pngBytes(10, 10))})).value,
                 std::optional<int>(2));
        QCOMPARE(row->thumbs().size(), 2);
        // No recorded run means that the thumbnail was put in place without any transition, not
        // that a transition has already ended.
        for (AttachmentThumb* thumb : row->thumbs()) QVERIFY(!QLTransition::lastRun(thumb));
        QMimeData mime;
        mime.setImageData(QImage::fromData(pngBytes(5, 5)));
        QVERIFY(attachments.paste(&mime));
        QCOMPARE(row->thumbs().size(), 3);
        const std::optional<QLTransition::Run> run = QLTransition::lastRun(row->thumbs().last());
        QVERIFY(run && run->transition == QLTransition::Transition::arrival);
        // The spring's response is checked only when the system allows motion, since a reduced
        // arrival need not use the spring.
        if (!QLMotion::systemReduceMotion()) QCOMPARE(run->animation.response, 0.2);
    }

    // Files wider than the composer scroll sideways in their own line, with no scroll bar: the
    // composer keeps its width.
    void aWideRowScrollsSideways() {
        ComposerAttachments attachments;
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* row = new AttachmentsRow(attachments, &window);
        layout->addWidget(row);
        window.resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // 64 characters with the extension; two such names side by side are meant to be wider than
        // the 300-pixel window.
        const QString name = QString(60, QLatin1Char('a')) + QStringLiteral(".txt");
        attachments.setFiles({{name, "text/plain", "YQ=="}, {QStringLiteral("b") + name, "text/plain", "Yg=="}});
        QVERIFY(row->isVisible());
        // The layout passes the row's minimum width on to the window. If that grew with the
        // thumbnails, the window would be forced wider than 300 instead of the row scrolling.
        QVERIFY(row->minimumSizeHint().width() < 300);
        auto* area = row->findChild<QScrollArea*>();
        QVERIFY(area);
        QCOMPARE(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        // The scroll range is known only after the layout has run, so it is waited for.
        QTRY_VERIFY(area->horizontalScrollBar()->maximum() > 0);
        QCOMPARE(window.width(), 300);
        // The last thumbnail, with its overhanging remove button, fits the line's height.
        QCOMPARE(area->height(), row->thumbs().last()->height() + 12);
    }

    void theRowFollowsTheList() {
        ComposerAttachments attachments;
        QWidget window;
        auto* row = new AttachmentsRow(attachments, &window);
        window.show();
        // The window is already shown, so it is the empty list that keeps the row hidden.
        QVERIFY(!row->isVisible());
        attachments.setFiles({{"same.txt", "text/plain", "YQ=="}, {"same.txt", "text/plain", "Yg=="}});
        QVERIFY(row->isVisible());
        QCOMPARE(row->thumbs().size(), 2);
        // Each grows out of 0.8 as it fades in; a removed one shrinks back as it fades out, then goes.
        std::optional<QLTransition::Run> run = QLTransition::lastRun(row->thumbs().first());
        QVERIFY(run && run->transition == QLTransition::Transition::arrival);
        // With reduced motion the thumbnail still arrives, but without the movement.
        QCOMPARE(run->moves, !QLMotion::systemReduceMotion());
        AttachmentThumb* kept = row->thumbs().last();
        // A QPointer turns null when its widget is deleted, so the wait below sees the actual
        // deletion and not just the end of the fade.
        QPointer<AttachmentThumb> removed = row->thumbs().first();
        removed->removeButton()->click();
        // The click reaches the list and the row follows at once: thumbs() drops the leaving
        // thumbnail while its widget still lives to play the fade. The one that stays must be the
        // same widget, not a rebuilt copy.
        QCOMPARE(row->thumbs(), QList<AttachmentThumb*>{kept});
        run = QLTransition::lastRun(removed);
        QVERIFY(run && run->transition == QLTransition::Transition::leave);
        QTRY_VERIFY(!removed);
        QCOMPARE(attachments.files().first().data, QStringLiteral("Yg=="));
        // The last one removed leaves as the others do, and the row goes with it once it has left.
        QPointer<AttachmentThumb> last = kept;
        attachments.clear();
        QVERIFY(row->thumbs().isEmpty());
        QVERIFY(last);
        // thumbs() is already empty here, so the row's visibility must wait for the leaving
        // widget. Hiding at once would cut its fade short.
        QVERIFY(row->isVisible());
        QCOMPARE(QLTransition::lastRun(last)->transition, QLTransition::Transition::leave);
        QTRY_VERIFY(!row->isVisible());
        QTRY_VERIFY(!last);
    }
};

// The test class is declared in a .cpp file with Q_OBJECT, so the .moc included after this line
// has to supply its meta-object, through which QTest finds the slots and their _data partners.
QL_TEST(TestComposerAttachments)
#include "tst_ComposerAttachments.moc"
