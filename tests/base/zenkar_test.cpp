/*
 * Checks reference counting in SZenkarObject, SZenkarPlainObject and SSmtPtr. Counts start at 1,
 * AddRef and Release return the new count, and the object is destroyed exactly when the count
 * reaches 0. Each test class bumps an external counter in its destructor, which makes deletion
 * observable.
 */
#include "base/zenkar.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

class IThing : public IZenkar {
public:
    virtual int Value() = 0;
};

class Thing : public SZenkarObject<IThing> {
public:
    explicit Thing(int* deaths) : m_deaths(deaths) {}
    int Value() override { return 7; }
protected:
    // Protected, so outside code cannot delete the object directly; the count rises once per
    // destruction.
    ~Thing() override { ++*m_deaths; }
private:
    int* m_deaths;
};

class PlainThing : public SZenkarPlainObject<IThing> {
public:
    explicit PlainThing(int* deaths) : m_deaths(deaths) {}
    int Value() override { return 8; }
protected:
    ~PlainThing() override { ++*m_deaths; }
private:
    int* m_deaths;
};

} // namespace

TEST(Zenkar, CountsAndDeletesExactlyOnceAtZero)
{
    int deaths = 0;
    IThing* atomicThing = new Thing(&deaths);
    IThing* plainThing = new PlainThing(&deaths);
    for (IThing* t : {atomicThing, plainThing}) {
        int before = deaths;
        EXPECT_EQ(t->GetRefCount(), 1);
        EXPECT_EQ(t->AddRef(), 2);
        EXPECT_EQ(t->Release(), 1);
        EXPECT_EQ(deaths, before);
        EXPECT_EQ(t->Release(), 0);
        EXPECT_EQ(deaths, before + 1);
    }
}

// Eight threads each run 10000 AddRef and Release pairs on the atomic-count class. The count must
// end at 1, and since it never reaches 0 along the way, nothing is destroyed until the final
// Release.
TEST(Zenkar, AtomicCountSurvivesManyThreads)
{
    int deaths = 0;
    IThing* t = new Thing(&deaths);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([t] {
            for (int k = 0; k < 10000; ++k) {
                t->AddRef();
                t->Release();
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(t->GetRefCount(), 1);
    EXPECT_EQ(deaths, 0);
    t->Release();
    EXPECT_EQ(deaths, 1);
}

TEST(Zenkar, SmartPointerTakesOverTheFreshReference)
{
    int deaths = 0;
    {
        SSmtPtr<IThing> p(new Thing(&deaths));
        EXPECT_EQ(p->GetRefCount(), 1);
        EXPECT_EQ(p->Value(), 7);
        // Moving leaves p empty and q holding the single reference, without changing the count.
        SSmtPtr<IThing> q(std::move(p));
        EXPECT_FALSE(p);
        // Assigning a fresh raw pointer adopts its reference and drops the old object.
        q = new Thing(&deaths);          // releases the first object
        EXPECT_EQ(deaths, 1);
    }
    EXPECT_EQ(deaths, 2);
}
