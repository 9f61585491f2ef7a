#pragma once
/// The objects an engine module visits every frame (enabled animators, playing sounds), in the
/// order they were added. Adding during a visit joins that visit; removing leaves a hole that the
/// end of the visit drops, so nothing moves while the list is walked. No allocation once reserved.

#include <cstddef>
#include <vector>

namespace Engine {

template <class T>
class VisitList {
public:
    void Reserve(std::size_t count) { m_items.reserve(count); }
    /// Adds `item` unless it is in the list already.
    void Add(T& item) {
        for (T* i : m_items)
            if (i == &item) return;
        m_items.push_back(&item);
    }
    void Remove(T& item) {
        for (T*& i : m_items)
            if (i == &item) {
                i = nullptr;
                m_holes = true;
            }
    }
    /// Calls `visit(item)` for each item; it may add and remove items.
    template <class F>
    void ForEach(F&& visit) {
        for (std::size_t i = 0; i < m_items.size(); ++i)
            if (T* item = m_items[i]) visit(*item);
        if (m_holes) {
            std::erase(m_items, nullptr);
            m_holes = false;
        }
    }
    /// The items now in the list (holes left out).
    std::size_t Count() const {
        std::size_t n = 0;
        for (const T* i : m_items) n += i != nullptr;
        return n;
    }
    /// The list as it stands, holes (null) included.
    const std::vector<T*>& Items() const { return m_items; }

private:
    std::vector<T*> m_items;
    bool m_holes = false;
};

}  // namespace Engine
