#include "store/step_aside.h"

#include <QTimer>

#include <coroutine>
#include <memory>

namespace orvenna::server {

namespace {

// Resumes at the event loop's next turn, after what is ready to be served.
struct NextTurn {
    QObject &context;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) const
    {
        QTimer::singleShot(0, &context, [waiting] { waiting.resume(); });
    }
    void await_resume() const noexcept { }
};

} // namespace

QCoro::Task<bool> stepAside(Database &db, Transaction &transaction, QObject &context)
{
    auto undone = std::make_shared<bool>(false);
    db.setSteppedAside([&transaction, undone] {
        *undone = true;
        transaction.rollback();
    });
    co_await NextTurn{context};
    db.setSteppedAside({});
    co_return !*undone;
}

} // namespace orvenna::server
