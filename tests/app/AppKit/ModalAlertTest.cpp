#include "app/AppKit/ModalAlert.h"

#include "platform/appearance/QtApplicationAppearance.h"
#include "tests/support/TextContrast.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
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

TEST(ModalAlertTest, TheQuestionHasRoomForItsTitleAndItsTextOnOneLine)
{
    const ModalAlert::Question question = quitQuestion();
    const std::unique_ptr<QMessageBox> box = ModalAlert::questionBox(question);
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    const auto *text = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_NE(text, nullptr);
    const QFontMetrics metrics(text->font());
    EXPECT_GE(text->width(), metrics.horizontalAdvance(question.informativeText));
    // As short at the width it has as with no limit: one line.
    EXPECT_EQ(text->heightForWidth(text->width()), text->heightForWidth(QWIDGETSIZE_MAX));
    // The window title beside a title bar's icon and three buttons, a square of a line each.
    QFont bold = box->font();
    bold.setBold(true);
    const QFontMetrics titleMetrics(bold);
    EXPECT_GE(box->width(), titleMetrics.horizontalAdvance(question.title) + 6 * titleMetrics.height());
}

TEST(ModalAlertTest, TheCheckBoxShowsItsEdgeOnADarkFace)
{
    const QPalette original = QApplication::palette();
    QApplication::setPalette(QtApplicationAppearance::darkPalette());
    {
        const std::unique_ptr<QMessageBox> box = ModalAlert::questionBox(quitQuestion());
        box->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
        QCheckBox *checkBox = box->checkBox();
        ASSERT_NE(checkBox, nullptr);
        QStyleOptionButton option;
        option.initFrom(checkBox);
        const QRect indicator = checkBox->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, checkBox);
        // The box with some of the face around it: the face is the commonest colour there.
        const QRect around = indicator.adjusted(-4, -4, 4, 4).translated(checkBox->mapTo(box.get(), QPoint(0, 0)));
        const test::MeasuredContrast measured = test::renderedContrast(box.get(), around);
        EXPECT_EQ(measured.background, QtApplicationAppearance::darkPalette().color(QPalette::Window));
        // What is not text: 3 to 1.
        EXPECT_GE(measured.ratio, 3.0) << measured.text.name().toStdString();
    }
    QApplication::setPalette(original);
}

} // namespace
} // namespace vanto
