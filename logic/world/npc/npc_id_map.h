#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <type_traits>
#include <utility>
#include <vector>

// Server ids mapped to pool indexes, kept in ascending id order in one flat
// array: the ticks walk it in id order every 25 ms, and a walk over
// contiguous entries costs a fraction of a tree's.
//
// Its iterators are cursors that may be kept across changes of the map: each
// remembers the id it stands on and its place in the array. When an entry
// is added or removed elsewhere, the place is found again from the id; when
// its own entry is removed, it goes on at the next id after it (the end when
// there is none). An iterator at the end stays there. Iterators of another
// map are not comparable.
class SNpcIdMap {
public:
    struct Entry {
        uint32_t first;   // server id
        int32_t second;   // pool index
    };

    template <bool Const>
    class Cursor {
        using Map = std::conditional_t<Const, const SNpcIdMap, SNpcIdMap>;

    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using pointer = std::conditional_t<Const, const Entry*, Entry*>;
        using reference = std::conditional_t<Const, const Entry&, Entry&>;

        Cursor() = default;
        // A cursor of a map that may be changed reads as one that may not.
        template <bool Other>
            requires(Const && !Other)
        Cursor(const Cursor<Other>& other) : m_map(other.m_map), m_key(other.m_key), m_pos(other.m_pos)
        {
        }

        reference operator*() const { return m_map->m_entries[Settle()]; }
        pointer operator->() const { return &m_map->m_entries[Settle()]; }

        Cursor& operator++()
        {
            const size_t next = Settle() + 1;
            m_pos = next;
            m_key = next < m_map->m_entries.size() ? m_map->m_entries[next].first : kEndKey;
            return *this;
        }
        Cursor operator++(int)
        {
            Cursor before = *this;
            ++*this;
            return before;
        }

        friend bool operator==(const Cursor& a, const Cursor& b)
        {
            a.Settle();
            b.Settle();
            return a.m_key == b.m_key;
        }

    private:
        friend class SNpcIdMap;
        friend class Cursor<!Const>;

        Cursor(Map* map, size_t pos)
            : m_map(map), m_key(pos < map->m_entries.size() ? map->m_entries[pos].first : kEndKey), m_pos(pos)
        {
        }

        // The cursor's place in the array now, found again from its id when
        // the array changed under it.
        size_t Settle() const
        {
            if (m_map == nullptr)
                return 0;
            const std::vector<Entry>& entries = m_map->m_entries;
            if (m_key == kEndKey) {
                m_pos = entries.size();
            } else if (m_pos >= entries.size() || entries[m_pos].first != m_key) {
                m_pos = m_map->LowerBound(m_key);
                m_key = m_pos < entries.size() ? entries[m_pos].first : kEndKey;
            }
            return m_pos;
        }

        Map* m_map = nullptr;
        mutable uint64_t m_key = kEndKey;
        mutable size_t m_pos = 0;
    };

    using iterator = Cursor<false>;
    using const_iterator = Cursor<true>;
    using key_type = uint32_t;
    using mapped_type = int32_t;
    using value_type = Entry;
    using size_type = size_t;

    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, m_entries.size()); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, m_entries.size()); }

    bool empty() const { return m_entries.empty(); }
    size_t size() const { return m_entries.size(); }
    void clear() { m_entries.clear(); }

    iterator find(uint32_t id) { return iterator(this, Find(id)); }
    const_iterator find(uint32_t id) const { return const_iterator(this, Find(id)); }
    size_t count(uint32_t id) const { return Find(id) < m_entries.size() ? 1 : 0; }

    // The index of an id that the map holds; an id it lacks ends the
    // program, as the checked lookup of a standard map would.
    int32_t& at(uint32_t id)
    {
        const size_t pos = Find(id);
        if (pos >= m_entries.size())
            std::abort();
        return m_entries[pos].second;
    }
    int32_t at(uint32_t id) const
    {
        const size_t pos = Find(id);
        if (pos >= m_entries.size())
            std::abort();
        return m_entries[pos].second;
    }

    // The index of `id`, inserted as 0 when absent.
    int32_t& operator[](uint32_t id) { return m_entries[Insert(id, 0).first].second; }

    // Inserts `id` with `index` unless the id is there; the entry and
    // whether it was inserted.
    std::pair<iterator, bool> emplace(uint32_t id, int32_t index)
    {
        const std::pair<size_t, bool> at = Insert(id, index);
        return {iterator(this, at.first), at.second};
    }

    // Erases the entry under `it`; the entry after it.
    iterator erase(iterator it)
    {
        const size_t pos = it.Settle();
        if (pos < m_entries.size())
            m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(pos));
        return iterator(this, pos);
    }
    size_t erase(uint32_t id)
    {
        const size_t pos = Find(id);
        if (pos >= m_entries.size())
            return 0;
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(pos));
        return 1;
    }

    // The entry at a place of the ascending order (0 .. size - 1).
    const Entry& EntryAt(size_t pos) const { return m_entries[pos]; }

private:
    static constexpr uint64_t kEndKey = uint64_t{1} << 32;

    size_t LowerBound(uint64_t key) const
    {
        const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), key,
                                         [](const Entry& e, uint64_t k) { return e.first < k; });
        return static_cast<size_t>(it - m_entries.begin());
    }
    // The place of `id`, size() when absent.
    size_t Find(uint32_t id) const
    {
        const size_t pos = LowerBound(id);
        return pos < m_entries.size() && m_entries[pos].first == id ? pos : m_entries.size();
    }
    std::pair<size_t, bool> Insert(uint32_t id, int32_t index)
    {
        const size_t pos = LowerBound(id);
        if (pos < m_entries.size() && m_entries[pos].first == id)
            return {pos, false};
        m_entries.insert(m_entries.begin() + static_cast<std::ptrdiff_t>(pos), Entry{id, index});
        return {pos, true};
    }

    std::vector<Entry> m_entries;
};
