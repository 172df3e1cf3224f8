#include "core/Views/TooltipHost.h"

#include "core/Views/TooltipAnchor.h"

#include <QVariant>
#include <QWidget>

namespace vanto {

namespace {

constexpr const char *scopeProperty = "vantoTooltipScopeEnabled";

// Carries a host's settings as a child object of its container.
class HostData : public QObject {
public:
    explicit HostData(QWidget *container)
        : QObject(container)
    {
        setObjectName(QStringLiteral("vantoTooltipHost"));
    }
    TooltipHostSettings settings;
};

HostData *hostOf(const QWidget *widget)
{
    return widget->findChild<HostData *>(QStringLiteral("vantoTooltipHost"), Qt::FindDirectChildrenOnly);
}

} // namespace

void TooltipHost::install(QWidget *container, const TooltipStyle &style, const TooltipConfiguration &configuration)
{
    HostData *data = hostOf(container);
    const bool isNew = !data;
    if (isNew)
        data = new HostData(container);
    data->settings = TooltipHostSettings{configuration, style};
    // Controls that attached their tooltips before the host came hand them over to it now.
    if (isNew)
        TooltipAnchor::hostInstalled(container);
}

void TooltipHost::setScopeEnabled(QWidget *container, bool enabled)
{
    container->setProperty(scopeProperty, enabled);
}

TooltipHost::Resolution TooltipHost::resolve(const QWidget *widget)
{
    Resolution resolution;
    for (const QWidget *current = widget; current; current = current->parentWidget()) {
        const QVariant scope = current->property(scopeProperty);
        if (scope.typeId() == QMetaType::Bool && !scope.toBool())
            resolution.scopeEnabled = false;
        if (const HostData *data = hostOf(current)) {
            resolution.host = data->settings;
            return resolution;
        }
    }
    // Without a host the engine stays out; the scope flag then means nothing.
    return resolution;
}

} // namespace vanto
