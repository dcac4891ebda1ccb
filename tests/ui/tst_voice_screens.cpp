#include "screen_harness.h"
#include "scripted_speech_engine.h"
#include "scripted_speech_provider.h"
#include "scripted_speech_source.h"
#include "staffed_restaurant.h"
#include "task_failure.h"

#include "core/router/router.h"
#include "core/supabase/supabase_providers.h"
#include "features/orders/application/order_draft_controller.h"
#include "features/orders/application/orders_providers.h"
#include "features/orders/data/orders_repository.h"
#include "features/speech/application/speech_providers.h"
#include "features/speech/application/tts_service.h"
#include "features/speech/presentation/kitchen_listen_page_controller.h"
#include "features/speech/presentation/voice_order_page_controller.h"
#include "shared/ui/message_bar.h"

#include <QJsonArray>
#include <QScopeGuard>
#include <QTest>
#include <QUuid>

#include <qcoro/qcorosignal.h>

using namespace orvenna;
using namespace Qt::StringLiterals;

namespace {

// The real backend's interpretation, held back while the test looks at the preview.
class GatedInterpreter : public QObject, public VoiceOrderInterpreter {
    Q_OBJECT

public:
    std::shared_ptr<VoiceOrderInterpreter> backend;
    bool hold = false;

    QCoro::Task<VoiceOrderResult> parse(
        QString restaurantId, std::optional<QString> tableId, QString transcription) override
    {
        if (hold)
            co_await qCoro(this, &GatedInterpreter::released);
        co_return co_await backend->parse(restaurantId, tableId, transcription);
    }

signals:
    void released();
};

} // namespace

// The voice screens with a scripted microphone and voice against a real server: the
// kitchen's commands, and spoken orders that become lines of the draft.
class TestVoiceScreens : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void typedKitchenCommandIsCarriedOutAndSaid();
    void kitchenMicrophoneFailures();
    void microphoneOpeningIsShown();
    void typedCommandFailureIsTheTypedCommands_data();
    void typedCommandFailureIsTheTypedCommands();
    void voiceOrderNeedsATable();
    void spokenOrderBecomesDraftLines();
    void backendFailureKeepsThePreviewAddable();
    void nothingResolvedAddsNothing();

private:
    OrderDraftController &draft();
    VoiceOrderPageController *voice() const;
    // The voice order page opened for table 5 with nothing in the draft.
    void openVoiceOrder();
    void say(const QString &words);
    QStringList draftLines();

    ScreenHarness m_ui;
    ScriptedEngine *m_voice = nullptr;
    std::shared_ptr<ScriptedSpeechProvider> m_microphone = std::make_shared<ScriptedSpeechProvider>();
    std::shared_ptr<GatedInterpreter> m_backend = std::make_shared<GatedInterpreter>();
    std::unique_ptr<StaffedRestaurant> m_restaurant;
    QString m_table;
    QJsonObject m_carbonara;
};

void TestVoiceScreens::initTestCase()
{
    auto engine = std::make_unique<ScriptedEngine>();
    m_voice = engine.get();
    auto tts = std::make_shared<TtsService>(std::move(engine));
    QVERIFY(m_ui.start({}, [this, tts](Program &program) {
        program.state().overrideWith(
            ttsServiceProvider, Provider<std::shared_ptr<TtsService>>([tts](Ref) { return tts; }));
        program.state().overrideWith(speechProviderSourceProvider,
            Provider<SpeechProviderSource>(
                [microphone = m_microphone](Ref) { return SpeechProviderSource(OneMicrophone{microphone}); }));
        program.state().overrideWith(voiceOrderRepositoryProvider,
            Provider<std::shared_ptr<VoiceOrderInterpreter>>([backend = m_backend](Ref ref) {
                backend->backend = std::make_shared<VoiceOrderRepository>(*ref.watch(supabaseClientProvider));
                return std::shared_ptr<VoiceOrderInterpreter>(backend);
            }));
    }));
    m_restaurant = std::make_unique<StaffedRestaurant>(m_ui.server());
    const auto [table, carbonara] = m_restaurant->addTableAndDish(5);
    m_table = table;
    m_carbonara = carbonara;
    const QString category = carbonara.value(u"category_id"_s).toString();
    for (const auto &[name, available] : {std::pair{u"Margherita"_s, true}, std::pair{u"Tiramisù"_s, false}})
        awaited(m_restaurant->owner().insertSingle(u"menu_items"_s,
            {{u"restaurant_id"_s, m_restaurant->restaurantId()}, {u"category_id"_s, category}, {u"name"_s, name},
                {u"price"_s, 8}, {u"available"_s, available}}));
    OrdersRepository owner(m_restaurant->owner());
    const QList<QJsonObject> items{
        {{u"menu_item_id"_s, carbonara.value(u"id"_s)}, {u"quantity"_s, 1}, {u"modifications"_s, QJsonArray()}}};
    awaited(owner.createOrder(m_restaurant->restaurantId(), m_table, 2, QString(), items,
        QUuid::createUuid().toString(QUuid::WithoutBraces)));
    QVERIFY(m_ui.waitForPage(u"authPage"_s));
    m_ui.signInHere(m_restaurant->ownerEmail());
}

