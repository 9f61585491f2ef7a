#pragma once
/// Error kinds shared by the engine and the game.
///
/// Programming contracts broken inside the engine are assertions (`ENGINE_ASSERT`); errors that a
/// caller can make and must see are exceptions of these kinds; bad content and saved data are
/// reported with their place by the loaders.

#include <stdexcept>
#include <string>

namespace Engine {

/// An operation that is not valid in the object's current state.
class InvalidOperation : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

/// A value that a check (`OnValidate` of a record or a data asset) refuses, naming where it is:
/// the field's name, or JSON pointer steps below the checked object ("_indentifiers/2/_id").
/// Content and saved records report it there.
class FieldError : public std::invalid_argument {
public:
    FieldError(std::string field, const std::string& message) : std::invalid_argument(message), m_field(std::move(field)) {}
    const std::string& Field() const { return m_field; }

private:
    std::string m_field;
};

namespace Internal {
[[noreturn]] void AssertFailed(const char* condition, const char* file, int line, const std::string& message);
}

}  // namespace Engine

#define ENGINE_ASSERT(condition, message)                                                      \
    do {                                                                                       \
        if (!(condition)) ::Engine::Internal::AssertFailed(#condition, __FILE__, __LINE__, (message)); \
    } while (false)
