#pragma once

#include "core/state/subscription.h"

#include "shared/ui/page_controller.h"

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace orvenna {

class AppContext;
struct RestaurantSession;

// The settings page: the restaurant's name, join code and outgoing thresholds, the
// speech recogniser, the theme, the legal pages, the devices (the owner's), account
// deletion and sign-out.
class SettingsPageController : public PageController {
    Q_OBJECT
    QML_ELEMENT
    // The program's version, "1.0.0".
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString restaurantName READ restaurantName NOTIFY restaurantNameChanged)
    // The restaurant's time zone, such as "Europe/Rome".
    Q_PROPERTY(QString timezone READ timezone NOTIFY timezoneChanged)
    // The code others join the restaurant with.
    Q_PROPERTY(QString joinCode READ joinCode NOTIFY joinCodeChanged)
    // Minutes after which a dish waiting to be served turns orange, then red.
    Q_PROPERTY(int warningMinutes READ warningMinutes NOTIFY warningMinutesChanged)
    Q_PROPERTY(int dangerMinutes READ dangerMinutes NOTIFY dangerMinutesChanged)
    // The «Dati legali» as stored: companyName, vatNumber, address and pec (empty when not given).
    Q_PROPERTY(QVariantMap legalDetails READ legalDetails NOTIFY legalDetailsChanged)
    // The member may rename the restaurant and change its thresholds and legal details.
    Q_PROPERTY(bool canManage READ canManage NOTIFY canManageChanged)
    // The member owns the restaurant (and alone sees its devices).
    Q_PROPERTY(bool isOwner READ isOwner NOTIFY isOwnerChanged)
    // The recogniser stored in the preferences; the device's own until known.
    Q_PROPERTY(SpeechChoice speechProvider READ speechProvider NOTIFY speechProviderChanged)
    // The theme the program shows now.
    Q_PROPERTY(ThemeChoice themeMode READ themeMode NOTIFY themeModeChanged)

public:
    enum class SpeechChoice { Device, Cloud };
    Q_ENUM(SpeechChoice)

    static QString version();
    enum class ThemeChoice { Light, Dark, System };
    Q_ENUM(ThemeChoice)

    // The program's context unless a test hands in its own.
    explicit SettingsPageController(AppContext &app = AppContext::current(), QObject *parent = nullptr);
    ~SettingsPageController() override;

    QString restaurantName() const { return m_restaurantName; }
    QString timezone() const { return m_timezone; }
    QString joinCode() const { return m_joinCode; }
    int warningMinutes() const { return m_warningMinutes; }
    int dangerMinutes() const { return m_dangerMinutes; }
    QVariantMap legalDetails() const { return m_legalDetails; }
    bool canManage() const { return m_canManage; }
    bool isOwner() const { return m_isOwner; }
    SpeechChoice speechProvider() const { return m_speechProvider; }
    ThemeChoice themeMode() const { return m_themeMode; }

    // A name that is empty once trimmed changes nothing.
    Q_INVOKABLE void rename(const QString &name);
    // The typed minutes; a text that is not a whole number keeps the current value. A
    // pair with orange not before red is refused in the message bar and nothing is stored.
    Q_INVOKABLE void saveThresholds(const QString &warning, const QString &danger);
    // Stores the restaurant's legal details as typed (an empty field is "not given"); a
    // malformed VAT number or PEC is refused in the message bar and nothing is stored.
    Q_INVOKABLE void saveLegalDetails(
        const QString &companyName, const QString &vatNumber, const QString &address, const QString &pec);
    Q_INVOKABLE void copyJoinCode();
    Q_INVOKABLE void chooseSpeechProvider(SpeechChoice choice);
    Q_INVOKABLE void chooseTheme(ThemeChoice choice);
    // Says the kitchen's confirmation aloud, as a cook would hear it.
    Q_INVOKABLE void speakTestPhrase();
    // Deletes the account when `typed`, trimmed and in capitals, is "ELIMINA"; otherwise
    // nothing happens. Then signs out and opens the sign-in page.
    Q_INVOKABLE void deleteAccount(const QString &typed);
    Q_INVOKABLE void signOut();
    Q_INVOKABLE void openDevices();
    Q_INVOKABLE void openStatistics();
    Q_INVOKABLE void openPrivacy();
    Q_INVOKABLE void openTerms();

    // Whether the word typed in the deletion dialog confirms it.
    static bool confirmsDeletion(const QString &typed);

signals:
    void restaurantNameChanged();
    void timezoneChanged();
    void joinCodeChanged();
    void warningMinutesChanged();
    void dangerMinutesChanged();
    void legalDetailsChanged();
    void canManageChanged();
    void isOwnerChanged();
    void speechProviderChanged();
    void themeModeChanged();

private:
    void showSession();
    void showRestaurant(const RestaurantSession &session);
    void showSpeechProvider();
    void showThemeMode();
    QCoro::Task<> runDeleteAccount();
    QCoro::Task<> runSignOut();
    QCoro::Task<> runSpeakTestPhrase();

    Subscription m_session;
    Subscription m_speechSource;
    Subscription m_themeSource;
    QString m_restaurantName;
    QString m_timezone;
    QString m_joinCode;
    int m_warningMinutes = 0;
    int m_dangerMinutes = 0;
    QVariantMap m_legalDetails;
    bool m_canManage = false;
    bool m_isOwner = false;
    SpeechChoice m_speechProvider = SpeechChoice::Device;
    ThemeChoice m_themeMode = ThemeChoice::Light;
};

} // namespace orvenna
