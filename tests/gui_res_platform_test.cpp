// Fonts for the template faces, the language of Qt's own texts, and the
// program's pictures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

#include "platform/gui/fonts.h"
#include "platform/gui/guilang.h"
#include "platform/gui/resimage.h"
#include "platform/resload.h"
#include "res/resource.h"

namespace {

// The families come from scripts/install-deps; a missing one is a failure.
TEST(TemplateFonts, FacesMapToTheInstalledFamilies)
{
    // The first three families are fixed names. MS Sans Serif is expected to become the system's
    // general font, which differs between machines, so its name is asked for at run time.
    struct {
        const char* pszFace;
        int nPointSize;
        QString family;
    } const cases[] = {
        {"ＭＳ Ｐゴシック", 9, QStringLiteral("IPAPGothic")},
        {"ＭＳ ゴシック", 9, QStringLiteral("IPAGothic")},
        {"Courier New", 8, QStringLiteral("Liberation Mono")},
        {"MS Sans Serif", 8,
         QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszFace);
        const QFont font = MapTemplateFont(c.pszFace, c.nPointSize);
        EXPECT_EQ(font.pointSize(), c.nPointSize);
        // QFont only repeats what was requested, while QFontInfo tells which font the system
        // really chose. A family that is not installed shows up here as a different name.
        const QFontInfo info(font);
        EXPECT_EQ(info.family(), c.family);
    }
    // As the faces they stand for, the one has letters of one width, the
    // other proportional ones.
    const QFontMetrics gothic(MapTemplateFont("ＭＳ ゴシック", 9));
    // The narrowest and the widest usual letter having the same advance shows a fixed pitch; the
    // proportional face below must keep them apart.
    EXPECT_EQ(gothic.horizontalAdvance(QLatin1Char('i')),
              gothic.horizontalAdvance(QLatin1Char('W')));
    const QFontMetrics pgothic(MapTemplateFont("ＭＳ Ｐゴシック", 9));
    EXPECT_LT(pgothic.horizontalAdvance(QLatin1Char('i')),
              pgothic.horizontalAdvance(QLatin1Char('W')));
    // A face the mapping does not know keeps its name.
    EXPECT_EQ(MapTemplateFont("Some Face", 10).family(), QStringLiteral("Some Face"));
}

// Windows has the template's own faces: they are asked for first there,
// the Debian fonts only after them.
TEST(TemplateFonts, TheTemplateFaceComesFirstOnWindowsOnly)
{
    // MS Sans Serif is not in this list, since it maps to the system's general font and not to a
    // named replacement.
    for (const char* face : {"ＭＳ Ｐゴシック", "ＭＳ ゴシック", "Courier New"}) {
        SCOPED_TRACE(face);
        const QStringList families = MapTemplateFont(face, 9).families();
        // An ASSERT, because first() on an empty list is not allowed.
        ASSERT_FALSE(families.isEmpty());
#ifdef _WIN32
        EXPECT_EQ(families.first(), QString::fromUtf8(face));
        EXPECT_GT(families.size(), 1); // a Debian font after it
#else
        // Elsewhere the Windows face must not appear at any place in the list, not merely not at
        // the front.
        EXPECT_FALSE(families.contains(QString::fromUtf8(face)));
#endif
    }
}

// Puts the resource language and Qt's translation back after a test.
class GuiLanguage : public ::testing::Test {
protected:
    // Runs after each test, even one that an ASSERT ended early. The language is set before the
    // install, because the install follows the language set at that moment.
    ~GuiLanguage() override
    {
        SetResourceLanguage(m_saved);
        InstallResourceLanguage();
    }
    // Reads the text Qt itself gives a standard button, without showing the box. The box is built
    // anew on each call, so its text follows the translator installed by then.
    static QString CancelText()
    {
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        return box.button(QMessageBox::Cancel)->text();
    }

