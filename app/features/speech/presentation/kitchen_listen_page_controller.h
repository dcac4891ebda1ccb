#pragma once

#include "features/restaurant/application/page_follower.h"
#include "features/speech/application/speech_providers.h"
#include "shared/ui/page_controller.h"
#include "shared/ui/row_list_model.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace orvenna {

class AppContext;

// The kitchen's listening tab: switching listening on and off, the typed command, and
// the log of commands with the backend's answers. The controller behind it, with its
// log and a running capture, lives as long as the tab.
class KitchenListenPageController : public PageController {
    Q_OBJECT
    QML_ELEMENT
    // False without a current restaurant membership.
    Q_PROPERTY(bool hasSession READ hasSession NOTIFY sessionChanged)
    // From the press on, while the microphone opens too: pressing again stops.
    Q_PROPERTY(bool listening READ listening NOTIFY listenChanged)
    // Listening, and the microphone's audio flowing.
    Q_PROPERTY(bool hearing READ hearing NOTIFY listenChanged)
    // The listening card's title: preparing, listening or off.
    Q_PROPERTY(QString title READ title NOTIFY listenChanged)
    // A command is being carried out by the backend.
    Q_PROPERTY(bool processing READ processing NOTIFY listenChanged)
    // The words heard so far in the current capture.
    Q_PROPERTY(QString partialTranscript READ partialTranscript NOTIFY listenChanged)
    // The listening's failure, empty without one.
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY listenChanged)
    // The error suggests trying again.
    Q_PROPERTY(bool canRetry READ canRetry NOTIFY listenChanged)
    // The error is a typed command's: «Riprova» sends it again rather than listening.
    Q_PROPERTY(bool retrySends READ retrySends NOTIFY listenChanged)
    // Roles serial, command («…»), message, executed and time, newest first.
    Q_PROPERTY(RowListModel *log READ log CONSTANT)

public:
    // The program's context unless a test hands in its own.
    explicit KitchenListenPageController(AppContext &app = AppContext::current(), QObject *parent = nullptr);
    ~KitchenListenPageController() override;

    bool hasSession() const { return m_listen != nullptr; }
    bool listening() const { return listenState().listening; }
    bool hearing() const { return listenState().listening && !listenState().preparing; }
    QString title() const;
    bool processing() const { return listenState().processing; }
    QString partialTranscript() const { return listenState().partialTranscript; }
    QString errorMessage() const { return listenState().error ? listenState().error->message() : QString(); }
    bool canRetry() const;
    bool retrySends() const;
    RowListModel *log() { return &m_log; }

    Q_INVOKABLE void start();
    Q_INVOKABLE void stop();
    // Sends a typed command; false when it is blank and the field should keep it.
    Q_INVOKABLE bool send(const QString &text);
    // «Riprova»: the typed command again after its failure, otherwise listening.
    Q_INVOKABLE void retry();

signals:
    void sessionChanged();
    void listenChanged();

private:
    const KitchenListenState &listenState() const;
    void follow();
    void show();

    std::shared_ptr<KitchenListenController> m_listen;
    QMetaObject::Connection m_listenConnection;
    QMetaObject::Connection m_noticeConnection;
    // The last command typed since listening was last switched on.
    QString m_typed;
    RecordListModel<KitchenLogEntry> m_log;
    PageFollower<FamilyProvider<std::shared_ptr<KitchenListenController>>> m_source;
};

} // namespace orvenna
