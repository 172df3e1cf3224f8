/*
 * Runs the program on the test display, has it take in one clipboard item of each kind, then
 * brings up view after view and reads the texts found there. Each stop gets its own walk, labelled
 * with the place, and its findings are added to two running totals. The totals are judged at the
 * very end, so one run lists the offenders of all places together. The copies must come first,
 * because the item menus and the preview look those items up again.
 */
#include "app/AppKit/ActionsMenuController.h"
#include "app/AppKit/AppDelegate.h"
#include "app/AppKit/HistoryPanel.h"
#include "app/AppKit/MenuBarController.h"
#include "app/Models/AppNavigationState.h"
#include "app/Models/AppSettings.h"
#include "app/Services/history/ClipboardManager.h"
#include "app/Services/history/PreviewWindowControlling.h"
#include "app/Views/Components/SimpleTypeFilterBarView.h"
#include "app/Views/KeyCapView.h"
#include "app/Views/QuickClipboardView.h"
#include "app/Views/Settings/SettingsContainerView.h"
#include "core/Views/TooltipAnchor.h"
#include "tests/app/Resources/OtherDesktopWords.h"
#include "tests/app/Views/ListTestItems.h"
#include "tests/support/RunningProgram.h"
#include "tests/support/TestDisplay.h"
#include "tests/support/Wait.h"
#include "tests/support/XvfbServer.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMetaProperty>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <optional>

#include <gtest/gtest.h>

using namespace vanto;

namespace {

// Every text a user can see or hear of a widget, each with where it was found.
class VisibleTextWalk {
public:
    explicit VisibleTextWalk(QString where)
        : m_where(std::move(where))
    {
    }

    // Covers what is on screen at this moment, so a caller first waits until the view it wants is
    // up.
    void walkTopLevelWidgets()
    {
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->isVisible())
                walkWidget(window);
    }

    // Reads the action objects, so the menu need not be popped up. Actions that are hidden or
    // disabled are read as well.
    void walkMenu(const QMenu *menu)
    {
        add(menu->title(), menu, "title");
        for (const QAction *action : menu->actions())
            walkAction(action);
    }

    // Each text that names another desktop, as "where: path: text".
    QStringList offenders() const { return m_offenders; }
    // Counts readings, not distinct texts: a label found both as a property and as an accessible
    // name counts twice.
    int texts() const { return m_texts; }

private:
    void add(const QString &text, const QObject *owner, const char *what)
    {
        if (text.isEmpty())
            return;
        // Counted after the empty check, so the total reflects text that was really there to
        // judge.
        ++m_texts;
        if (!test::otherDesktopWord(text).isEmpty())
            m_offenders.append(QStringLiteral("%1: %2 %3 (%4): \"%5\"")
                                   .arg(m_where, QString::fromLatin1(owner->metaObject()->className()),
                                        owner->objectName(), QString::fromLatin1(what), text));
    }

    void walkAction(const QAction *action)
    {
        add(action->text(), action, "text");
        // Qt derives an action's tooltip and icon text from its text when they are not set, so one
        // bad text can be listed several times.
        add(action->toolTip(), action, "tooltip");
        add(action->statusTip(), action, "status tip");
        add(action->iconText(), action, "icon text");
        if (const QMenu *menu = action->menu())
            walkMenu(menu);
    }

