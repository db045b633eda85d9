#include "assets/fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

// The bundled fonts must load from the resources alone, with Cyrillic glyphs,
// whatever the machine has installed.
TEST(Fonts, BundledFamiliesLoadWithCyrillic)
{
    struct Case {
        QString family;
        QString expected;
        QList<int> weights;
    };
    const std::vector<Case> cases = {
        {plyx::assets::loadDocumentFont(), QStringLiteral("Roboto"), {QFont::Normal, QFont::Medium}},
        {plyx::assets::loadInterfaceFont(), QStringLiteral("Golos Text"),
         {QFont::Normal, QFont::Medium, QFont::DemiBold, QFont::Bold}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        ASSERT_EQ(c.family, c.expected);
        for (int weight : c.weights) {
            QFont font(c.family);
            font.setWeight(static_cast<QFont::Weight>(weight));
            // The interface font comes in several Unicode-range files; what matters is
            // that laid-out Russian text is drawn with the bundled family itself.
            QTextLayout layout(QStringLiteral("Жёлтый щит — Ёлкин, Ķ"), font);
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            const QList<QGlyphRun> runs = layout.glyphRuns();
            ASSERT_FALSE(runs.isEmpty());
            for (const QGlyphRun& run : runs) {
                EXPECT_EQ(run.rawFont().familyName(), c.expected);
                EXPECT_EQ(run.rawFont().weight(), weight);
            }
        }
    }
    QFont italic(QStringLiteral("Roboto"));
    italic.setItalic(true);
    italic.setWeight(QFont::Medium);
    const QRawFont raw = QRawFont::fromFont(italic);
    EXPECT_EQ(raw.style(), QFont::StyleItalic);
    EXPECT_EQ(raw.weight(), QFont::Medium);
}

} // namespace
