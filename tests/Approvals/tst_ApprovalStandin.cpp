// The client's own approve, signed with this computer's key, as the stand-in checks it.

#include "tests/Approvals/ApprovalFixture.h"
#include "tests/Standin/StandinHarness.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>
#include <QTest>

// The signed-in token, handed out as a copy each time.
class StandinTokens final : public AccessTokens {
public:
    explicit StandinTokens(QString token) : token_(std::move(token)) {}
    QCoro::Task<std::optional<QString>> validAccessToken() override {
        // A copy goes out through co_return, so token_ keeps its value and the next request gets
        // the same token.
        std::optional<QString> copy = token_;
        co_return copy;
    }

private:
    QString token_;
};

class TestApprovalStandin : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void signedApproveIsAccepted() {
        StandinHarness::Standin standin;
        QVERIFY2(!standin.base.isEmpty(), qPrintable(QStringLiteral("no stand-in at ") + StandinHarness::binaryPath()));
        StandinHarness::Client client(standin.base);
        const QString token = client.signInToken();
        QVERIFY(!token.isEmpty());

        // Locals are destroyed in reverse order, so net, tokens, secrets, owner and clock are
        // declared ahead of the objects built from them and outlive those objects.
        TestNet net;
        StandinTokens tokens(token);
        API api = net.api(QUrl(standin.base), &tokens);
        MemorySecretStore secrets;
        ScriptedOwnerCheck owner(OwnerCheck::Result::confirmed);
        SystemChatClock clock;
        ApprovalDevice device(secrets, QStringLiteral("owner@example.com"));
        ApprovalSigner signer(api, secrets, owner, device, QStringLiteral("owner@example.com"));
        ApprovalActions actions(api, signer, clock);

        QCOMPARE(await(signer.registerDevice()).value, QStringLiteral("stored"));
        const auto list = await(api.get<LenientList<Approval>>(QStringLiteral("/api/world/approvals"), 20));
        QVERIFY2(list.ok(), qPrintable(list.errorText()));
        std::optional<Approval> payment;
        for (const Approval& approval : list.value->items)
            if (approval.id == QLatin1String("apr-1001")) payment = approval;
        // payment stays empty when apr-1001 is not in the list; a failing QVERIFY returns from the
        // test, so the dereference below is not reached.
        QVERIFY(payment && payment->needsBiometric());

        const ApprovalActions::Approved approved = *await(actions.approveHolding(*payment)).value;
        QCOMPARE(approved.kind, ApprovalActions::Approved::Kind::held);
        // The end of the hold must still lie ahead, or the undo further down would come too late.
        QVERIFY(approved.until > QDateTime::currentDateTimeUtc());
        // Comparing the whole list shows that the owner was asked exactly once: registering the
        // device asked nothing, and the approve asked with confirmReason.
        QCOMPARE(owner.reasons, QStringList{ApprovalSigner::confirmReason});
        // A missing key or an empty decisions array gives an empty object here, so the three
        // checks that follow fail instead of reading past the end.
        const QJsonObject decision =
            client.admin(QStringLiteral("/standin/approvals")).json().value(QStringLiteral("decisions")).toArray().first().toObject();
        QCOMPARE(decision.value(QStringLiteral("proof")).toString(), QStringLiteral("hmac"));
        QCOMPARE(decision.value(QStringLiteral("deviceKind")).toString(), QStringLiteral("mac"));
        QVERIFY(decision.value(QStringLiteral("undo")).toBool());

        const ApprovalActions::UndoResult undone = *await(actions.undo(QStringLiteral("apr-1001"))).value;
        QVERIFY(undone.line && undone.line->startsWith(QLatin1String("Undone by you")));

        // Another device got there first: the row learns what really happened.
        const ApprovalActions::Decided elsewhere = *await(actions.approveByID(QStringLiteral("apr-1003"))).value;
        QCOMPARE(elsewhere.elsewhere, std::optional(ApprovalOutcome::skipped()));
    }
};

QL_TEST(TestApprovalStandin)
#include "tst_ApprovalStandin.moc"
