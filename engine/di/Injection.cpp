#include "engine/di/Injection.h"

#include <deque>
#include <typeindex>
#include <unordered_map>

#include "engine/di/Container.h"

namespace Engine::DI::Internal {
namespace {

class Registry {
public:
    void Add(const InjectionEntry& entry) {
        m_entries.push_back(entry);
        m_exact[std::type_index(entry.type->Info())] = &m_entries.back();
        m_resolved.clear();  // a new type may be the base another one inherits from
    }

    template <class Base>
    const InjectionEntry* Find(Base& object, void* (*InjectionEntry::*cast)(Base*)) {
        const std::type_index type(typeid(object));
        if (auto it = m_exact.find(type); it != m_exact.end()) return it->second;
        if (auto it = m_resolved.find(type); it != m_resolved.end()) return it->second;
        // Not declared by the type itself: the injection of the one base that declares one.
        const InjectionEntry* inherited = nullptr;
        for (const InjectionEntry& entry : m_entries) {
            if (!(entry.*cast) || !(entry.*cast)(&object)) continue;
            if (inherited)
                throw InvalidOperation(TypeInfo(typeid(object)).Name() + " inherits an injection from both " +
                                       inherited->type->Name() + " and " + entry.type->Name() +
                                       "; give it an Injection of its own");
            inherited = &entry;
        }
        m_resolved.emplace(type, inherited);
        return inherited;
    }

private:
    std::deque<InjectionEntry> m_entries;  // stable addresses
    std::unordered_map<std::type_index, const InjectionEntry*> m_exact;
    std::unordered_map<std::type_index, const InjectionEntry*> m_resolved;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

void RegisterInjection(const InjectionEntry& entry) { TheRegistry().Add(entry); }

const InjectionEntry* FindInjection(Component& component) {
    return TheRegistry().Find<Component>(component, &InjectionEntry::fromComponent);
}

const InjectionEntry* FindInjection(Installer& installer) {
    return TheRegistry().Find<Installer>(installer, &InjectionEntry::fromInstaller);
}

void* InjectionScope::TakeExtra(const TypeInfo& type) {
    if (!m_extras) return nullptr;
    for (std::size_t i = 0; i < m_extras->size() && i < 64; ++i) {
        const std::uint64_t bit = std::uint64_t{1} << i;
        if ((m_used & bit) == 0 && (*m_extras)[i].type == &type) {
            m_used |= bit;
            return (*m_extras)[i].value.get();
        }
    }
    return nullptr;
}

void* InjectionScope::Resolve(const TypeInfo& type, std::string_view id, bool readOnly, bool optional,
                              std::size_t index) {
    try {
        return m_container.ResolveRaw(type, id, readOnly, optional);
    } catch (const ResolveError& e) {
        // Say who needed it, so that a chain of injections reads from the missing piece outwards.
        throw ResolveError(std::string(e.what()) + "; needed by parameter " + std::to_string(index + 1) +
                               " of the injection of " + m_target.Name(),
                           e.Contract(), e.Identifier(), e.ContainerName());
    }
}

void InjectionScope::MissingExtra(const TypeInfo& type, std::size_t index) const {
    throw ResolveError(
        "parameter " + std::to_string(index + 1) + " of the injection of " + m_target.Name() + " takes " + type.Name() +
            " by value, and its binding gives no such extra argument (container \"" + m_container.Name() + "\")",
        type.Name(), "", m_container.Name());
}

void InjectionScope::CheckAllUsed() const {
    if (!m_extras) return;
    for (std::size_t i = 0; i < m_extras->size(); ++i)
        if (i >= 64 || (m_used & (std::uint64_t{1} << i)) == 0)
            throw ResolveError("extra argument " + std::to_string(i + 1) + " (" + (*m_extras)[i].type->Name() +
                                   ") given for " + m_target.Name() +
                                   " is taken by no parameter of its injection (container \"" + m_container.Name() +
                                   "\")",
                               m_target.Name(), "", m_container.Name());
}

}  // namespace Engine::DI::Internal
