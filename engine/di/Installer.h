#pragma once
/// An installer adds bindings to one container. Component installers derive from a behaviour and
/// from `Installer`; a data asset may be an installer too. An installer is injected from the
/// parent container of the one it installs into, just before `InstallBindings` (the project's
/// installers, which have no parent, see what the installers before them bound).

namespace Engine::DI {

class Container;

class Installer {
public:
    virtual ~Installer() = default;
    virtual void InstallBindings(Container& container) = 0;
};

}  // namespace Engine::DI
