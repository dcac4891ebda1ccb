#include "core/theme/app_color_scheme.h"
#include "core/theme/brand_gradient.h"
#include "core/theme/status_colors.h"

#include <QTest>

#include <cmath>
#include <functional>

using namespace orvenna;
using namespace Qt::StringLiterals;

namespace {

// WCAG 2: the minimum for body text, and for large text and icons.
constexpr double kText = 4.5;
constexpr double kLarge = 3.0;

double channel(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &colour)
{
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Every colour the pages draw with, in one theme.
struct Palette {
    ColorScheme scheme;
    StatusColors status;
    QColor card;
    QColor gradientEnd;
};

Palette paletteOf(Brightness brightness)
{
    const ColorScheme scheme = appColorScheme(brightness);
    const QGradientStops stops = brandGradient(scheme.primary, scheme.tertiary, scheme.secondary).stops();
    return {scheme, statusColors(brightness), cardSurface(scheme, brightness), stops.constLast().second};
}

// A status chip: its label in the colour, on the colour at 15 % over a card.
QColor chipUnder(const QColor &colour, const QColor &card)
{
    return lerpColor(card, colour, 0.15);
}

using Pick = std::function<QColor(const Palette &)>;

} // namespace

Q_DECLARE_METATYPE(Pick)
Q_DECLARE_METATYPE(orvenna::Brightness)

// Every pair of text or icon colour and the surface it is drawn on, in both themes.
class TestThemeContrast : public QObject {
    Q_OBJECT

private slots:
    void pairReads_data();
    void pairReads();
};

void TestThemeContrast::pairReads_data()
{
    QTest::addColumn<Brightness>("brightness");
    QTest::addColumn<Pick>("foreground");
    QTest::addColumn<Pick>("background");
    QTest::addColumn<double>("minimum");

    struct Pair {
        const char *name;
        Pick foreground;
        Pick background;
        double minimum;
    };
    const Pick surface = [](const Palette &p) { return p.scheme.surface; };
    const Pick card = [](const Palette &p) { return p.card; };
    const Pick dialog = [](const Palette &p) { return p.scheme.surfaceContainerHigh; };
    const QList<Pair> pairs{
        {"body on page", [](const Palette &p) { return p.scheme.onSurface; }, surface, kText},
        {"body on card", [](const Palette &p) { return p.scheme.onSurface; }, card, kText},
        {"body in dialog", [](const Palette &p) { return p.scheme.onSurface; }, dialog, kText},
        {"muted on page", [](const Palette &p) { return p.scheme.onSurfaceVariant; }, surface, kText},
        {"muted on card", [](const Palette &p) { return p.scheme.onSurfaceVariant; }, card, kText},
        {"muted in dialog", [](const Palette &p) { return p.scheme.onSurfaceVariant; }, dialog, kText},
        {"muted on order line", [](const Palette &p) { return p.scheme.onSurfaceVariant; },
            [](const Palette &p) { return p.scheme.surfaceContainerHigh; }, kText},
        {"primary on page", [](const Palette &p) { return p.scheme.primary; }, surface, kText},
        {"primary on card", [](const Palette &p) { return p.scheme.primary; }, card, kText},
        {"primary in dialog", [](const Palette &p) { return p.scheme.primary; }, dialog, kText},
        {"on primary", [](const Palette &p) { return p.scheme.onPrimary; },
            [](const Palette &p) { return p.scheme.primary; }, kText},
        {"on brand gradient end", [](const Palette &p) { return p.scheme.onPrimary; },
            [](const Palette &p) { return p.gradientEnd; }, kText},
        {"on primary container", [](const Palette &p) { return p.scheme.onPrimaryContainer; },
            [](const Palette &p) { return p.scheme.primaryContainer; }, kText},
        {"on secondary container", [](const Palette &p) { return p.scheme.onSecondaryContainer; },
            [](const Palette &p) { return p.scheme.secondaryContainer; }, kText},
        {"on tertiary container", [](const Palette &p) { return p.scheme.onTertiaryContainer; },
            [](const Palette &p) { return p.scheme.tertiaryContainer; }, kText},
        {"error on card", [](const Palette &p) { return p.scheme.error; }, card, kText},
        {"on error container", [](const Palette &p) { return p.scheme.onErrorContainer; },
            [](const Palette &p) { return p.scheme.errorContainer; }, kText},
        {"message bar", [](const Palette &p) { return p.scheme.onInverseSurface; },
            [](const Palette &p) { return p.scheme.inverseSurface; }, kText},
        {"message bar action", [](const Palette &p) { return p.scheme.inversePrimary; },
            [](const Palette &p) { return p.scheme.inverseSurface; }, kText},
        {"done step", [](const Palette &p) { return p.status.success; }, card, kText},
        {"done step mark", [](const Palette &p) { return p.status.onSuccessContainer; },
            [](const Palette &p) { return p.status.successContainer; }, kLarge},
        {"icon outline on page", [](const Palette &p) { return p.scheme.outline; }, surface, kLarge},
        {"icon outline on card", [](const Palette &p) { return p.scheme.outline; }, card, kLarge},
    };
    // Status chips: the label on its own tint over a card.
    const QList<std::pair<const char *, Pick>> chips{
        {"success", [](const Palette &p) { return p.status.success; }},
        {"warning", [](const Palette &p) { return p.status.warning; }},
        {"danger", [](const Palette &p) { return p.status.danger; }},
        {"info", [](const Palette &p) { return p.status.info; }},
        {"highlight", [](const Palette &p) { return p.status.highlight; }},
        {"primary", [](const Palette &p) { return p.scheme.primary; }},
        {"secondary", [](const Palette &p) { return p.scheme.secondary; }},
        {"tertiary", [](const Palette &p) { return p.scheme.tertiary; }},
        {"error", [](const Palette &p) { return p.scheme.error; }},
        {"grey", [](const Palette &p) { return p.scheme.onSurfaceVariant; }},
    };
    for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        const char *theme = brightness == Brightness::Dark ? "dark" : "light";
        for (const Pair &pair : pairs)
            QTest::addRow("%s, %s", theme, pair.name)
                << brightness << pair.foreground << pair.background << pair.minimum;
        for (const auto &[name, colour] : chips)
            QTest::addRow("%s, %s chip", theme, name) << brightness << colour
                                                     << Pick([colour](const Palette &p) {
                                                            return chipUnder(colour(p), p.card);
                                                        })
                                                     << kText;
    }
}

void TestThemeContrast::pairReads()
{
    QFETCH(Brightness, brightness);
    QFETCH(Pick, foreground);
    QFETCH(Pick, background);
    QFETCH(double, minimum);

    const Palette palette = paletteOf(brightness);
    const QColor fg = foreground(palette), bg = background(palette);
    const double ratio = contrast(fg, bg);
    QVERIFY2(ratio >= minimum,
        qPrintable(u"%1 on %2: %3:1, below %4:1"_s.arg(fg.name(), bg.name()).arg(ratio, 0, 'f', 2).arg(minimum)));
}

QTEST_GUILESS_MAIN(TestThemeContrast)
#include "tst_theme_contrast.moc"
