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

/// Memory read from the operating system (unless the run says how much it has); "inside the
/// editor" as the run was started.
class SystemDeviceFacts final : public IDeviceFacts {
public:
    /// `memoryMegabytes` > 0 replaces what the system reports.
    explicit SystemDeviceFacts(bool insideEditor = false, int memoryMegabytes = 0)
        : m_insideEditor(insideEditor), m_memory(memoryMegabytes) {}
    int SystemMemoryMegabytes() const override;
    bool IsInsideEditor() const override { return m_insideEditor; }

private:
    bool m_insideEditor;
    int m_memory;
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