void TestVoiceScreens::cleanupTestCase()
{
    m_ui.stop();
}

OrderDraftController &TestVoiceScreens::draft()
{
    return *m_ui.program().state().read(orderDraftControllerProvider);
}

VoiceOrderPageController *TestVoiceScreens::voice() const
{
    return m_ui.controller<VoiceOrderPageController>(u"voiceController"_s);
}

void TestVoiceScreens::openVoiceOrder()
{
    draft().clear();
    draft().selectTable(m_table, 5, 4);
    m_ui.program().router().go(u"/sala?tab=1"_s);
    QVERIFY(m_ui.waitForPage(u"salaShell"_s));
    m_ui.program().router().push(u"/voice"_s);
    QVERIFY(m_ui.waitForPage(u"voiceOrderPage"_s));
    QTRY_COMPARE_WITH_TIMEOUT(voice()->state(), PageState::Ready, 10000);
}

void TestVoiceScreens::say(const QString &words)
{
    const int starts = m_microphone->starts;
    m_ui.click(u"micButton"_s);
    QTRY_COMPARE(m_microphone->starts, starts + 1);
    m_microphone->hear(words, true);
}

QStringList TestVoiceScreens::draftLines()
{
    QStringList lines;
    for (const DraftLine &line : draft().draft().lines)
        lines.append(QString::number(line.quantity) + u"×"_s + line.menuItem.name + u'|'
            + QString::number(line.modifications.size()));
    return lines;
}

