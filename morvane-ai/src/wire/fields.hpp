#pragma once
// Walking the fields of a described record at compile time.

#include "wire/description.hpp"

#include <cstddef>
#include <tuple>
#include <utility>

namespace morvane::ai::wire::desc {

template <class R>
inline constexpr std::size_t field_count = std::tuple_size_v<std::remove_cvref_t<decltype(Record<R>::fields)>>;

// Calls `f(field, std::integral_constant<std::size_t, I>)` for every field in
// declaration order while `f` returns true; returns false when it stopped early.
template <class R, class F>
constexpr bool each_field(F&& f) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        return (f(std::get<I>(Record<R>::fields), std::integral_constant<std::size_t, I>{}) && ...);
    }
    (std::make_index_sequence<field_count<R>>{});
}

// The member type a field descriptor points at (possibly an optional).
template <class F>
struct FieldTraits;
template <class R, class T>
struct FieldTraits<Field<R, T>> {
    using Member = T;
    using Value = typename Unwrapped<T>::type;
    static constexpr bool optional = IsOptional<T>::value;
};

template <class F>
using MemberOf = typename FieldTraits<std::remove_cvref_t<F>>::Member;

// Every u64 field (alone or in a list) is an id of a known kind and nothing
// else is; and every optional field follows every required one, so the
// positional form can leave trailing optional fields out.
template <class R>
consteval bool well_formed() {
    bool ok = true;
    bool seen_optional = false;
    each_field<R>([&](const auto& f, auto) {
        using Traits = FieldTraits<std::remove_cvref_t<decltype(f)>>;
        using Value = typename Traits::Value;
        constexpr bool is_id =
            std::is_same_v<Value, std::uint64_t> || std::is_same_v<Value, std::vector<std::uint64_t>>;
        ok = ok && (is_id == (f.id != IdKind::None));
        if (Traits::optional) {
            seen_optional = true;
        } else {
            ok = ok && !seen_optional;
        }
        return true;
    });
    return ok;
}

}  // namespace morvane::ai::wire::desc
