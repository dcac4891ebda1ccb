#pragma once

#include <QObject>

#include <functional>

namespace orvenna::server {

// Work that the thread serving everyone does in rounds of a bounded size: a round runs
// at once when asked for, and each next one is posted behind the requests and socket
// input that came meanwhile, until a round says nothing is left. At most one round is
// posted at a time; it sees whatever work was added since.
class PostedRounds : public QObject {
    Q_OBJECT

public:
    // Does a bounded share of the work; returns whether any is left.
    using Round = std::function<bool()>;

    explicit PostedRounds(Round round, QObject *parent = nullptr);

    // A round now, unless one is already posted.
    void runNow();
    // The next round posted, unless one already is.
    void post();

private:
    void runPosted();
    void run();

    Round m_round;
    bool m_posted = false;
};

} // namespace orvenna::server
