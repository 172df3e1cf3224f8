/*
 * Shows the message box built from a quit question and measures what is really laid out and drawn.
 * One test compares label and window widths with font metrics; the other renders the check box
 * under a dark palette and measures its contrast. Both wait until the window is exposed before
 * measuring, and both change application-wide state that they put back at the end.
 */
#include "app/AppKit/ModalAlert.h"

#include "platform/appearance/QtApplicationAppearance.h"
#include "tests/support/TextContrast.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <gtest/gtest.h>

namespace vanto {
namespace {

ModalAlert::Question quitQuestion()
{
    ModalAlert::Question question;
    question.title = QStringLiteral("Quit Nimbra Vanto?");
    question.informativeText = QStringLiteral("Clipboard history will be cleared.");
    question.confirmTitle = QStringLiteral("Quit");
    question.checkBoxTitle = QStringLiteral("Don't ask again");
    return question;
}

// The window manager writes the title with the application's name beside its buttons.
TEST(ModalAlertTest, TheQuestionHasRoomForItsWholeTitleAndItsTextOnOneLine)
{
    const QString previousName = QGuiApplication::applicationDisplayName();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Nimbra Vanto"));
    const ModalAlert::Question question = quitQuestion();
    const std::unique_ptr<QMessageBox> box = ModalAlert::questionBox(question);
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    // Qt's own object name for the label that holds the informative text.
    const auto *text = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_NE(text, nullptr);
    EXPECT_GE(text->width(), QFontMetrics(text->font()).horizontalAdvance(question.informativeText));
    // As short at the width it has as with no limit: one line.
    EXPECT_EQ(text->heightForWidth(text->width()), text->heightForWidth(QWIDGETSIZE_MAX));
    // Bold, with room for three buttons besides.
    QFont bold = box->font();
    bold.setBold(true);
    // windowTitle() returns only the title that was set, so the name suffix is added by hand
    // before measuring. The margin is 3 * 32 = 96 pixels.
    const QString shown = box->windowTitle() + QString::fromUtf8(" \u2014 Nimbra Vanto");
    EXPECT_GE(box->width(), QFontMetricsF(bold).horizontalAdvance(shown) + 3 * 32);
    QGuiApplication::setApplicationDisplayName(previousName);
}

TEST(ModalAlertTest, TheCheckBoxShowsItsEdgeOnADarkFace)
{
    const QPalette original = QApplication::palette();
    // Set before the box is built; the inner scope destroys the box before the original palette
    // returns.
    QApplication::setPalette(QtApplicationAppearance::darkPalette());
    {
        const std::unique_ptr<QMessageBox> box = ModalAlert::questionBox(quitQuestion());
        box->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
        QCheckBox *checkBox = box->checkBox();
        ASSERT_NE(checkBox, nullptr);
        QStyleOptionButton option;
        option.initFrom(checkBox);
        // The rectangle is in the check box's coordinates, hence the mapping to the box below.
        // With 4 pixels added per side, a 16x16 indicator gives a 24x24 area: 320 of its 576
        // pixels are face.
        const QRect indicator = checkBox->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, checkBox);
        // The box with some of the face around it: the face is the commonest colour there.
        const QRect around = indicator.adjusted(-4, -4, 4, 4).translated(checkBox->mapTo(box.get(), QPoint(0, 0)));
        const test::MeasuredContrast measured = test::renderedContrast(box.get(), around);
        // Confirms that the ratio below is taken against the dark face.
        EXPECT_EQ(measured.background, QtApplicationAppearance::darkPalette().color(QPalette::Window));
        // What is not text: 3 to 1.
        EXPECT_GE(measured.ratio, 3.0) << measured.text.name().toStdString();
    }
    QApplication::setPalette(original);
}

} // namespace
} // namespace vanto
