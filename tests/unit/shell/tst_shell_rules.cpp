#include "features/auth/domain/form_rules.h"
#include "features/restaurant/domain/legal_details.h"
#include "shared/ui/legal_document.h"
#include "shell/home_page_controller.h"

#include <QTest>

using namespace orvenna;
using namespace Qt::StringLiterals;

using Kind = LegalBlock::Kind;

// The pure rules of the first pages: form checks, the greeting and the legal Markdown.
class TestShellRules : public QObject {
    Q_OBJECT

private slots:
    void email_data();
    void email();
    void greeting_data();
    void greeting();
    void legalDocument_data();
    void legalDocument();
    void legalPlaceholders_data();
    void legalPlaceholders();
    void legalDetailsRefused_data();
    void legalDetailsRefused();
};

void TestShellRules::email_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("valid");
    QTest::newRow("spaces and capitals") << u"  Mario@Example.IT "_s << true;
    QTest::newRow("space inside") << u"ma rio@example.it"_s << false;
    QTest::newRow("no dot after @") << u"mario@example"_s << false;
    QTest::newRow("empty") << QString() << false;
}

void TestShellRules::email()
{
    QFETCH(QString, value);
    QFETCH(bool, valid);
    QCOMPARE(formRules::email(value).isEmpty(), valid);
    QCOMPARE(formRules::password(u"1234567"_s), u"La password deve avere almeno 8 caratteri"_s);
    QCOMPARE(formRules::restaurantCode(u" ABC "_s), u"Inserisci il codice ristorante"_s);
}

void TestShellRules::greeting_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("greeting");
    QTest::newRow("11:59") << QTime(11, 59) << u"Buongiorno"_s;
    QTest::newRow("12:00") << QTime(12, 0) << u"Buon pomeriggio"_s;
    QTest::newRow("17:59") << QTime(17, 59) << u"Buon pomeriggio"_s;
    QTest::newRow("18:00") << QTime(18, 0) << u"Buonasera"_s;
}

void TestShellRules::greeting()
{
    QFETCH(QTime, time);
    QFETCH(QString, greeting);
    QCOMPARE(greetingAt(time), greeting);
}

void TestShellRules::legalDocument_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QList<LegalBlock>>("blocks");
    QTest::newRow("heading then joined paragraph")
        << u"## Dati\nprima riga\n  seconda riga  \n\n"_s
        << QList<LegalBlock>{{Kind::heading, u"Dati"_s}, {Kind::paragraph, u"prima riga seconda riga"_s}};
    QTest::newRow("bold in a paragraph") << u"usa **Orvenna** ogni giorno"_s
                                         << QList<LegalBlock>{{Kind::paragraph, u"usa <b>Orvenna</b> ogni giorno"_s}};
    QTest::newRow("note keeps its asterisks")
        << u"> nota **non** grassetto"_s << QList<LegalBlock>{{Kind::note, u"nota **non** grassetto"_s}};
    QTest::newRow("hash without space is text")
        << u"#titolo\n- voce <b>"_s
        << QList<LegalBlock>{{Kind::paragraph, u"#titolo"_s}, {Kind::bullet, u"voce &lt;b&gt;"_s}};
    QTest::newRow("unmatched bold runs to the end")
        << u"# Titolo\nfine **aperta"_s
        << QList<LegalBlock>{{Kind::title, u"Titolo"_s}, {Kind::paragraph, u"fine <b>aperta</b>"_s}};
}

void TestShellRules::legalDocument()
{
    QFETCH(QString, document);
    QFETCH(QList<LegalBlock>, blocks);
    QCOMPARE(parseLegalDocument(document), blocks);
}

QTEST_GUILESS_MAIN(TestShellRules)
#include "tst_shell_rules.moc"