void TestVoiceScreens::typedKitchenCommandIsCarriedOutAndSaid()
{
    m_ui.program().router().go(u"/kitchen"_s);
    QVERIFY(m_ui.waitForPage(u"kitchenShell"_s));
    m_ui.click(u"tab-Ascolto"_s);
    QTRY_VERIFY(m_ui.find(u"emptyLog"_s)->isVisible());
    QVERIFY(m_ui.findText(u"Ascolto disattivato"_s));
    m_ui.screenshot(u"kitchen-listen-empty"_s);

    // A blank command stays in the field; a real one is sent and the field emptied.
    m_ui.setText(u"commandField"_s, u"   "_s);
    m_ui.click(u"commandSend"_s);
    QCOMPARE(m_ui.find(u"commandField"_s)->property("text").toString(), u"   "_s);
    m_ui.setText(u"commandField"_s, u"Tavolo 5 in uscita"_s);
    m_ui.click(u"commandSend"_s);
    QCOMPARE(m_ui.find(u"commandField"_s)->property("text").toString(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(m_voice->said, QStringList{u"Confermato, tavolo 5 in uscita."_s}, 10000);
    m_voice->endText();
    QTRY_VERIFY(m_ui.find(u"logEntry0"_s));
    QVERIFY(m_ui.findText(u"«Tavolo 5 in uscita»"_s));
    QVERIFY(m_ui.findText(u"Confermato, tavolo 5 in uscita."_s));
    QVERIFY(!m_ui.find(u"emptyLog"_s)->isVisible());

    // Not carried out: logged first, not said.
    m_ui.setText(u"commandField"_s, u"fammi un caffè"_s);
    m_ui.click(u"commandSend"_s);
    auto *listen = m_ui.controller<KitchenListenPageController>(u"listenController"_s);
    QTRY_COMPARE_WITH_TIMEOUT(listen->log()->count(), 2, 10000);
    QCOMPARE(listen->log()->data(listen->log()->index(0), listen->log()->roleNames().key("command")).toString(),
        u"«fammi un caffè»"_s);
    QCOMPARE(m_voice->said.size(), 1);
    m_ui.screenshot(u"kitchen-listen-log"_s);
}

void TestVoiceScreens::kitchenMicrophoneFailures()
{
    m_ui.program().router().go(u"/kitchen"_s);
    QVERIFY(m_ui.waitForPage(u"kitchenShell"_s));
    m_ui.click(u"tab-Ascolto"_s);

    m_microphone->available = false;
    m_ui.click(u"listenToggle"_s);
    QTRY_VERIFY(m_ui.findText(u"Microfono non disponibile. Controlla i permessi di sistema."_s));
    QVERIFY(!m_ui.find(u"listenRetry"_s)->isVisible());
    m_ui.screenshot(u"kitchen-listen-no-microphone"_s);

    m_microphone->available = true;
    m_ui.click(u"listenToggle"_s);
    QTRY_VERIFY(m_ui.findText(u"MODALITÀ ASCOLTO ATTIVA"_s));
    QVERIFY(m_ui.findText(u"Disattiva ascolto"_s));
    QVERIFY(!m_ui.find(u"listenError"_s)->isVisible());
    m_microphone->hear(u"tavolo cinque"_s, false);
    QTRY_VERIFY(m_ui.findText(u"«tavolo cinque»"_s));
    m_ui.screenshot(u"kitchen-listen-on"_s);

    m_microphone->fail(u"Nessun parlato rilevato. Riprova."_s);
    QTRY_VERIFY(m_ui.findText(u"Nessun parlato rilevato. Riprova."_s));
    QVERIFY(m_ui.find(u"listenRetry"_s)->isVisible());
    QVERIFY(m_ui.findText(u"Ascolto disattivato"_s));
    QVERIFY(!m_ui.find(u"listenPartial"_s)->isVisible());
    m_ui.screenshot(u"kitchen-listen-speech-error"_s);
    // Switched off, the words heard so far go.
    m_ui.click(u"listenRetry"_s);
    QTRY_VERIFY(m_ui.findText(u"MODALITÀ ASCOLTO ATTIVA"_s));
    m_microphone->hear(u"tavolo"_s, false);
    QTRY_VERIFY(m_ui.find(u"listenPartial"_s)->isVisible());
    m_ui.click(u"listenToggle"_s);
    QTRY_VERIFY(m_ui.findText(u"Ascolto disattivato"_s));
    QVERIFY(!m_ui.find(u"listenPartial"_s)->isVisible());
}

void TestVoiceScreens::microphoneOpeningIsShown()
{
    // The offline model takes two seconds to load: words said meanwhile would be lost.
    m_microphone->loadTime = std::chrono::seconds(2);
    const auto restore = qScopeGuard([this] { m_microphone->loadTime = {}; });

    m_ui.program().router().go(u"/kitchen"_s);
    QVERIFY(m_ui.waitForPage(u"kitchenShell"_s));
    m_ui.click(u"tab-Ascolto"_s);
    const int kitchenStarts = m_microphone->starts;
    m_ui.click(u"listenToggle"_s);
    QTRY_VERIFY(m_ui.findText(u"Preparazione del microfono…"_s));
    QVERIFY(m_ui.findText(u"Disattiva ascolto"_s));
    m_ui.screenshot(u"kitchen-listen-preparing"_s);
    QTRY_VERIFY_WITH_TIMEOUT(m_ui.findText(u"MODALITÀ ASCOLTO ATTIVA"_s), 10000);
    QCOMPARE(m_microphone->starts, kitchenStarts + 1);
    m_ui.click(u"listenToggle"_s);
    QTRY_VERIFY(m_ui.findText(u"Ascolto disattivato"_s));

    openVoiceOrder();
    const int orderStarts = m_microphone->starts;
    m_ui.click(u"micButton"_s);
    QTRY_VERIFY(m_ui.findText(u"Preparazione del microfono…"_s));
    m_ui.screenshot(u"voice-preparing"_s);
    // A second press meanwhile starts nothing: the button is off, and the call it makes too.
    QVERIFY(!m_ui.find(u"micButton"_s)->isEnabled());
    voice()->record();
    QTRY_VERIFY_WITH_TIMEOUT(m_ui.findText(u"In ascolto..."_s), 10000);
    QCOMPARE(m_microphone->starts, orderStarts + 1);
    m_microphone->hear(u"un caffè"_s, true);
    QTRY_VERIFY_WITH_TIMEOUT(voice()->hasResult(), 10000);
}

void TestVoiceScreens::typedCommandFailureIsTheTypedCommands_data()
{
    QTest::addColumn<int>("table");
    QTest::addColumn<bool>("retried");
    QTest::newRow("Riprova sends it again") << 7 << true;
    QTest::newRow("another command clears it") << 8 << false;
}

void TestVoiceScreens::typedCommandFailureIsTheTypedCommands()
{
    QFETCH(int, table);
    QFETCH(bool, retried);

    // Two orders open at one table: "in uscita" cannot tell which. Made with the kitchen
    // closed, so that its board does not read them aloud meanwhile.
    m_ui.program().router().go(u"/home"_s);
    QVERIFY(m_ui.waitForPage(u"homePage"_s));
    const QString restaurant = m_restaurant->restaurantId();
    const QString tableId = awaited(
        m_restaurant->owner().insertSingle(u"tables"_s, {{u"restaurant_id"_s, restaurant}, {u"table_number"_s, table}}))
                                .value(u"id"_s)
                                .toString();
    OrdersRepository owner(m_restaurant->owner());
    const QList<QJsonObject> items{
        {{u"menu_item_id"_s, m_carbonara.value(u"id"_s)}, {u"quantity"_s, 1}, {u"modifications"_s, QJsonArray()}}};
    QStringList orders;
    for (int i = 0; i < 2; ++i)
        orders.append(awaited(owner.createOrder(restaurant, tableId, 2, QString(), items,
                                  QUuid::createUuid().toString(QUuid::WithoutBraces)))
                          .value(u"order_id"_s)
                          .toString());

    m_ui.program().router().go(u"/kitchen"_s);
    QVERIFY(m_ui.waitForPage(u"kitchenShell"_s));
    m_ui.click(u"tab-Ascolto"_s);
    auto *listen = m_ui.controller<KitchenListenPageController>(u"listenController"_s);
    QVERIFY(listen);
    const QString command = u"Tavolo %1 in uscita"_s.arg(table);
    m_ui.setText(u"commandField"_s, command);
    m_ui.click(u"commandSend"_s);
    QTRY_VERIFY_WITH_TIMEOUT(m_ui.find(u"listenError"_s)->isVisible(), 10000);
    QVERIFY(listen->retrySends());
    QVERIFY(m_ui.find(u"listenRetry"_s)->isVisible());
    if (retried)
        m_ui.screenshot(u"kitchen-listen-typed-error"_s);

    const int starts = m_microphone->starts;
    const int said = m_voice->said.size();
    const int logged = listen->log()->count();
    if (retried) {
        // Sorted out meanwhile: the same command goes through the second time.
        awaited(owner.cancelOrder(orders.first(), u"Doppio"_s, restaurant));
        m_ui.click(u"listenRetry"_s);
        QTRY_COMPARE_WITH_TIMEOUT(m_voice->said.size(), said + 1, 10000);
        QCOMPARE(m_voice->said.last(), u"Confermato, tavolo %1 in uscita."_s.arg(table));
        m_voice->endText();
    } else {
        m_ui.setText(u"commandField"_s, u"fammi un caffè"_s);
        m_ui.click(u"commandSend"_s);
    }
    QTRY_COMPARE_WITH_TIMEOUT(listen->log()->count(), logged + 1, 10000);
    QCOMPARE(listen->log()->data(listen->log()->index(0), listen->log()->roleNames().key("command")).toString(),
        u"«"_s + (retried ? command : u"fammi un caffè"_s) + u"»"_s);
    QTRY_VERIFY(!m_ui.find(u"listenError"_s)->isVisible());
    QVERIFY(!m_ui.find(u"listenRetry"_s)->isVisible());
    QCOMPARE(m_microphone->starts, starts);
    QVERIFY(m_ui.findText(u"Ascolto disattivato"_s));
}

void TestVoiceScreens::voiceOrderNeedsATable()
{
    draft().clear();
    draft().clearTable();
    m_ui.program().router().push(u"/voice"_s);
    QVERIFY(m_ui.waitForPage(u"voiceOrderPage"_s));
    QTRY_COMPARE(voice()->state(), PageState::NotAllowed);
    QVERIFY(m_ui.findText(u"Seleziona prima un tavolo"_s));
    QVERIFY(m_ui.findText(u"Torna alla schermata ordine e scegli il tavolo."_s));
    QVERIFY(!m_ui.find(u"micButton"_s)->isVisible());
    m_ui.screenshot(u"voice-no-table"_s);
}

void TestVoiceScreens::spokenOrderBecomesDraftLines()
{
    // Tall enough to show the whole result with the buttons under it.
    m_ui.window()->resize(1280, 1000);
    const auto restore = qScopeGuard([this] { m_ui.window()->resize(1280, 720); });
    openVoiceOrder();
    // A dish already in the draft gets a line of its own.
    draft().addLine({MenuItem{.id = u"x"_s, .name = u"Carbonara"_s}, 1, QString(), {}});
    QVERIFY(m_ui.findText(
        u"Parla normalmente in italiano. Esempio: «Al tavolo 5 una carbonara senza pepe e due margherite»."_s));
    QVERIFY(m_ui.findText(u"Tocca per parlare"_s));
    m_ui.screenshot(u"voice-idle"_s);

    m_backend->hold = true;
    m_ui.click(u"micButton"_s);
    QTRY_VERIFY(m_ui.findText(u"In ascolto..."_s));
    m_microphone->hear(u"una carbonara"_s, false);
    QTRY_VERIFY(m_ui.findText(u"«una carbonara»"_s));
    QVERIFY(!m_ui.find(u"addToOrderButton"_s)->isEnabled());
    m_ui.screenshot(u"voice-listening"_s);

    m_microphone->hear(u"una carbonara senza pepe, due margherite e un tiramisù"_s, true);
    QTRY_VERIFY(m_ui.findText(u"Interpretazione in corso..."_s));
    QVERIFY(m_ui.find(u"previewView"_s)->isVisible());
    QCOMPARE(voice()->previewLines()->count(), 3);
    m_ui.screenshot(u"voice-interpreting"_s);

    m_backend->hold = false;
    emit m_backend->released();
    QTRY_VERIFY_WITH_TIMEOUT(voice()->hasResult(), 10000);
    QVERIFY(!m_ui.find(u"previewView"_s)->isVisible());
    QVERIFY(m_ui.findText(u"Parser locale"_s));
    QCOMPARE(voice()->resultLines()->count(), 3);
    QVERIFY(m_ui.findText(u"Piatto non disponibile"_s));
    const auto inLine = [this](int line, const QString &name) {
        return visualFind(m_ui.find(u"resultLine"_s + QString::number(line)),
            [&](QQuickItem *item) { return item->objectName() == name; });
    };
    QVERIFY(!inLine(0, u"minus"_s)->isEnabled());
    // The result has just grown the page: press once the button stays in place.
    QTRY_VERIFY([plus = inLine(0, u"plus"_s)] {
        const QPointF before = plus->mapToScene({});
        QTest::qWait(50);
        return plus->mapToScene({}) == before;
    }());
    m_ui.click(inLine(0, u"plus"_s));
    QTRY_COMPARE(inLine(0, u"quantity"_s)->property("text").toString(), u"2×"_s);
    QVERIFY(inLine(0, u"minus"_s)->isEnabled());
    m_ui.screenshot(u"voice-result"_s);

    m_ui.click(u"addToOrderButton"_s);
    QVERIFY(m_ui.waitForPage(u"salaShell"_s));
    QCOMPARE(draftLines(), (QStringList{u"1×Carbonara|0"_s, u"2×Carbonara|1"_s, u"2×Margherita|0"_s}));
}

void TestVoiceScreens::backendFailureKeepsThePreviewAddable()
{
    openVoiceOrder();
    // Longer than the backend accepts; the device reads it all the same.
    say(u"una carbonara"_s + QString(2100, u' ') + u"e due margherite"_s);
    QTRY_VERIFY_WITH_TIMEOUT(m_ui.findText(u"Trascrizione troppo lunga."_s), 10000);
    QVERIFY(!m_ui.find(u"previewView"_s)->isVisible());
    QVERIFY(!voice()->hasResult());
    QVERIFY(m_ui.find(u"addToOrderButton"_s)->isEnabled());
    m_ui.screenshot(u"voice-backend-failure"_s);

    m_ui.click(u"addToOrderButton"_s);
    QVERIFY(m_ui.waitForPage(u"salaShell"_s));
    QCOMPARE(draftLines(), (QStringList{u"1×Carbonara|0"_s, u"2×Margherita|0"_s}));
}

void TestVoiceScreens::nothingResolvedAddsNothing()
{
    openVoiceOrder();
    say(u"un caffè corretto"_s);
    QTRY_VERIFY_WITH_TIMEOUT(voice()->hasResult(), 10000);
    QVERIFY(m_ui.find(u"unresolvedBox"_s)->isVisible());
    QVERIFY(voice()->unresolvedText().startsWith(u"Non riconosciuti: "_s));
    m_ui.click(u"addToOrderButton"_s);
    QTRY_COMPARE(m_ui.program().messages().text(), u"Nessun piatto valido da aggiungere."_s);
    QVERIFY(draft().draft().lines.isEmpty());
    QVERIFY(m_ui.find(u"micButton"_s));
    m_ui.screenshot(u"voice-nothing-resolved"_s);
}

QTEST_MAIN(TestVoiceScreens)
#include "tst_voice_screens.moc"
