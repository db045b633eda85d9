// The two themes: the stored setting that selects one, the palette colours,
// and that the style sheet actually reaches the controls.

#include "ui/Theme.h"

#include "assets/fonts.h"
#include "ui/controls/DateField.h"
#include "ui/controls/IssueList.h"
#include "UiTestSupport.h"

#include <QImage>
#include <QPainter>
#include <QLabel>
#include <QStyle>

namespace plyx::ui {
namespace {

// Puts the application back as the other tests expect it.
class ThemeTest : public ::testing::Test {
protected:
    // Runs after each test here, also after one that an ASSERT ended early. The sheet and the
    // palette belong to the whole application, so without this a widget test running later in the
    // same process would still be drawn in the last theme applied.
    void TearDown() override
    {
        qApp->setStyleSheet(QString());
        // A default-built QPalette sets no colour role itself, so the roles come from the style or
        // platform again.
        QApplication::setPalette(QPalette());
    }
};

// The match is exact: a capital letter, a leading space, a translated word and an empty text all
// give the light theme, so a missing or damaged setting still selects a usable one.
TEST_F(ThemeTest, OnlyTheStoredTextDarkSelectsTheDarkTheme)
{
    EXPECT_EQ(themeFromSetting(QStringLiteral("dark")), Theme::Dark);
    for (const QString& other : {QStringLiteral("light"), QString(), QStringLiteral("Dark"), QStringLiteral(" dark"),
                                 QStringLiteral("тёмная")})
        EXPECT_EQ(themeFromSetting(other), Theme::Light) << other.toStdString();
    // The way back must give the very text the reader accepts, or a saved dark theme would return
    // as light: Dark gives "dark", which reads as Dark.
    EXPECT_EQ(themeSettingValue(Theme::Dark), QStringLiteral("dark"));
    EXPECT_EQ(themeSettingValue(Theme::Light), QStringLiteral("light"));
}

// The values are written out rather than derived, so changing a colour of a theme means changing
// it here too.
TEST_F(ThemeTest, PalettesCarryTheColoursOfBothThemes)
{
    const ThemePalette& light = themePalette(Theme::Light);
    EXPECT_EQ(light.page, QColor(QStringLiteral("#f2f3f0")));
    EXPECT_EQ(light.surface, QColor(QStringLiteral("#ffffff")));
    EXPECT_EQ(light.text, QColor(QStringLiteral("#16202a")));
    EXPECT_EQ(light.muted, QColor(QStringLiteral("#5f6b76")));
    EXPECT_EQ(light.border, QColor(QStringLiteral("#dde1e3")));
    EXPECT_EQ(light.primary, QColor(QStringLiteral("#0b6b7c")));
    EXPECT_EQ(light.danger, QColor(QStringLiteral("#b42318")));
    EXPECT_EQ(light.success, QColor(QStringLiteral("#217a45")));
    EXPECT_EQ(light.warningBackground, QColor(QStringLiteral("#fff3dc")));
    EXPECT_EQ(light.warningText, QColor(QStringLiteral("#7f4d00")));
    EXPECT_EQ(light.topBarBackground, QColor(QStringLiteral("#13262e")));
    EXPECT_EQ(light.topBarText, QColor(QStringLiteral("#e8f0f2")));

    const ThemePalette& dark = themePalette(Theme::Dark);
    EXPECT_EQ(dark.page, QColor(QStringLiteral("#0e1519")));
    EXPECT_EQ(dark.surface, QColor(QStringLiteral("#162127")));
    EXPECT_EQ(dark.text, QColor(QStringLiteral("#e6edf0")));
    EXPECT_EQ(dark.muted, QColor(QStringLiteral("#9aabb4")));
    EXPECT_EQ(dark.border, QColor(QStringLiteral("#2a3a42")));
    EXPECT_EQ(dark.primary, QColor(QStringLiteral("#4fc0cf")));
    EXPECT_EQ(dark.danger, QColor(QStringLiteral("#ff8a80")));
    EXPECT_EQ(dark.success, QColor(QStringLiteral("#6fd39a")));
    EXPECT_EQ(dark.warningBackground, QColor(QStringLiteral("#3d3018")));
    EXPECT_EQ(dark.warningText, QColor(QStringLiteral("#ffd27a")));
    EXPECT_EQ(dark.topBarBackground, QColor(QStringLiteral("#0a1013")));
    EXPECT_EQ(dark.topBarText, QColor(QStringLiteral("#e6edf0")));
}

// The sheet is searched for each colour as QColor::name() writes it, "#rrggbb" in lower case. The
// search is case-sensitive, so a sheet spelling the light primary as "#0B6B7C" would fail although
// the colour is the same. The palette's success and topBarText are not among the colours looked
// for.
TEST_F(ThemeTest, StyleSheetsAreCompleteAndDiffer)
{
    for (const Theme theme : {Theme::Light, Theme::Dark}) {
        const QString sheet = themeStyleSheet(theme);
        EXPECT_FALSE(sheet.contains(QLatin1Char('@'))) << "placeholder left";
        const ThemePalette& p = themePalette(theme);
        for (const QColor& c : {p.page, p.surface, p.text, p.muted, p.border, p.primary, p.danger, p.warningBackground,
                                p.warningText, p.topBarBackground})
            EXPECT_TRUE(sheet.contains(c.name())) << c.name().toStdString();
    }
    EXPECT_NE(themeStyleSheet(Theme::Light), themeStyleSheet(Theme::Dark));
}

// One call has to change the remembered theme, the palette, the sheet and the font together. The
// second call, with the light theme, shows that a running application can be switched and does not
// keep the first choice.
TEST_F(ThemeTest, ApplyingSetsFontPaletteAndSheet)
{
    applyTheme(*qApp, Theme::Dark);
    EXPECT_EQ(currentTheme(), Theme::Dark);
    EXPECT_EQ(currentPalette().page, themePalette(Theme::Dark).page);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), themePalette(Theme::Dark).page);
    EXPECT_EQ(qApp->styleSheet(), themeStyleSheet(Theme::Dark));
    // pixelSize() gives -1 for a font sized in points, so this also requires the size to be set in
    // pixels.
    EXPECT_EQ(QApplication::font().pixelSize(), 15);
    const QString family = assets::loadInterfaceFont();
    // Needed before the comparison: value(0) of an empty list is an empty string too, so a font
    // that failed to load could otherwise pass as equal.
    ASSERT_FALSE(family.isEmpty());
    EXPECT_EQ(QApplication::font().families().value(0), family);

