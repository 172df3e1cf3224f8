/*
 * Sets up a clipboard history on fakes and a window for widget tests: content is captured into the
 * history, the resulting item can be hidden, and widgets built from it are shown in the window.
 */
#pragma once

#include "app/Models/ClipboardItem.h"
#include "tests/support/ClipboardCoordinatorHarness.h"

#include <QApplication>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include <QWidget>

namespace vanto::test {

using Payload = CapturedClipboardPayload;

// The facade on fakes with a window to put the inspector's parts in.
struct InspectorWorld {
    explicit InspectorWorld(qint64 storeLimitBytes = qint64(128) * 1048576)
        : h(storeLimitBytes)
    {
        h.manager->previewAccess = [] { return true; };
        window.resize(320, 700);
    }

    ClipboardItem capture(Payload::Content content)
    {
        EXPECT_TRUE(h.capture(std::move(content)));
        return h.manager->items().first();
    }
    ClipboardItem stored(const ClipboardItem &item) const { return *h.store->item(item.id()); }
    ClipboardItem hide(const ClipboardItem &item)
    {
        h.store->updateItemHidden(item.id(), true);
        EXPECT_TRUE(h.reload());
        return stored(item);
    }
    void show(QWidget *widget)
    {
        widget->setParent(&window);
        widget->resize(window.size());
        window.show();
        widget->show();
    }

    // Declared before the window, so the window and the widgets it owns are destroyed while the
    // store and manager they refer to still exist.
    CoordinatorHarness h;
    QWidget window;
};

} // namespace vanto::test
