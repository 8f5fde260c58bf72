#include "Quorlith/Design/QLText.h"
#include "Quorlith/Notes/RelatedNotes.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

namespace {

QLMemoryFact fact(const QString& slug, const QString& name, const std::optional<QString>& description = std::nullopt) {
    QLMemoryFact note;
    note.slug = slug;
    note.name = name;
    note.description = description;
    return note;
}

}  // namespace

class TestRelatedNotesInPlace : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A new list keeps the row of a note that stays (named by its new place, showing the note as it is
    // now); a row opens the note as the list holds it at the click.
    void rowsOfNotesThatStayAreKept() {
        RelatedNotes related;
        related.setNotes({fact("a", "Beans"), fact("b", "Roaster")});
        const QPointer<QAbstractButton> roaster = related.findChild<QAbstractButton*>("note.related.1");
        QVERIFY(roaster);
        related.setNotes({fact("b", "Roaster", QStringLiteral("Pays on Fridays")), fact("c", "Milk")});
        QCOMPARE(related.findChild<QAbstractButton*>("note.related.0"), roaster.data());
        QCOMPARE(roaster->findChild<QLText*>("note.related.preview")->text(), QStringLiteral("Pays on Fridays"));
        QVERIFY(related.findChild<QAbstractButton*>("note.related.1"));
        QSignalSpy opened(&related, &RelatedNotes::opened);
        roaster->click();
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().first().value<QLMemoryFact>().description, std::optional<QString>(QStringLiteral("Pays on Fridays")));
        related.setNotes({});
        QVERIFY(related.isHidden());
    }
};

QL_TEST(TestRelatedNotesInPlace)
#include "tst_RelatedNotesInPlace.moc"
