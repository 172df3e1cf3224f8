/*
 * Estimates how wide a message box must be for its frame to show the whole title, and widens the
 * box through a spacer in its grid layout.
 */
#include "core/Views/MessageBoxTitle.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QSpacerItem>
#include <QString>

#include <cmath>

namespace vanto {

int MessageBoxTitle::wholeWidth(const QMessageBox &box)
{
    QString shown = box.windowTitle();
    const QString application = QGuiApplication::applicationDisplayName();
    if (!application.isEmpty() && !shown.endsWith(application))
        shown += QStringLiteral(" \u2014 ") + application;
    QFont font = box.font();
    font.setBold(true);
    // pointSizeF() is -1 for a font set in pixels, which gives 11; otherwise 10 points become
    // 11.5.
    font.setPointSizeF(font.pointSizeF() > 0 ? font.pointSizeF() * 1.15 : 11);
    constexpr double iconAndButtons = 160;
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(shown) + iconAndButtons));
}

void MessageBoxTitle::reserveWholeWidth(QMessageBox &box)
{
    // Does nothing when the layout is no grid.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(wholeWidth(box), 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(), 0,
                      1, grid->columnCount());
}

} // namespace vanto
