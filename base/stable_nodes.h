#pragma once
#include <cstddef>
#include <deque>
#include <mutex>
#include <new>

// Node storage for the containers whose elements the scripts receive as user
// values (team members, friends, treasure-bowl records). A script may keep
// such a value after the element was removed; the memory behind it must then
// stay readable. A node the container gives back is therefore not returned
// to the heap: it is parked and handed out again only after
// kStableNodeQuarantine later releases of the same node type, so a kept value
// reads its last contents (stale, never freed memory) for a good while and
// afterwards some other element's contents, never an unmapped or freed block.
//
// Only single-node allocations (map, set and list nodes) are parked; the
// elements should be trivially destructible so that their bytes survive the
// container's destructor call. The parked nodes live for the whole process.
inline constexpr size_t kStableNodeQuarantine = 256;

template <class T>
class SStableNodeAllocator {
public:
    using value_type = T;

    SStableNodeAllocator() noexcept = default;
    template <class U>
    SStableNodeAllocator(const SStableNodeAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "over-aligned nodes are not parked");
        if (n != 1)
            return static_cast<T*>(::operator new(n * sizeof(T)));
        Parking& p = Park();
        {
            std::lock_guard<std::mutex> hold(p.lock);
            if (p.parked.size() > kStableNodeQuarantine) {
                void* node = p.parked.front();
                p.parked.pop_front();
                return static_cast<T*>(node);
            }
        }
        return static_cast<T*>(::operator new(sizeof(T)));
    }

    void deallocate(T* node, std::size_t n) noexcept
    {
        if (n != 1) {
            ::operator delete(node);
            return;
        }
        Parking& p = Park();
        std::lock_guard<std::mutex> hold(p.lock);
        try {
            p.parked.push_back(node);
        } catch (...) {
            // Out of memory for the list itself: the node is given up rather
            // than freed, so a kept value still never reads freed memory.
        }
    }

    friend bool operator==(const SStableNodeAllocator&, const SStableNodeAllocator&) noexcept { return true; }
    friend bool operator!=(const SStableNodeAllocator&, const SStableNodeAllocator&) noexcept { return false; }

private:
    struct Parking {
        std::mutex lock;
        std::deque<void*> parked;
    };
    // Never destroyed: containers owned by static objects may still give
    // nodes back while the process exits.
    static Parking& Park()
    {
        static Parking* parking = new Parking;
        return *parking;
    }
};
