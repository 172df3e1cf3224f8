/*
 * Compares the wanted login state with the one the service reports and calls the service only when
 * they differ.
 */
#include "app/Models/LaunchAtLoginManager.h"

namespace vanto {

Q_LOGGING_CATEGORY(lcLaunchAtLogin, "com.nimbra.vanto.LaunchAtLogin")

namespace {

// A function-local static is constructed on first use, so configuring does not depend on static
// initialisation order.
std::function<LoginItemService &()> &sharedService()
{
    static std::function<LoginItemService &()> service;
    return service;
}

} // namespace

LaunchAtLoginManager::LaunchAtLoginManager(LoginItemService &service)
    : m_service(service)
{
}

void LaunchAtLoginManager::configureShared(std::function<LoginItemService &()> service)
{
    sharedService() = std::move(service);
}

LaunchAtLoginManager &LaunchAtLoginManager::shared()
{
    if (!sharedService())
        qFatal("LaunchAtLoginManager::shared() before configureShared()");
    // The provider is called once, here; configuring again later does not change the manager
    // already built.
    static LaunchAtLoginManager manager(sharedService()());
    return manager;
}

bool LaunchAtLoginManager::isEnabled() const
{
    return m_service.status() == LoginItemStatus::enabled;
}

std::optional<bool> LaunchAtLoginManager::syncStatus() const
{
    const LoginItemStatus status = m_service.status();
    if (status == LoginItemStatus::notFound)
        return std::nullopt;
    return status == LoginItemStatus::enabled;
}

LoginItemResult LaunchAtLoginManager::setEnabled(bool enabled)
{
    // Any status but enabled counts as off, so disabling a notFound item succeeds without calling
    // the service.
    const bool isOn = m_service.status() == LoginItemStatus::enabled;
    if (enabled == isOn)
        return LoginItemResult::success();
    LoginItemResult result = enabled ? m_service.registerItem() : m_service.unregisterItem();
    if (!result)
        qCCritical(lcLaunchAtLogin, "LaunchAtLoginManager error: %s", qUtf8Printable(result.error().localizedDescription));
    return result;
}

} // namespace vanto