    void walkWidget(QWidget *widget)
    {
        // A hidden widget ends its whole branch, so pages that are not on view add nothing. A
        // visible dialog with a parent is reached twice, as a window of its own and as a child.
        if (!widget->isVisible())
            return;
        // Whatever text the widget keeps as a property: labels, buttons, fields, group boxes.
        const QMetaObject *meta = widget->metaObject();
        // Looking properties up by name covers unrelated widget classes without a cast for each.
        // The index is -1 where a class has no such property, and the type test leaves out one of
        // the same name that holds no string.
        for (const char *name : {"text", "title", "placeholderText", "windowTitle", "plainText"}) {
            const int index = meta->indexOfProperty(name);
            if (index >= 0 && meta->property(index).metaType().id() == QMetaType::QString)
                add(meta->property(index).read(widget).toString(), widget, name);
        }
        add(widget->toolTip(), widget, "tooltip");
        add(widget->accessibleName(), widget, "accessible name");
        add(widget->accessibleDescription(), widget, "accessible description");
        // The interface can give a name that the widget's own accessibleName lacks, such as a
        // button's caption. Qt keeps ownership of it, so it is not deleted here.
        if (QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget)) {
            add(accessible->text(QAccessible::Name), widget, "accessible interface name");
            add(accessible->text(QAccessible::Description), widget, "accessible interface description");
        }
        if (const TooltipAnchor *anchor = TooltipAnchor::find(widget)) {
            add(anchor->attachment().tooltip.message, widget, "tooltip message");
            // An absent title or shortcut becomes an empty string, which add drops without
            // counting.
            add(anchor->attachment().tooltip.title.value_or(QString()), widget, "tooltip title");
            add(anchor->attachment().tooltip.shortcut.value_or(QString()), widget, "tooltip shortcut");
        }
        if (const auto *cap = qobject_cast<const KeyCapView *>(widget))
            add(cap->key(), widget, "key cap");
        // The entries are read from the combo itself, so its popup need not be open.
        if (const auto *combo = qobject_cast<const QComboBox *>(widget))
            for (int i = 0; i < combo->count(); ++i)
                add(combo->itemText(i), widget, "combo entry");
        // Rows are usually painted by a delegate and have no widgets to walk, so the texts come
        // from the model. This includes rows scrolled out of view, but just the first column and
        // the top level.
        if (const auto *view = qobject_cast<const QAbstractItemView *>(widget); view && view->model()) {
            const QAbstractItemModel *model = view->model();
            for (int row = 0; row < model->rowCount(); ++row)
                for (int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole), int(Qt::AccessibleTextRole)})
                    add(model->data(model->index(row, 0), role).toString(), widget, "row");
        }
        for (const QAction *action : widget->actions())
            walkAction(action);
        // Children can be layouts and other plain objects; the type test is what makes the static
        // cast valid.
        for (QObject *child : widget->children())
            if (child->isWidgetType())
                walkWidget(static_cast<QWidget *>(child));
    }

    QString m_where;
    QStringList m_offenders;
    int m_texts = 0;
};

// Skips hidden instances, and gives null when none is visible, which the polling conditions below
// treat as not ready yet.
template <typename T>
T *visibleChild(const QWidget *root)
{
    for (T *child : root->findChildren<T *>())
        if (child->isVisible())
            return child;
    return nullptr;
}

// Returns a copy of the first match, so the result does not depend on the manager's list staying
// as it is.
std::optional<ClipboardItem> itemOfType(const ClipboardManager &manager, ClipboardItemType type)
{
    for (const ClipboardItem &item : manager.items())
        if (item.type() == type)
            return item;
    return std::nullopt;
}

