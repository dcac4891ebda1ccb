#include "features/speech/domain/menu_matcher.h"
#include "features/speech/domain/order_intent_parser.h"
#include "features/speech/domain/text_normalizer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace orvenna;
using namespace Qt::StringLiterals;

namespace {

// 20 bases × 15 qualifiers: a large restaurant's menu.
QList<MenuItem> makeMenu()
{
    const QStringList bases{
        u"Spaghetti"_s,
        u"Risotto"_s,
        u"Pizza"_s,
        u"Tagliata"_s,
        u"Penne"_s,
        u"Linguine"_s,
        u"Gnocchi"_s,
        u"Lasagne"_s,
        u"Ravioli"_s,
        u"Tortelli"_s,
        u"Bistecca"_s,
        u"Filetto"_s,
        u"Insalata"_s,
        u"Bruschetta"_s,
        u"Polenta"_s,
        u"Orecchiette"_s,
        u"Trofie"_s,
        u"Pappardelle"_s,
        u"Fettuccine"_s,
        u"Tiramisù"_s,
    };
    const QStringList qualifiers{
        u"alla carbonara"_s,
        u"ai funghi porcini"_s,
        u"con rucola e grana"_s,
        u"al pomodoro"_s,
        u"alla norma"_s,
        u"al pesto"_s,
        u"con zafferano"_s,
        u"ai frutti di mare"_s,
        u"all'amatriciana"_s,
        u"al tartufo"_s,
        u"con salsiccia"_s,
        u"alle vongole"_s,
        u"ai quattro formaggi"_s,
        u"con verdure grigliate"_s,
        u"alla boscaiola"_s,
    };
    QList<MenuItem> menu;
    for (const QString &base : bases) {
        for (const QString &qualifier : qualifiers) {
            MenuItem item;
            item.id = QString::number(menu.size());
            item.name = base + u' ' + qualifier;
            menu.append(item);
        }
    }
    return menu;
}

const QList<MenuItem> kMenu = makeMenu();

// Twenty spoken words: four dishes, a removal and an addition.
const QString kOrder = u"due spaghetti alla carbonara senza pepe e una pizza ai funghi porcini, "
                       u"tre risotti con zafferano e un tiramisu classico"_s;

const QString kQuery = u"spaghetti alla carbonara"_s;

QStringList normalisedNames()
{
    QStringList names;
    for (const MenuItem &item : kMenu)
        names.append(normalizeItalian(item.name));
    return names;
}

// The dish names the parser looks up for kOrder.
QStringList spokenNames()
{
    QStringList names;
    for (const QString &segment : splitSegments(kOrder)) {
        const QString name = detail::parseSegment(segment).name;
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

void levenshteinFloorForMatch(benchmark::State &state)
{
    const QStringList names = normalisedNames();
    const QString query = normalizeItalian(kQuery);
    for (auto _ : state) {
        for (const QString &name : names)
            benchmark::DoNotOptimize(levenshtein(query, name));
    }
}

void matchMenuItemOverMenu(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(matchMenuItem(kQuery, kMenu));
}

void levenshteinFloorForParse(benchmark::State &state)
{
    const QStringList names = normalisedNames();
    const QStringList spoken = spokenNames();
    for (auto _ : state) {
        for (const QString &query : spoken) {
            for (const QString &name : names)
                benchmark::DoNotOptimize(levenshtein(query, name));
        }
    }
}

void parseOrderIntentOfOrder(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(parseOrderIntent(kOrder, kMenu));
}

BENCHMARK(levenshteinFloorForMatch);
BENCHMARK(matchMenuItemOverMenu);
BENCHMARK(levenshteinFloorForParse);
BENCHMARK(parseOrderIntentOfOrder);

// Prints as usual and keeps each benchmark's CPU time per iteration.
class TimeKeepingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0)
                seconds[run.benchmark_name()] = run.cpu_accumulated_time / double(run.iterations);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, double> seconds;
};

void printRatio(
    const TimeKeepingReporter &reporter, const char *label, const std::string &measured, const std::string &floor)
{
    const auto m = reporter.seconds.find(measured);
    const auto f = reporter.seconds.find(floor);
    if (m == reporter.seconds.end() || f == reporter.seconds.end() || f->second <= 0.0)
        return;
    std::printf("%s: %.2f us per call, levenshtein floor: %.2f us\n", label, m->second * 1e6, f->second * 1e6);
    std::printf("%s / levenshtein floor: %.2fx\n", label, m->second / f->second);
}

} // namespace

int main(int argc, char **argv)
{
    if (kOrder.split(u' ', Qt::SkipEmptyParts).size() != 20) {
        std::fprintf(stderr, "the spoken order must hold 20 words\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TimeKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    printRatio(reporter, "matchMenuItem", "matchMenuItemOverMenu", "levenshteinFloorForMatch");
    printRatio(reporter, "parseOrderIntent", "parseOrderIntentOfOrder", "levenshteinFloorForParse");
    return 0;
}
