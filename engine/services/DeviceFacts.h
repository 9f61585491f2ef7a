#pragma once
/// Facts about the device the game runs on.

namespace Engine {

class IDeviceFacts {
public:
    virtual ~IDeviceFacts() = default;
    /// Physical memory of the system, in megabytes (2^20 bytes).
    virtual int SystemMemoryMegabytes() const = 0;
    /// Whether the game runs "inside the editor": the development setting in which the keyboard,
    /// mouse and game-pad controllers may be chosen. A run option, never detected.
    virtual bool IsInsideEditor() const = 0;
};

/// Memory read from the operating system; "inside the editor" as the run was started.
class SystemDeviceFacts final : public IDeviceFacts {
public:
    explicit SystemDeviceFacts(bool insideEditor = false) : m_insideEditor(insideEditor) {}
    int SystemMemoryMegabytes() const override;
    bool IsInsideEditor() const override { return m_insideEditor; }

private:
    bool m_insideEditor;
};

/// Facts set by hand, for tests and for runs that pretend to be another device.
class FixedDeviceFacts final : public IDeviceFacts {
public:
    FixedDeviceFacts(int systemMemoryMegabytes, bool insideEditor)
        : m_memory(systemMemoryMegabytes), m_insideEditor(insideEditor) {}
    int SystemMemoryMegabytes() const override { return m_memory; }
    bool IsInsideEditor() const override { return m_insideEditor; }

private:
    int m_memory;
    bool m_insideEditor;
};

}  // namespace Engine
