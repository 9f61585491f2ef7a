#pragma once
/// A value or the error that prevented it, for operations whose failure the caller must handle
/// (opening files, reading saved data). Shaped like `std::expected`, which C++20 lacks.

#include <string>
#include <utility>
#include <variant>

#include "engine/core/Errors.h"

namespace Engine {

template <class T, class E = std::string>
class Result {
public:
    /// A result holding `value`.
    static Result Success(T value) { return Result(std::in_place_index<0>, std::move(value)); }
    /// A result holding `error`: a message that names what failed and where.
    static Result Failure(E error) { return Result(std::in_place_index<1>, std::move(error)); }

    bool HasValue() const { return m_data.index() == 0; }
    explicit operator bool() const { return HasValue(); }

    /// The value; asking a failed result for it is a programming error.
    T& Value() & {
        ENGINE_ASSERT(HasValue(), "Result::Value() on a failed result");
        return std::get<0>(m_data);
    }
    const T& Value() const& {
        ENGINE_ASSERT(HasValue(), "Result::Value() on a failed result");
        return std::get<0>(m_data);
    }
    T&& Value() && {
        ENGINE_ASSERT(HasValue(), "Result::Value() on a failed result");
        return std::get<0>(std::move(m_data));
    }
    T& operator*() & { return Value(); }
    const T& operator*() const& { return Value(); }
    T* operator->() { return &Value(); }
    const T* operator->() const { return &Value(); }

    /// The error; asking a successful result for it is a programming error.
    const E& Error() const {
        ENGINE_ASSERT(!HasValue(), "Result::Error() on a successful result");
        return std::get<1>(m_data);
    }

private:
    template <std::size_t I, class U>
    Result(std::in_place_index_t<I> index, U&& v) : m_data(index, std::forward<U>(v)) {}

    std::variant<T, E> m_data;
};

}  // namespace Engine