// A real encoded picture rather than arbitrary bytes, so that whatever decodes the copied image
// gets a valid PNG.
QByteArray pngBytes()
{
    QImage image(24, 16, QImage::Format_ARGB32);
    image.fill(QColor(40, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// The program's own wiring on a private X server and session bus: no text it shows, in any
// window, category or menu that it opens, names what this desktop does not have.
TEST(VisibleWordingX11Test, NoShownTextNamesAnotherDesktop)
{
    auto *display = test::testDisplay();
    ASSERT_NE(display, nullptr);

    test::RunningProgram program;
    ASSERT_TRUE(program.isReady());
    program.launch();
    ClipboardManager &manager = program.manager();

    // One item of each kind, copied by another client.
    const QString filePath = QDir::home().filePath(QStringLiteral("copied-file.txt"));
    {
        // The block closes the file, and so flushes it, before its URL is copied.
        QFile file(filePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("some file");
    }
    struct Copy {
        ClipboardItemType type;
        QByteArray data;
        QString target;
    };
    // Text, link and colour share one target, so nothing but their content tells them apart. The
    // file goes as a URI list, whose lines end in CR LF.
    const Copy copies[] = {
        {ClipboardItemType::text, "plain words", QStringLiteral("UTF8_STRING")},
        {ClipboardItemType::link, "https://example.org/page", QStringLiteral("UTF8_STRING")},
        {ClipboardItemType::color, "#3366cc", QStringLiteral("UTF8_STRING")},
        {ClipboardItemType::image, pngBytes(), QStringLiteral("image/png")},
        {ClipboardItemType::file, QUrl::fromLocalFile(filePath).toEncoded() + "\r\n", QStringLiteral("text/uri-list")},
    };
    for (const Copy &copy : copies) {
        // An X client serves its selection on request, so the owner is held until the item has
        // arrived. Waiting each time also keeps the next copy from replacing this one too early.
        auto owner = display->copyWithXclip(copy.data, copy.target);
        ASSERT_TRUE(owner);
        ASSERT_TRUE(test::waitUntil([&] { return itemOfType(manager, copy.type).has_value(); }, 10000))
            << rawValue(copy.type).toStdString();
    }

    HistoryPanel &panel = HistoryPanel::shared();
    // Nothing here opens the panel: it shows by itself after launch.
    ASSERT_TRUE(test::waitUntil([&] { return panel.isVisible(); }, 10000));
    AppSettings &settings = AppSettings::shared();
    AppNavigationState &navigation = AppNavigationState::shared();
    QStringList offenders;
    int texts = 0;
    const auto walkWindows = [&](const QString &where) {
        VisibleTextWalk walk(where);
        walk.walkTopLevelWidgets();
        offenders += walk.offenders();
        texts += walk.texts();
    };
    const auto walkMenu = [&](const QString &where, const QMenu *menu) {
        VisibleTextWalk walk(where);
        walk.walkMenu(menu);
        offenders += walk.offenders();
        texts += walk.texts();
    };

    // Both presentations of the list.
    for (ClipboardPresentation presentation : {ClipboardPresentation::simple, ClipboardPresentation::advanced}) {
        settings.setClipboardPresentation(presentation);
        const bool advanced = presentation == ClipboardPresentation::advanced;
        ASSERT_TRUE(test::waitUntil([&] {
            const QuickClipboardView *view = visibleChild<QuickClipboardView>(&panel);
            // The type filter bar tells the two presentations apart: simple needs it visible (true
            // == !false), advanced needs it hidden (false == !true).
            return view && view->typeFilterBar() && view->typeFilterBar()->isVisible() == !advanced;
        }, 10000));
        walkWindows(ClipboardPresentations::rawValue(presentation));
    }

    // Each settings category.
    for (SettingsCategory category : allSettingsCategories()) {
        panel.openSettings(category);
        // Without this wait the walk could read the previous category under the new one's label.
        ASSERT_TRUE(test::waitUntil([&] {
            const SettingsContainerView *container = visibleChild<SettingsContainerView>(&panel);
            return container && container->tab(category)->isSelected() && container->currentTab()
                && container->currentTab()->isVisible();
        }, 10000));
        walkWindows(rawValue(category));
    }
    navigation.returnToClipboard();

    // The actions menu of an item of each kind, and of an image that came from a file (it
    // offers to show that file).
    QList<ClipboardItem> menuItems;
    // Dereferencing relies on the copy loop having seen an item of each of these types.
    for (const Copy &copy : copies)
        menuItems.append(*itemOfType(manager, copy.type));
    // This item is built directly and never enters the manager; the menu is made from the item
    // passed in.
    menuItems.append(test::ListItem::of(ClipboardItemType::image).with(&test::ListItem::filePath, filePath).make());
    for (const ClipboardItem &item : menuItems) {
        std::unique_ptr<QMenu> menu(ActionsMenuController::shared().makeMenu(item));
        walkMenu(QStringLiteral("actions menu of ") + rawValue(item.type()), menu.get());
    }

    // The tray menu.
    {
        std::unique_ptr<QMenu> menu(MenuBarController::shared().buildMenu());
        walkMenu(QStringLiteral("tray menu"), menu.get());
    }

    // The preview window of a text and an image. The walk covers it once the wiring gives the
    // facade its factory (ClipboardManager::makePreviewWindow); until then there is none to open.
    if (PreviewWindowControlling *window = manager.ensurePreviewWindow()) {
        for (ClipboardItemType type : {ClipboardItemType::text, ClipboardItemType::image}) {
            // The windows already up are noted first, so any newcomer counts as the preview and
            // its class need not be known.
            const QSet<QWidget *> before = [] {
                QSet<QWidget *> shown;
                for (QWidget *widget : QApplication::topLevelWidgets())
                    if (widget->isVisible())
                        shown.insert(widget);
                return shown;
            }();
            window->present(itemOfType(manager, type)->id());
            ASSERT_TRUE(test::waitUntil([&] {
                for (QWidget *widget : QApplication::topLevelWidgets())
                    if (widget->isVisible() && !before.contains(widget))
                        return true;
                return false;
            }, 10000));
            walkWindows(QStringLiteral("preview window of ") + rawValue(type));
            // Closed before the next round, whose wait looks for a window that was not visible
            // when its own snapshot was taken.
            window->forceClose(std::nullopt);
        }
    }

    // An empty list of offenders would also come from walks that read nothing, so a minimum amount
    // of text is required.
    EXPECT_GT(texts, 200) << "the walk saw too little to mean anything";
    EXPECT_TRUE(offenders.isEmpty()) << offenders.join(QLatin1Char('\n')).toStdString();

    HistoryPanel::shared().closePanel(true);
}
