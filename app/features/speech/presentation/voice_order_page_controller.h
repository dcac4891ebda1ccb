#pragma once

#include "features/menu/domain/menu_catalog.h"
#include "features/restaurant/application/page_follower.h"
#include "features/speech/application/speech_providers.h"
#include "shared/ui/page_controller.h"
#include "shared/ui/row_list_model.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace orvenna {

class AppContext;
class OrderDraftController;

// The voice order: one spoken order for the draft's table, heard, read on the device at
// once, interpreted by the backend, adjusted, then appended to the draft. Nothing is sent
// to the kitchen from here. Every visit starts afresh.
class VoiceOrderPageController : public PageController {
    Q_OBJECT
    QML_ELEMENT
    // "Parla normalmente in italiano. Esempio: «Al tavolo 4 …»" for the draft's table.
    Q_PROPERTY(QString hint READ hint NOTIFY stateChanged)
    // Where the spoken order stands.
    Q_PROPERTY(Phase phase READ phase NOTIFY voiceChanged)
    Q_PROPERTY(bool listening READ listening NOTIFY voiceChanged)
    // Neither listening nor interpreting: the microphone and the buttons may be used.
    Q_PROPERTY(bool idle READ idle NOTIFY voiceChanged)
    // "In ascolto...", "Interpretazione in corso..." or "Tocca per parlare".
    Q_PROPERTY(QString statusText READ statusText NOTIFY voiceChanged)
    // The words heard; grows while the device recogniser listens.
    Q_PROPERTY(QString transcript READ transcript NOTIFY voiceChanged)
    // Empty without an error.
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY voiceChanged)
    // The label of the error's suggested action; empty when it has none.
    Q_PROPERTY(QString errorActionLabel READ errorActionLabel NOTIFY voiceChanged)
    // The device's own reading is shown only while the backend interprets.
    Q_PROPERTY(bool showsPreview READ showsPreview NOTIFY voiceChanged)
    // Roles position, quantity ("2×"), title, details and recognised.
    Q_PROPERTY(RowListModel *previewLines READ previewLines CONSTANT)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY voiceChanged)
    // "IA" or "Parser locale".
    Q_PROPERTY(QString parserLabel READ parserLabel NOTIFY voiceChanged)
    // One "• …" text per correction the backend made.
    Q_PROPERTY(QStringList corrections READ corrections NOTIFY voiceChanged)
    // Roles position, quantity, adjustable, title, details and note (empty when resolved).
    Q_PROPERTY(RowListModel *resultLines READ resultLines CONSTANT)
    // "Non riconosciuti: …"; empty when every phrase was understood.
    Q_PROPERTY(QString unresolvedText READ unresolvedText NOTIFY voiceChanged)

public:
    enum class Phase { Idle, Preparing, Listening, Interpreting, Result, Failed };
    Q_ENUM(Phase)

    // The program's context unless a test hands in its own.
    explicit VoiceOrderPageController(AppContext &app = AppContext::current(), QObject *parent = nullptr);
    ~VoiceOrderPageController() override;

    QString hint() const;
    Phase phase() const;
    bool listening() const { return voice().listening; }
    bool idle() const { return !voice().listening && !voice().processing; }
    QString statusText() const;
    QString transcript() const { return voice().transcript; }
    QString errorMessage() const;
    QString errorActionLabel() const;
    bool showsPreview() const;
    RowListModel *previewLines() { return &m_previewLines; }
    bool hasResult() const { return voice().result.has_value(); }
    QString parserLabel() const;
    QStringList corrections() const;
    RowListModel *resultLines() { return &m_resultLines; }
    QString unresolvedText() const;

    // Starts a new capture; a new one replaces transcript, preview, result and error.
    Q_INVOKABLE void record();
    // Reads the menu again after it failed to load.
    Q_INVOKABLE void retry();
    // The error's suggested action: a retry records again, any other leads away.
    Q_INVOKABLE void errorAction();
    // Every result line of the dish on `position` takes the new quantity, never below 1.
    Q_INVOKABLE void changeQuantity(int position, int delta);
    // Appends the recognised dishes to the draft as new lines and goes back; says so
    // when there is none.
    Q_INVOKABLE void addToOrder();

signals:
    void voiceChanged();

private:
    const VoiceOrderState &voice() const;
    void follow();
    void followVoice();
    void showVoice();

    std::shared_ptr<OrderDraftController> m_draft;
    // The restaurant's voice controller, kept alive by watching it while the page lives.
    QString m_voiceRestaurant;
    Subscription m_voiceWatch;
    std::shared_ptr<VoiceOrderController> m_voice;
    QMetaObject::Connection m_voiceConnection;
    QMetaObject::Connection m_noticeConnection;
    std::optional<MenuCatalog> m_catalog;
    // A line with its place in the list, which is the row's key.
    template <typename Line> struct Placed {
        int position = 0;
        Line line;
    };
    template <typename Line> static QList<Placed<Line>> placed(const QList<Line> &lines)
    {
        QList<Placed<Line>> rows;
        for (int position = 0; position < lines.size(); ++position)
            rows.append({position, lines.at(position)});
        return rows;
    }
    RecordListModel<Placed<ParsedOrderLine>> m_previewLines;
    RecordListModel<Placed<VoiceOrderLine>> m_resultLines;
    PageFollower<FamilyProvider<AsyncValue<MenuCatalog>>> m_catalogSource;
};

} // namespace orvenna
