/*
 * Compares the colour maths with fixed reference values: RGB to hue, chroma and tone, the tones of
 * one palette, and roles of the light and dark schemes grown from a seed. A sweep over an RGB grid
 * checks that converting to Hct and back loses nothing. The last test ties the app's own schemes
 * to the brand seed.
 */
#include "core/theme/app_color_scheme.h"
#include "core/theme/hct.h"
#include "core/theme/tonal_palette.h"

#include <QTest>

using namespace orvenna;
using namespace Qt::StringLiterals;

namespace {

// QColor::fromRgb ignores the alpha byte of a QRgb and returns an opaque colour, so the leading FF
// in the literals below has no effect on comparisons.
QColor color(QRgb rgb)
{
    return QColor::fromRgb(rgb);
}

} // namespace

class TestColorScheme : public QObject {
    Q_OBJECT

private slots:
    void hctOfColour_data();
    void hctOfColour();
    void paletteTone_data();
    void paletteTone();
    void colourSurvivesRoundTrip();
    void schemeRole_data();
    void schemeRole();
    void appSchemeOverridesLightSurfacesOnly();
};

void TestColorScheme::hctOfColour_data()
{
    QTest::addColumn<QRgb>("rgb");
    QTest::addColumn<double>("hue");
    QTest::addColumn<double>("chroma");
    QTest::addColumn<double>("tone");

    QTest::newRow("red") << QRgb(0xFFFF0000) << 27.408 << 113.357 << 53.233;
    QTest::newRow("green") << QRgb(0xFF00FF00) << 142.139 << 108.410 << 87.737;
    QTest::newRow("blue") << QRgb(0xFF0000FF) << 282.788 << 87.230 << 32.303;
    // White is not neutral in this model: it keeps a chroma of 2.869, and with it a hue, while
    // black has zero for all three.
    QTest::newRow("white") << QRgb(0xFFFFFFFF) << 209.492 << 2.869 << 100.0;
    QTest::newRow("black") << QRgb(0xFF000000) << 0.0 << 0.0 << 0.0;
}

void TestColorScheme::hctOfColour()
{
    QFETCH(QRgb, rgb);
    QFETCH(double, hue);
    QFETCH(double, chroma);
    QFETCH(double, tone);

    const Hct hct = Hct::fromRgb(rgb);
    // The expected figures have three decimals, so the tolerance of 0.001 absorbs their rounding.
    // The message prints the value obtained, which QVERIFY2 would not show by itself.
    QVERIFY2(qAbs(hct.hue() - hue) < 0.001, qPrintable(QString::number(hct.hue(), 'f', 4)));
    QVERIFY2(qAbs(hct.chroma() - chroma) < 0.001, qPrintable(QString::number(hct.chroma(), 'f', 4)));
    QVERIFY2(qAbs(hct.tone() - tone) < 0.001, qPrintable(QString::number(hct.tone(), 'f', 4)));
}

void TestColorScheme::paletteTone_data()
{
    QTest::addColumn<double>("tone");
    QTest::addColumn<QColor>("expected");

    // Pure blue's chroma is out of gamut at every other tone, so most rows end in the
    // search along the gamut boundary.
    QTest::newRow("0") << 0.0 << color(0xFF000000);
    QTest::newRow("3") << 3.0 << color(0xFF00003C);
    QTest::newRow("10") << 10.0 << color(0xFF00006E);
    // Blue's own tone is 32.303, so tone 30 is still a nearly pure blue, while tone 40 can only
    // get lighter by adding red and green.
    QTest::newRow("30") << 30.0 << color(0xFF0000EF);
    QTest::newRow("40") << 40.0 << color(0xFF343DFF);
    QTest::newRow("90") << 90.0 << color(0xFFE0E0FF);
    QTest::newRow("99") << 99.0 << color(0xFFFFFBFF);
    QTest::newRow("100") << 100.0 << color(0xFFFFFFFF);
}

void TestColorScheme::paletteTone()
{
    QFETCH(double, tone);
    QFETCH(QColor, expected);

    // Only the hue and chroma of blue go into the palette; the tone comes from the data row.
    const Hct blue = Hct::fromRgb(0xFF0000FF);
    QCOMPARE(color(TonalPalette(blue.hue(), blue.chroma()).tone(tone)), expected);
}

