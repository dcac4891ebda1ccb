// An order's way to a kitchen board that has been idle for three access-token
// lifetimes, next to the same way on a board that has just shown an order: from the
// dining room's program being told that the server took the order to the board's program
// showing its card. Both programs are real and run as processes of their own (the long
// evening's stations); the server's tokens last 20 s, so that the idle board has lived
// through three token refreshes and its channel through three token ends.

#include "evening_floor.h"
#include "percentile.h"

#include <QCoreApplication>
#include <QTest>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int kTokenSeconds = 20;
constexpr int kWarmRounds = 10;
constexpr int kIdleRounds = 2;

// Milliseconds from the dining room's "sent" to the board's card, or -1.
double sendAndSee(EveningFloor &floor, const QString &note)
{
    const std::optional<StationProcess::Line> sent = floor.order(note);
    if (!sent || !sent->text.startsWith(u"sent"_s))
        return -1;
    const std::optional<qint64> seen = floor.seenAt(note, 60000);
    return seen ? double(*seen - sent->atMs) : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    EveningFloor floor(kTokenSeconds);
    QString problem;
    if (!floor.open(&problem)) {
        std::fprintf(stderr, "%s\n", qPrintable(problem));
        return 1;
    }
    QList<double> warm;
    QList<double> idle;
    int count = 0;
    for (int round = 0; round < kIdleRounds; ++round) {
        for (int i = 0; i < kWarmRounds; ++i) {
            warm.append(sendAndSee(floor, u"warm-%1"_s.arg(++count)));
            QTest::qWait(200);
        }
        QTest::qWait(3 * kTokenSeconds * 1000);
        idle.append(sendAndSee(floor, u"idle-%1"_s.arg(++count)));
    }
    if (warm.contains(-1) || idle.contains(-1)) {
        std::fprintf(stderr, "an order did not reach the board\n");
        return 1;
    }
    const double warmMedian = percentile(warm, 0.5);
    const double idleWorst = *std::max_element(idle.cbegin(), idle.cend());
    std::printf("order -> card on a board idle for %d s (3 token lifetimes), worst of %d: %.0f ms (goal < 2000 ms)\n",
        3 * kTokenSeconds, kIdleRounds, idleWorst);
    std::printf("order -> card on a board that just showed one, median of %lld: %.0f ms\n", qlonglong(warm.size()),
        warmMedian);
    std::printf("ratio idle / warm: %.2f\n", idleWorst / std::max(warmMedian, 1.0));
    return 0;
}
