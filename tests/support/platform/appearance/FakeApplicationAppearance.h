/*
 * Lets a test decide through `exists` whether there is an application, and records each appearance
 * set, including nullopt and those set while `exists` is false.
 */
#pragma once

#include "platform/appearance/ApplicationAppearance.h"

#include <vector>

namespace vanto {

class FakeApplicationAppearance : public ApplicationAppearance {
public:
    bool applicationExists() const override { return exists; }
    void setAppearance(std::optional<Appearance> appearance) override { applied.push_back(appearance); }

    bool exists = true;
    // Every value set, in order.
    std::vector<std::optional<Appearance>> applied;
};

} // namespace vanto