void TestColorScheme::colourSurvivesRoundTrip()
{
    // 255 is 17 times 15, so each channel takes 18 values including both ends, which makes 5832
    // colours in all.
    for (int red = 0; red < 256; red += 15) {
        for (int green = 0; green < 256; green += 15) {
            for (int blue = 0; blue < 256; blue += 15) {
                const QRgb rgb = qRgb(red, green, blue);
                const Hct hct = Hct::fromRgb(rgb);
                const QRgb back = Hct::from(hct.hue(), hct.chroma(), hct.tone()).toRgb();
                // The match is exact: one step of difference in a single channel fails, and the
                // message names both colours.
                QVERIFY2(back == rgb, qPrintable(color(rgb).name() + u" became "_s + color(back).name()));
            }
        }
    }
}

void TestColorScheme::schemeRole_data()
{
    QTest::addColumn<QColor>("actual");
    QTest::addColumn<QColor>("expected");

    // The schemes are built while the rows are collected, so schemeRole() only has to compare. The
    // seed is not copied into the roles: pure blue gives the muted primary 555992.
    const ColorScheme light = ColorScheme::fromSeed(0xFF0000FF, Brightness::Light);
    QTest::newRow("light primary") << light.primary << color(0xFF555992);
    QTest::newRow("light onPrimary") << light.onPrimary << color(0xFFFFFFFF);
    QTest::newRow("light primaryContainer") << light.primaryContainer << color(0xFFE0E0FF);
    QTest::newRow("light onPrimaryContainer") << light.onPrimaryContainer << color(0xFF11144B);
    QTest::newRow("light onTertiary") << light.onTertiary << color(0xFFFFFFFF);
    QTest::newRow("light surface") << light.surface << color(0xFFFBF8FF);
    QTest::newRow("light onSurface") << light.onSurface << color(0xFF1B1B21);

    const ColorScheme dark = ColorScheme::fromSeed(0xFF0000FF, Brightness::Dark);
    QTest::newRow("dark primary") << dark.primary << color(0xFFBEC2FF);
    QTest::newRow("dark primaryContainer") << dark.primaryContainer << color(0xFF3E4278);
    // The same colour as the light primaryContainer: between the two schemes it changes from
    // background to content.
    QTest::newRow("dark onPrimaryContainer") << dark.onPrimaryContainer << color(0xFFE0E0FF);
    QTest::newRow("dark onSecondary") << dark.onSecondary << color(0xFF2E2F42);
    QTest::newRow("dark onTertiary") << dark.onTertiary << color(0xFF46263B);
    QTest::newRow("dark onTertiaryContainer") << dark.onTertiaryContainer << color(0xFFFFD8EE);
    QTest::newRow("dark onError") << dark.onError << color(0xFF690005);
    QTest::newRow("dark surface") << dark.surface << color(0xFF131318);
    QTest::newRow("dark onSurface") << dark.onSurface << color(0xFFE4E1E9);
}

void TestColorScheme::schemeRole()
{
    QFETCH(QColor, actual);
    QFETCH(QColor, expected);
    QCOMPARE(actual, expected);
}

void TestColorScheme::appSchemeOverridesLightSurfacesOnly()
{
    // Four surfaces are replaced on top of the seeded scheme and the schemes are then compared
    // whole, so an override added to appColorScheme for another compared role must be added here
    // too.
    ColorScheme light = ColorScheme::fromSeed(kBrandSeed, Brightness::Light);
    light.surface = color(0xFFFAF6F1);
    light.surfaceContainerLowest = color(0xFFFFFFFF);
    light.surfaceContainerLow = color(0xFFF4EDE5);
    light.surfaceContainerHighest = color(0xFFEDE2D7);
    QVERIFY(appColorScheme(Brightness::Light) == light);

    QVERIFY(appColorScheme(Brightness::Dark) == ColorScheme::fromSeed(kBrandSeed, Brightness::Dark));
}

QTEST_GUILESS_MAIN(TestColorScheme)
#include "tst_color_scheme.moc"
