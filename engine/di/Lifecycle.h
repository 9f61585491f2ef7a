#pragma once
/// The lifecycle interfaces. An object bound with "interfaces too" is also registered as each of
/// these it implements: its container initialises it once after wiring (in binding order), ticks
/// it every frame at FrameSlot::Tick / LateTick (an object context's only while its object is
/// active), and disposes it when the container is torn down (in reverse binding order, children
/// containers first).

namespace Engine::DI {

class IInitializable {
public:
    virtual ~IInitializable() = default;
    virtual void Initialize() = 0;
};

class ITickable {
public:
    virtual ~ITickable() = default;
    virtual void Tick() = 0;
};

class ILateTickable {
public:
    virtual ~ILateTickable() = default;
    virtual void LateTick() = 0;
};

class IDisposable {
public:
    virtual ~IDisposable() = default;
    virtual void Dispose() = 0;
};

}  // namespace Engine::DI