    applyTheme(*qApp, Theme::Light);
    EXPECT_EQ(currentTheme(), Theme::Light);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), themePalette(Theme::Light).page);
}

// The findings' marks must not fall to the font's missing-glyph box on a
// system without a font that has them: drawn with the interface font, each
// differs from a character no font here has (a private-use one).
TEST_F(ThemeTest, FindingMarksAreDrawnWhateverFontsTheSystemHas)
{
    applyTheme(*qApp, Theme::Light);
    const QFont font = QApplication::font();
    // Order matters: the interface font is asked first, and the symbol font only supplies the
    // characters it lacks.
    ASSERT_EQ(font.families().size(), 2);
    EXPECT_EQ(font.families().value(1), assets::loadSymbolFont());

    // Same size, rectangle, font and colours for each character, so two pictures can differ only
    // by the glyph drawn.
    const auto draw = [&](char32_t mark) {
        QImage image(48, 48, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRect(0, 0, 48, 48), Qt::AlignCenter, QString::fromUcs4(&mark, 1));
        return image;
    };
    const QImage missing = draw(U'\uE000');
    for (const char32_t mark : {U'\u26D4', U'\u26A0', U'\u2713'})
        EXPECT_NE(draw(mark), missing) << "U+" << std::hex << static_cast<unsigned>(mark);
}

// The colours are read from rendered pixels, because a sheet can hold the right colour and still
// not match the control. Each theme gets a new window, built after the theme is applied and
// destroyed with its controls at the end of the pass, so neither focus nor typed text carries
// over.
TEST_F(ThemeTest, InvalidDateAndIssueLinesTakeTheThemeColours)
{
    for (const Theme theme : {Theme::Light, Theme::Dark}) {
        applyTheme(*qApp, theme);
        const ThemePalette& p = themePalette(theme);
        test::HostWindow host(QSize(400, 200));
        auto* date = host.add(new DateField);
        auto* issues = host.add(new IssueList);
        issues->setIssues({Issue{IssueLevel::Warning, QStringLiteral("Мало экипажей"), std::nullopt, std::nullopt}});
        ASSERT_TRUE(host.show());

        // Grabs anew on each call, since the border changes during the test. Column 0 at half
        // height lies on the left edge, away from the corners.
        auto leftBorder = [&] {
            const QImage image = date->grab().toImage();
            return image.pixelColor(0, image.height() / 2);
        };
        // The first field of a freshly activated window may hold the focus.
        EXPECT_EQ(leftBorder(), date->hasFocus() ? p.primary : p.border);
        // Day 31 of month 02 exists in no year, so the typed digits make the field invalid. The
        // danger colour must then show even if the field has the focus, which would otherwise give
        // the primary one.
        QTest::keyClicks(date, QStringLiteral("3102"));
        ASSERT_TRUE(date->isInvalid());
        EXPECT_EQ(leftBorder(), p.danger);

        auto* line = issues->findChild<QLabel*>(QStringLiteral("issueLabel"));
        ASSERT_NE(line, nullptr);
        const QImage image = line->grab().toImage();
        // Two pixels below the top edge, to hit the label's background rather than its text.
        EXPECT_EQ(image.pixelColor(image.width() / 2, 2), p.warningBackground);
    }
}

} // namespace
} // namespace plyx::ui
