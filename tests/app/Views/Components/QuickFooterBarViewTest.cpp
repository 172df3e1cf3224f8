/*
 * Checks the bar below the clipboard list, which shows history statistics and a button that
 * switches between the simple and the advanced presentation. The footer is built on a harness's
 * settings and manager and is expected to follow both while it lives: captures change the
 * statistics, settings change the sizes, label and height. It has a fixed height only in the
 * advanced presentation with its controls shown; otherwise its layout decides.
 */
#include "app/Views/Components/QuickFooterBarView.h"

#include "tests/support/ClipboardCoordinatorHarness.h"
#include "tests/support/TextContrast.h"

#include <QAccessible>
#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace vanto;
using namespace vanto::test;

TEST(QuickFooterBarViewTest, StatisticsAreAlwaysPlural)
{
    // Units step by 1024: 134217728 is 128 × 1024 × 1024, hence 128 MB, and the 1536 bytes below
    // are 1.5 KB. A whole number is written without a decimal.
    EXPECT_EQ(QuickFooterBarView::statisticsText(0, 0, 134217728), QStringLiteral("0 items ~ 0 B / 128 MB"));
    EXPECT_EQ(QuickFooterBarView::statisticsText(1, 1536, 134217728), QStringLiteral("1 items ~ 1.5 KB / 128 MB"));
    EXPECT_EQ(QuickFooterBarView::statisticsText(12345, 10 * 1048576, 1073741824),
              QStringLiteral("12345 items ~ 10 MB / 1 GB"));
}

TEST(QuickFooterBarViewTest, SizesFollowTheTextSize)
{
    CoordinatorHarness h;
    // The heights below hold for the advanced presentation; in the simple one the footer has no
    // fixed height to compare.
    h.settings->setClipboardPresentation(ClipboardPresentation::advanced);
    QuickFooterBarView footer(*h.settings, *h.manager, true);
    struct Case {
        const char *scale;
        int text;
        int height;
    };
    // Text and height both stop growing at Large, so Huge gives the same 13 and 40. One footer
    // goes through all the scales, so each change has to reach a living widget.
    for (const Case &c : {Case{"Small", 10, 37}, Case{"Normal", 11, 38}, Case{"Large", 13, 40}, Case{"Huge", 13, 40}}) {
        h.settings->setFontSizeScale(QString::fromUtf8(c.scale));
        EXPECT_EQ(footer.statistics()->font().pixelSize(), c.text) << c.scale;
        EXPECT_EQ(footer.presentationButton()->font().pixelSize(), c.text) << c.scale;
        EXPECT_EQ(footer.height(), c.height) << c.scale;
    }
}

// Takes one footer through a capture, a switch to advanced and back, and finally the settings
// mode, each step building on the state left by the one before.
TEST(QuickFooterBarViewTest, FollowsTheHistoryAndSwitchesThePresentation)
{
    CoordinatorHarness h;
    QuickFooterBarView footer(*h.settings, *h.manager, true);
    footer.show();
    // Assistive technology reads the statistics as they show.
    QAccessibleInterface *statistics = QAccessible::queryAccessibleInterface(footer.statistics());
    ASSERT_NE(statistics, nullptr);
    EXPECT_EQ(footer.statistics()->text(), QStringLiteral("0 items ~ 0 B / 128 MB"));
    EXPECT_EQ(statistics->text(QAccessible::Name), footer.statistics()->text());

    ASSERT_TRUE(h.capture(CapturedClipboardPayload::Text{QStringLiteral("hello")}));
    // Only the count is compared, as the size depends on how the captured text is accounted for.
    EXPECT_TRUE(footer.statistics()->text().startsWith(QStringLiteral("1 items ~ ")));
    EXPECT_EQ(statistics->text(QAccessible::Name), footer.statistics()->text());

    QToolButton *button = footer.presentationButton();
    // The button names the presentation it leads to, not the current one. Its object name carries
    // the matching symbol.
    EXPECT_EQ(button->text(), QStringLiteral("Advanced"));
    EXPECT_EQ(button->objectName(), QStringLiteral("sidebar.right"));
    // Taken before the switch, to show later that going back to simple leaves no trace of the
    // fixed height.
    const int naturalHeight = footer.sizeHint().height();
    button->click();
    EXPECT_EQ(h.settings->clipboardPresentation(), ClipboardPresentation::advanced);
    EXPECT_EQ(button->text(), QStringLiteral("Simple"));
    EXPECT_EQ(button->objectName(), QStringLiteral("list.bullet"));
    EXPECT_EQ(footer.height(), 38);
    EXPECT_EQ(footer.maximumHeight(), 38);
    button->click();
    EXPECT_EQ(h.settings->clipboardPresentation(), ClipboardPresentation::simple);
    // Qt's value for no maximum, so the limit has really been lifted and not just set to another
    // number.
    EXPECT_EQ(footer.maximumHeight(), QWIDGETSIZE_MAX);
    EXPECT_EQ(footer.sizeHint().height(), naturalHeight);

    // Settings shown: no switch and no fixed height, whatever the presentation.
    h.settings->setClipboardPresentation(ClipboardPresentation::advanced);
    footer.setShowsClipboardControls(false);
    // Asks whether the button would show whenever the footer does, so the answer rests on the
    // button's own hiding.
    EXPECT_FALSE(button->isVisibleTo(&footer));
    EXPECT_EQ(footer.maximumHeight(), QWIDGETSIZE_MAX);
}

// The switch keeps its text readable when the appearance changes while it is shown, both ways,
// as well as when it is built in an appearance.
TEST(QuickFooterBarViewTest, TheSwitchReadsAfterTheAppearanceChanges)
{
    CoordinatorHarness h;
    // The last row names the same appearance twice: nothing changes after the footer is shown, so
    // it covers the colours chosen while building.
    const struct {
        const char *name;
        QString first;
        QString then;
    } cases[] = {
        {"light, then dark", QStringLiteral("light"), QStringLiteral("dark")},
        {"dark, then light", QStringLiteral("dark"), QStringLiteral("light")},
        {"dark from the start", QStringLiteral("dark"), QStringLiteral("dark")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        h.settings->setThemeAppearance(c.first);
        for (const ClipboardPresentation presentation : {ClipboardPresentation::simple, ClipboardPresentation::advanced}) {
            h.settings->setClipboardPresentation(presentation);
            QuickFooterBarView footer(*h.settings, *h.manager, true);
            footer.resize(420, 40);
            footer.show();
            h.settings->setThemeAppearance(c.then);
            // Confirms that the setting decides the effective appearance. Otherwise the contrast
            // below would be measured in the wrong one and could pass for the wrong reason.
            ASSERT_EQ(h.settings->isEffectiveDark(), c.then == QStringLiteral("dark"));
            const test::MeasuredContrast measured = test::renderedContrast(footer.presentationButton());
            EXPECT_GE(measured.ratio, 4.5) << footer.presentationButton()->text().toStdString() << ": "
                                           << measured.text.name().toStdString() << " on "
                                           << measured.background.name().toStdString();
        }
    }
}
