#pragma once

#include <utility>

namespace vanto {

// Sets a published property of an observable object: observers hear the owner's
// objectWillChange() first, then the member takes the value, then the property's own change
// signal carries the new value (or nothing, for a signal without arguments). Observers are
// told even when the value does not change.
template <typename Owner, typename Member, typename Value, typename... SignalArguments>
void setPublished(Owner &owner, Member &member, Value &&value, void (Owner::*changed)(SignalArguments...))
{
    emit owner.objectWillChange();
    member = std::forward<Value>(value);
    if constexpr (sizeof...(SignalArguments) == 0)
        emit(owner.*changed)();
    else
        emit(owner.*changed)(member);
}

} // namespace vanto
