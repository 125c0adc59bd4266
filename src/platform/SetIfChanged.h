#pragma once

#include <cmath>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

// The one way a model's setter stores a value: assign and notify only when
// the value differs, so that assigning the current value stays silent and no
// binding or view redoes its work for nothing. `notify` is the property's
// NOTIFY signal (or the owner's own notifier). Says whether it changed, for
// the setters that do more after a change.
//
// Values that change together are given as `std::tie(a_, b_)` and
// `std::tie(a, b)`: one comparison, one notification. A number that is not a
// number is the same as another one, so a NaN assigned again stays silent too.
template <typename Owner, typename Member, typename Value, typename Notify>
bool setIfChanged(Owner* owner, Member&& member, Value&& value, Notify notify)
{
    if constexpr (std::is_floating_point_v<std::decay_t<Member>>) {
        if (member == value || (std::isnan(member) && std::isnan(value)))
            return false;
    } else if (member == value) {
        return false;
    }
    member = std::forward<Value>(value);
    std::invoke(notify, owner);
    return true;
}
