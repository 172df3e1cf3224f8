/*
 * Carries an outcome that only success() or failure() can build, the constructors being private.
 * The general form tells the two apart by the variant's index, the void form by whether an error
 * is present. Callers test hasValue() before they read either side.
 */
#pragma once

#include <cassert>
#include <optional>
#include <utility>
#include <variant>

namespace vanto {

// Either a value or an error, for operations whose failure the caller must look at.
template <typename T, typename E>
class Result {
public:
    static Result success(T value) { return Result(std::in_place_index<0>, std::move(value)); }
    static Result failure(E error) { return Result(std::in_place_index<1>, std::move(error)); }

    bool hasValue() const { return m_state.index() == 0; }
    explicit operator bool() const { return hasValue(); }
    const T &value() const
    {
        assert(hasValue());
        // With assertions compiled out, std::get still throws std::bad_variant_access on a
        // failure.
        return std::get<0>(m_state);
    }
    T &value()
    {
        assert(hasValue());
        return std::get<0>(m_state);
    }
    const E &error() const
    {
        assert(!hasValue());
        return std::get<1>(m_state);
    }

private:
    // Chosen by index, not by type, so T and E may be the same: Result<int, int>::failure(3) holds
    // index 1 and hasValue() is false.
    template <std::size_t I, typename V>
    Result(std::in_place_index_t<I> index, V &&v)
        : m_state(index, std::forward<V>(v))
    {
    }
    std::variant<T, E> m_state;
};

// Success without a value, or an error.
template <typename E>
class Result<void, E> {
public:
    static Result success() { return Result(std::nullopt); }
    static Result failure(E error) { return Result(std::optional<E>(std::move(error))); }

    bool hasValue() const { return !m_error.has_value(); }
    explicit operator bool() const { return hasValue(); }
    const E &error() const
    {
        assert(!hasValue());
        // Unlike std::get, this is unchecked: without assertions, reading the error of a success
        // is undefined.
        return *m_error;
    }

private:
    explicit Result(std::optional<E> error)
        : m_error(std::move(error))
    {
    }
    std::optional<E> m_error;
};

} // namespace vanto
