/*
 * Shows the licence dialog once with the caller's modal flag down and once with it up, and checks
 * both the text on view and the flag's journey through the injected getter and setter.
 */
#include "app/AppKit/ThirdPartyLicenseController.h"

#include <QDialog>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

using namespace vanto;

TEST(ThirdPartyLicenseControllerTest, ShowsTheShippedNoticesReadOnlyWithTheModalFlagRaisedThenRestored)
{
    // Starting from true, the writes must read true, true: the old value comes back, so a caller
    // already in a modal state stays in it.
    for (bool before : {false, true}) {
        bool flag = before;
        QList<bool> written;
        ModalAlert::ModalFlag modal{[&] { return flag; }, [&](bool on) {
                                        flag = on;
                                        written << on;
                                    }};
        bool flagWhileUp = false;
        QString shown;
        bool readOnly = false;
        bool fixedPitch = false;
        ThirdPartyLicenseController::show(modal, [&](QDialog &dialog) {
            flagWhileUp = flag;
            auto *text = dialog.findChild<QPlainTextEdit *>(QStringLiteral("licenseText"));
            // Without the text widget the locals keep their empty defaults and the expectations
            // below fail.
            if (text) {
                shown = text->toPlainText();
                readOnly = text->isReadOnly();
                fixedPitch = QFontInfo(text->font()).fixedPitch();
            }
            dialog.accept();
        });
        EXPECT_TRUE(flagWhileUp);
        EXPECT_EQ(flag, before);
        EXPECT_EQ(written, (QList<bool>{true, before}));
        EXPECT_TRUE(shown.contains(QStringLiteral("LGPL"))) << shown.toStdString();
        EXPECT_TRUE(readOnly);
        EXPECT_TRUE(fixedPitch);
    }
}
