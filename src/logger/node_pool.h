// Nodes of the field list, kept for reuse. The list is cleared and refilled
// for every record; a node it gives back is handed out again, so that once
// the list has been as long as it gets, a record takes nothing from the heap.
// A pool without a spare node takes one from operator new, whose failure
// reaches the caller as before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

class NodePool {
public:
    NodePool() = default;
    NodePool(const NodePool&) = delete;
    NodePool& operator=(const NodePool&) = delete;
    ~NodePool() { Release(); }

    void* Take(std::size_t size) {
        if (size != m_size || m_spare == nullptr) return ::operator new(size);
        Spare* node = m_spare;
        m_spare = node->next;
        --m_spareCount;
        return node;
    }

    // Keeps blocks of the size of the first one given back (the list's
    // nodes: the list allocates nothing else); frees any other.
    void Give(void* block, std::size_t size) noexcept {
        if (m_size == 0 && size >= sizeof(Spare)) m_size = size;
        if (size != m_size) {
            ::operator delete(block);
            return;
        }
        m_spare = new (block) Spare{m_spare};
        ++m_spareCount;
    }

    // Frees the spare nodes.
    void Release() noexcept {
        while (m_spare != nullptr) {
            Spare* next = m_spare->next;
            ::operator delete(m_spare);
            m_spare = next;
        }
        m_spareCount = 0;
    }

    std::size_t SpareCount() const { return m_spareCount; }

private:
    struct Spare {
        Spare* next;
    };

    Spare* m_spare = nullptr;
    std::size_t m_size = 0;
    std::size_t m_spareCount = 0;
};

// An allocator drawing on one NodePool, which outlives every container that
// uses it.
template <class T>
class PoolAllocator {
public:
    typedef T value_type;

    explicit PoolAllocator(NodePool& pool) noexcept : m_pool(&pool) {}
    template <class U>
    PoolAllocator(const PoolAllocator<U>& other) noexcept : m_pool(other.pool()) {}

    T* allocate(std::size_t n) {
        static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "operator new aligns the blocks");
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(m_pool->Take(n * sizeof(T)));
    }
    void deallocate(T* block, std::size_t n) noexcept { m_pool->Give(block, n * sizeof(T)); }

    NodePool* pool() const noexcept { return m_pool; }

    template <class U>
    bool operator==(const PoolAllocator<U>& other) const noexcept {
        return m_pool == other.pool();
    }
    template <class U>
    bool operator!=(const PoolAllocator<U>& other) const noexcept {
        return m_pool != other.pool();
    }

private:
    NodePool* m_pool;
};