    // Initialised when the fixture is built, before the test body changes the language.
    ResLanguage m_saved = GetResourceLanguage();
};

TEST_F(GuiLanguage, JapaneseLoadsQtsJapaneseTexts)
{
    SetResourceLanguage(ResLanguage::Japanese);
    QTranslator* pTranslator = InstallResourceLanguage();
    ASSERT_NE(pTranslator, nullptr);
    // Only the end of the path is compared, as the folder of Qt's translations differs between
    // systems.
    EXPECT_TRUE(pTranslator->filePath().endsWith(QStringLiteral("/qtbase_ja.qm")))
        << pTranslator->filePath().toStdString();
    EXPECT_EQ(CancelText(), QStringLiteral("キャンセル"));
    // Installing again replaces the translator rather than stacking a second.
    QTranslator* pAgain = InstallResourceLanguage();
    ASSERT_NE(pAgain, nullptr);
    // Counts the translators that belong to the application object. Two installs must leave one; a
    // second would mean that the old one was never removed.
    EXPECT_EQ(QCoreApplication::instance()->findChildren<QTranslator*>().size(), 1);
}

TEST_F(GuiLanguage, EnglishRemovesThem)
{
    // Japanese is installed first so that there is a translator to take away; starting with
    // English would prove nothing.
    SetResourceLanguage(ResLanguage::Japanese);
    ASSERT_NE(InstallResourceLanguage(), nullptr);
    SetResourceLanguage(ResLanguage::English);
    // Null is the normal answer for English, whose texts are built into Qt, and not a sign of
    // failure.
    EXPECT_EQ(InstallResourceLanguage(), nullptr);
    EXPECT_EQ(CancelText(), QStringLiteral("Cancel"));
    EXPECT_TRUE(QCoreApplication::instance()->findChildren<QTranslator*>().isEmpty());
}

TEST(Pictures, IconHasItsTwoSizes)
{
    const QIcon icon = LoadIconResource(IDR_MAINFRAME);
    ASSERT_FALSE(icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(32, 32)));
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
    for (int nSize : {32, 16}) {
        const QImage image = icon.pixmap(QSize(nSize, nSize)).toImage();
        EXPECT_EQ(image.size(), QSize(nSize, nSize));
        // The corner must be fully transparent and the centre, such as (16, 16) in the large size,
        // fully opaque. A lost mask would fail the first check and an empty picture the second.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << nSize; // transparent corner
        EXPECT_EQ(qAlpha(image.pixel(nSize / 2, nSize / 2)), 255) << nSize;
    }
    // The id of a bitmap gives a null icon, so the two kinds of picture are not mixed up.
    EXPECT_TRUE(LoadIconResource(IDB_VARKINDS).isNull());
}

TEST(Pictures, BitmapIsAStripOfFourKindsOnRed)
{
    const QPixmap strip = LoadBitmapResource(IDB_VARKINDS);
    // 32 pixels at 8 for each image make the four kinds.
    ASSERT_EQ(strip.size(), QSize(32, 11));
    const QImage source = strip.toImage();
    const QRgb red = qRgb(255, 0, 0);
    EXPECT_EQ(source.pixel(0, 0), red);

    const QList<QPixmap> images = CreateImageList(strip, 8, QColor(255, 0, 0));
    // Stops before the loop, which indexes four images.
    ASSERT_EQ(images.size(), 4);
    // The colour each kind is told apart by: reserved, variable, constant, expression.
    const QRgb kinds[4] = {qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0), qRgb(255, 0, 255)};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // A format with an alpha channel that is not premultiplied, so that pixels can be compared
        // as plain numbers.
        const QImage image = images[i].toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(8, 11));
        int nRed = 0;
        int nKind[4] = {};
        for (int y = 0; y < 11; ++y) {
            for (int x = 0; x < 8; ++x) {
                // Column x of image i lies at 8 * i + x in the strip: column 3 of image 2 is
                // column 19.
                const QRgb from = source.pixel(8 * i + x, y);
                const QRgb to = image.pixel(x, y);
                // Red is the mask colour: these pixels must become transparent, and all others
                // keep their colour and are opaque.
                if (from == red) {
                    ++nRed;
                    EXPECT_EQ(qAlpha(to), 0) << x << "," << y;
                } else {
                    EXPECT_EQ(to, from | 0xFF000000u) << x << "," << y;
                }
                for (int k = 0; k < 4; ++k)
                    nKind[k] += (from == kinds[k]);
            }
        }
        // Guards the transparency check, which would pass without testing anything if an image had
        // no red pixel.
        EXPECT_GT(nRed, 0);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(nKind[k] > 0, k == i) << "colour of kind " << k;
    }
    EXPECT_TRUE(LoadBitmapResource(IDR_MAINFRAME).isNull());
}

TEST(Pictures, ImageListOfAnUnevenStrip)
{
    // 20 pixels hold two whole images of 8; the remaining 4 columns are dropped. A width of zero
    // or a null picture gives an empty list.
    QPixmap strip(20, 5);
    strip.fill(Qt::red);
    EXPECT_EQ(CreateImageList(strip, 8, QColor(255, 0, 0)).size(), 2);
    EXPECT_TRUE(CreateImageList(strip, 0, QColor(255, 0, 0)).isEmpty());
    EXPECT_TRUE(CreateImageList(QPixmap(), 8, QColor(255, 0, 0)).isEmpty());
}

} // namespace
