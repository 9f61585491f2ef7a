#pragma once
/// The one error kind of the container: a request it cannot answer, a binding it cannot make, or
/// an operation at the wrong time. Every message names the contract, the identifier and the
/// container; the fields carry the same for code that reacts to the error.

#include <string>

#include "engine/core/Errors.h"

namespace Engine::DI {

class ResolveError : public InvalidOperation {
public:
    ResolveError(const std::string& message, std::string contract, std::string identifier, std::string container)
        : InvalidOperation(message),
          m_contract(std::move(contract)),
          m_identifier(std::move(identifier)),
          m_container(std::move(container)) {}

    /// The qualified name of the contract type.
    const std::string& Contract() const { return m_contract; }
    /// The binding identifier; empty for none.
    const std::string& Identifier() const { return m_identifier; }
    const std::string& ContainerName() const { return m_container; }

private:
    std::string m_contract;
    std::string m_identifier;
    std::string m_container;
};

}  // namespace Engine::DI
