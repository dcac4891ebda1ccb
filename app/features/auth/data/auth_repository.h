#pragma once

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace orvenna {

class SupabaseClient;
class UrlLauncher;

struct RegistrationOutcome {
    // True when the account must still be confirmed with the code sent by e-mail.
    bool requiresEmailVerification = false;
};

// What a join form sends: the account fields only when nobody is signed in.
struct JoinRequest {
    QString deviceName;
    std::optional<QString> email;
    QString invitationCode;
    QString joinCode;
    std::optional<QString> password;
    QString platform;
};

// Where accounts are created, opened, confirmed, closed and deleted, and where a user
// creates or joins a restaurant. Stateless beyond the backend client; every failure
// leaves as an AppException, except signOut's.
class AuthRepository {
public:
    static constexpr QLatin1StringView signInRedirect{"io.supabase.orvenna://login-callback"};

    AuthRepository(SupabaseClient &client, std::shared_ptr<UrlLauncher> launcher);

    QCoro::Task<> signIn(QString email, QString password);
    // Returns once the browser was asked to open; the callback link finishes the sign-in.
    QCoro::Task<> signInWithGoogle();
    QCoro::Task<RegistrationOutcome> registerRestaurant(
        QString email, QString ownerName, QString password, QString phone, QString restaurantName);
    QCoro::Task<> verifySignupOtp(QString code, QString email);
    QCoro::Task<> resendSignupOtp(QString email);
    QCoro::Task<> sendPasswordReset(QString email);
    QCoro::Task<> signOut();
    QCoro::Task<> deleteAccount();
    QCoro::Task<> createRestaurantForCurrentUser(QString ownerName, QString restaurantName);
    // Both codes go out trimmed and in capitals, however they were typed.
    QCoro::Task<> joinRestaurant(JoinRequest request);
    // Completes a browser sign-in from the link the operating system handed over.
    QCoro::Task<> handleSignInCallback(QUrl link);

private:
    SupabaseClient &m_client;
    std::shared_ptr<UrlLauncher> m_launcher;
};

} // namespace orvenna
