#pragma once
#include <atomic>
#include <cstdint>

// Root interface of the shared engine objects, with an intrusive reference
// count. A heap object starts at 1 (its creator holds that reference) and
// deletes itself when Release brings the count to 0. Some classes answer
// constants instead (static singletons, slots owned by another object);
// callers add and release references as if every object counted.
class IZenkar {
public:
    virtual int32_t AddRef() = 0;       // the count after the increment
    virtual int32_t Release() = 0;      // the count after the decrement
    virtual int32_t GetRefCount() = 0;  // the current count

protected:
    virtual ~IZenkar() = default;
};

// The usual implementation: an atomic count, deleting the object at 0.
// `Base` is the interface (derived from IZenkar) that the class implements.
template <class Base>
class SZenkarObject : public Base {
public:
    int32_t AddRef() override { return m_nRef.fetch_add(1, std::memory_order_relaxed) + 1; }
    int32_t Release() override
    {
        int32_t before = m_nRef.fetch_sub(1, std::memory_order_acq_rel);
        if (before == 1)
            delete this;
        return before - 1;
    }
    int32_t GetRefCount() override { return m_nRef.load(std::memory_order_relaxed); }

protected:
    using Base::Base;
    ~SZenkarObject() override = default;

private:
    std::atomic<int32_t> m_nRef{1};
};

// The same without atomics, for objects that belong to one thread.
template <class Base>
class SZenkarPlainObject : public Base {
public:
    int32_t AddRef() override { return ++m_nRef; }
    int32_t Release() override
    {
        int32_t after = --m_nRef;
        if (after == 0)
            delete this;
        return after;
    }
    int32_t GetRefCount() override { return m_nRef; }

protected:
    using Base::Base;
    ~SZenkarPlainObject() override = default;

private:
    int32_t m_nRef = 1;
};

// Holds a reference that a factory or open operation has just returned:
// taking the pointer adds no reference; the holder releases it when it goes.
template <class T>
class SSmtPtr {
public:
    SSmtPtr() = default;
    explicit SSmtPtr(T* p) : m_p(p) {}
    virtual ~SSmtPtr() { Reset(); }

    SSmtPtr(const SSmtPtr&) = delete;
    SSmtPtr& operator=(const SSmtPtr&) = delete;
    SSmtPtr(SSmtPtr&& o) noexcept : m_p(o.m_p) { o.m_p = nullptr; }
    SSmtPtr& operator=(SSmtPtr&& o) noexcept
    {
        if (this != &o) {
            Reset();
            m_p = o.m_p;
            o.m_p = nullptr;
        }
        return *this;
    }
    // Takes over a fresh reference, releasing the one held before.
    SSmtPtr& operator=(T* p)
    {
        if (p != m_p) {
            Reset();
            m_p = p;
        }
        return *this;
    }

    void Reset()
    {
        if (m_p) {
            T* p = m_p;
            m_p = nullptr;
            p->Release();
        }
    }
    // Gives the reference back to the caller without releasing it.
    T* Detach()
    {
        T* p = m_p;
        m_p = nullptr;
        return p;
    }

    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    T* m_p = nullptr;
};
