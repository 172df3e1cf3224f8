#include "app/Updates/UpdateReports.h"

#include "tests/support/Wait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <functional>

using namespace vanto;

namespace {

QList<QMessageBox *> shownReports()
{
    QList<QMessageBox *> boxes;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (box && box->isVisible())
            boxes << box;
    }
    return boxes;
}

// Takes every address the reports hand to the desktop.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened << url; }
};

} // namespace

// Reports that nobody dismisses never pile up: a later check's report takes over the one still
// open (a newer version updates its text and its link), and another kind of report replaces it.
TEST(UpdateReportsTest, OneReportAtATimeAndALaterCheckUpdatesIt)
{
    const UpdateManager::Presenter presenter = updateReportDialogs();
    const QUrl first(QStringLiteral("https://nimbravanto.app/releases/2.0.0"));
    const QUrl second(QStringLiteral("https://nimbravanto.app/releases/2.1.0"));
    struct Step {
        const char *what;
        std::function<void()> report;
        QString shows;
    };
    const Step steps[] = {
        {"a newer version", [&] { presenter.newerVersion({QStringLiteral("2.0.0"), first}); }, QStringLiteral("2.0.0")},
        {"the next day's check", [&] { presenter.newerVersion({QStringLiteral("2.1.0"), second}); }, QStringLiteral("2.1.0")},
        {"up to date", [&] { presenter.upToDate(); }, QStringLiteral("newest version")},
        {"up to date again", [&] { presenter.upToDate(); }, QStringLiteral("newest version")},
        {"a failed check", [&] { presenter.failed(); }, QStringLiteral("failed")},
        {"a newer version again", [&] { presenter.newerVersion({QStringLiteral("2.1.0"), second}); }, QStringLiteral("2.1.0")},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.report();
        // A box replaced goes at the next turn of the loop.
        ASSERT_TRUE(test::waitUntil([&] { return shownReports().size() == 1; })) << shownReports().size();
        EXPECT_TRUE(shownReports().front()->informativeText().contains(step.shows))
            << shownReports().front()->informativeText().toStdString();
    }

    // The button opens the latest release's page.
    UrlCatcher urls;
    QMessageBox *box = shownReports().front();
    QAbstractButton *view = nullptr;
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == QStringLiteral("View Release"))
            view = button;
    }
    ASSERT_NE(view, nullptr);
    presenter.newerVersion({QStringLiteral("2.2.0"), first});
    ASSERT_EQ(shownReports(), QList<QMessageBox *>{box});
    EXPECT_TRUE(box->informativeText().contains(QStringLiteral("2.2.0")));
    view->click();
    EXPECT_EQ(urls.opened, QList<QUrl>{first});
    ASSERT_TRUE(test::waitUntil([&] { return shownReports().isEmpty(); }));

    // Once dismissed, the next report opens a box of its own.
    presenter.upToDate();
    ASSERT_EQ(shownReports().size(), 1);
    shownReports().front()->close();
    ASSERT_TRUE(test::waitUntil([&] { return shownReports().isEmpty(); }));
}

#include "UpdateReportsTest.moc"
