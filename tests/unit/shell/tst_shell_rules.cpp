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

void TestShellRules::legalPlaceholders_data()
{
    QTest::addColumn<QJsonObject>("legal"); // as stored in the restaurant's settings
    QTest::addColumn<QString>("ownerEmail");
    QTest::addColumn<QString>("shown");
    QTest::newRow("nothing stored") << QJsonObject() << QString()
                                    << u"Da Gino|non indicato|non indicato|non indicato|non indicato|non indicato"_s;
    QTest::newRow("what the program knows")
        << QJsonObject() << u"gino@example.it"_s
        << u"Da Gino|non indicato|non indicato|non indicato|gino@example.it|non indicato"_s;
    QTest::newRow("all given")
        << QJsonObject{{u"ragione_sociale"_s, u"Gino S.r.l."_s}, {u"partita_iva"_s, u"01234567890"_s},
               {u"indirizzo"_s, u"Via Roma 1, Bari"_s}, {u"pec"_s, u"gino@pec.it"_s}, {u"email"_s, u"privacy@gino.it"_s}}
        << u"gino@example.it"_s
        << u"Gino S.r.l.|01234567890|Via Roma 1, Bari|gino@pec.it|privacy@gino.it|non indicato"_s;
    QTest::newRow("blank values") << QJsonObject{{u"ragione_sociale"_s, u"  "_s}, {u"pec"_s, 3}} << QString()
                                  << u"Da Gino|non indicato|non indicato|non indicato|non indicato|non indicato"_s;
}

void TestShellRules::legalPlaceholders()
{
    QFETCH(QJsonObject, legal);
    QFETCH(QString, ownerEmail);
    QFETCH(QString, shown);

    Restaurant restaurant;
    restaurant.name = u"Da Gino"_s;
    restaurant.settings = QJsonObject{{u"legal"_s, legal}};
    const QMap<QString, QString> known = legalPlaceholderValues(LegalDetails::of(restaurant), restaurant.name, ownerEmail);
    QVariantMap values;
    for (auto it = known.begin(); it != known.end(); ++it)
        values.insert(it.key(), it.value());
    const QString document = u"{{ragione_sociale}}|{{partita_iva}}|{{indirizzo}}|{{pec}}|{{email}}|{{sconosciuto}}"_s;
    QCOMPARE(fillLegalPlaceholders(document, values), shown);
}

void TestShellRules::legalDetailsRefused_data()
{
    QTest::addColumn<QString>("vatNumber");
    QTest::addColumn<QString>("pec");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("nothing given") << QString() << QString() << QString();
    QTest::newRow("VAT with spaces and country") << u"IT 012 345 678 90"_s << u"gino@pec.it"_s << QString();
    QTest::newRow("VAT too short") << u"0123456789"_s << QString() << u"Partita IVA non valida: servono 11 cifre."_s;
    QTest::newRow("VAT with letters") << u"0123456789A"_s << QString() << u"Partita IVA non valida: servono 11 cifre."_s;
    QTest::newRow("PEC without domain") << QString() << u"gino@pec"_s << u"Indirizzo PEC non valido."_s;
}

void TestShellRules::legalDetailsRefused()
{
    QFETCH(QString, vatNumber);
    QFETCH(QString, pec);
    QFETCH(QString, refusal);
    const LegalDetails typed = LegalDetails::typed(u" Gino S.r.l. "_s, vatNumber, QString(), pec, QString());
    QCOMPARE(typed.refusal().value_or(QString()), refusal);
    QCOMPARE(typed.companyName, u"Gino S.r.l."_s);
    // Written into the settings, every other key stays.
    const QJsonObject settings = typed.writtenInto({{u"outgoing_thresholds"_s, QJsonObject{{u"warning_minutes"_s, 4}}}});
    Restaurant stored;
    stored.settings = settings;
    QCOMPARE(LegalDetails::of(stored), typed);
    QVERIFY(settings.contains(u"outgoing_thresholds"_s));
}

QTEST_GUILESS_MAIN(TestShellRules)
#include "tst_shell_rules.moc"
