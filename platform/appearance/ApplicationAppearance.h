#pragma once

#include <optional>

namespace vanto {

// The appearance the application draws itself in.
enum class Appearance { light, dark };

// Sets the application's appearance: a fixed one, or none to follow the system.
class ApplicationAppearance {
public:
    virtual ~ApplicationAppearance() = default;
    // False before the GUI application object exists; nothing can be applied then.
    virtual bool applicationExists() const = 0;
    virtual void setAppearance(std::optional<Appearance> appearance) = 0;
};

} // namespace vanto
