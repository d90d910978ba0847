/*
 * These tests check a lazily created, lockable singleton holder: one creation per lifetime,
 * release, recovery after a failed creation, creation through a creator object, and objects the
 * holder does not own. Small subclasses supply the creation step, and a counter of living objects
 * shows what release really deletes. The holders keep their instance in static storage, so tests
 * release it explicitly to leave nothing for the next one. Failures are recognised by the text of
 * the std::runtime_error that the assertions throw.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

#include "Support/PlatformAbstraction/NonDeleter.h"
#include "Support/PlatformAbstraction/ThreadSafeLazy.h"

using namespace Kelvo::Support;

namespace
{
    // Counts the objects alive, so that a test sees what release deletes.
    struct Counted
    {
        // A plain int is enough although one helper creates objects on another thread, because
        // that thread is joined before the counter is read.
        static inline int s_alive = 0;
        explicit Counted(int in_value) : m_value(in_value)
        {
            ++s_alive;
        }
        ~Counted()
        {
            --s_alive;
        }
        int m_value;
    };

    // Makes a Counted numbered by its creation; fails or answers null on request.
    class CountedSingleton : public ThreadSafeLazy<Counted, CountedSingleton>
    {
    public:
        static inline int s_created = 0;
        static inline bool s_throw = false;
        static inline bool s_returnNull = false;

    protected:
        Counted* DoCreateInstance() override
        {
            if (s_throw)
            {
                throw std::runtime_error("creation failed");
            }
            if (s_returnNull)
            {
                return nullptr;
            }
            // The number rises only when an object is really made, so failed attempts leave it
            // alone and the first object carries 1.
            return new Counted(++s_created);
        }
    };

    class CountedSingletonTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            CountedSingleton::ReleaseInstance();
            CountedSingleton::s_created = 0;
            CountedSingleton::s_throw = false;
            CountedSingleton::s_returnNull = false;
            // Read after the release above, so an instance left by an earlier test does not count
            // towards the baseline.
            m_aliveBefore = Counted::s_alive;
        }

        void TearDown() override
        {
            CountedSingleton::ReleaseInstance();
            EXPECT_EQ(m_aliveBefore, Counted::s_alive);
        }

        // GetInstance from another thread: proves the holder's lock is free.
        static Counted* GetInstanceFromOtherThread()
        {
            Counted* result = nullptr;
            // An exception leaving this thread's function would end the process, so callers must
            // switch the failure flags off first. If the holder's lock were still taken, the join
            // below would never return.
            std::thread other([&result]() { result = CountedSingleton::GetInstance(); });
            other.join();
            return result;
        }

        int m_aliveBefore = 0;
    };

    // Takes a plain function pointer, so only lambdas without captures fit. Exceptions other than
    // std::runtime_error pass through and fail the test.
    std::string MessageOf(void (*in_call)())
    {
        try
        {
            in_call();
        }
        catch (const std::runtime_error& e)
        {
            return e.what();
        }
        return "(no exception)";
    }

    // A singleton that overrides nothing.
    class BareSingleton : public ThreadSafeLazy<Counted, BareSingleton>
    {
    };

    struct CountedCreator
    {
        virtual ~CountedCreator() = default;
        virtual Counted* Create() const
        {
            return new Counted(m_value);
        }
        int m_value = 0;
    };

    // Made by a creator object, as the creator form of the holder intends.
    class CreatorSingleton : public ThreadSafeLazy<Counted, CreatorSingleton, AutoPtr_DefaultDeallocator<Counted>, CountedCreator>
    {
    protected:
        Counted* DoCreateInstance(const CountedCreator* in_creator) override
        {
            // A null creator reaches this function unchecked, and the assertion turns it into an
            // exception whose message ends with the condition's text.
            KELVO_ASSERT(in_creator);
            return in_creator->Create();
        }
    };

    // Hands out an object that the test owns.
    class BorrowedSingleton : public ThreadSafeLazy<Counted, BorrowedSingleton, NonDeleter<Counted>>
    {
    public:
        // The test must set this before the first GetInstance and keep the object alive until the
        // holder is released.
        static inline Counted* s_object = nullptr;

    protected:
        Counted* DoCreateInstance() override
        {
            return s_object;
        }
    };
}

TEST_F(CountedSingletonTest, CreatesOnceUntilReleased)
{
    Counted* first = CountedSingleton::GetInstance();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(1, first->m_value);
    EXPECT_EQ(first, CountedSingleton::GetInstance());
    EXPECT_EQ(first, CountedSingleton::GetInstanceUnlocked());
    EXPECT_EQ(first, GetInstanceFromOtherThread());
    EXPECT_EQ(1, CountedSingleton::s_created);
    EXPECT_EQ(m_aliveBefore + 1, Counted::s_alive);

    CountedSingleton::ReleaseInstance();
    EXPECT_EQ(m_aliveBefore, Counted::s_alive);
    CountedSingleton::ReleaseInstance();   // nothing left: no second delete
    EXPECT_EQ(m_aliveBefore, Counted::s_alive);

    Counted* second = CountedSingleton::GetInstance();
    // The number is compared and not the address, because the allocator may place the second
    // object where the first one was.
    EXPECT_EQ(2, second->m_value);
}

TEST_F(CountedSingletonTest, UnlockedGetterNeedsAnInstance)
{
    try
    {
        CountedSingleton::GetInstanceUnlocked();
        FAIL() << "no assertion";
    }
    catch (const std::runtime_error& e)
    {
        const std::string message = e.what();
        EXPECT_EQ(0u, message.find("Assertion Failed at ")) << message;
        // The last eight characters are ": result", the text of the condition that failed inside
        // the getter.
        EXPECT_EQ(": result", message.substr(message.size() - 8)) << message;
    }
    // The unlocked getter only hands out an existing instance; it never reached the creation step.
    EXPECT_EQ(0, CountedSingleton::s_created);
}

TEST_F(CountedSingletonTest, FailedCreationLeavesNothingAndIsTriedAgain)
{
    struct Case
    {
        bool m_throw;
        const char* m_messageEnd;
    };
    const Case cases[] = {
        {true, "creation failed"},
        {false, ": result"},   // a creation that answers null
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_messageEnd);
        // Drops the object made at the end of the previous case. Otherwise GetInstance would
        // simply return it and the creation meant to fail would not run.
        CountedSingleton::ReleaseInstance();
        CountedSingleton::s_throw = c.m_throw;
        CountedSingleton::s_returnNull = !c.m_throw;

        const std::string message = MessageOf([]() { CountedSingleton::GetInstance(); });
        const std::string end = c.m_messageEnd;
        ASSERT_GE(message.size(), end.size());
        EXPECT_EQ(end, message.substr(message.size() - end.size())) << message;
        // Shows that the failed attempt stored nothing that could pass for an instance.
        EXPECT_THROW(CountedSingleton::GetInstanceUnlocked(), std::runtime_error);

        CountedSingleton::s_throw = false;
        CountedSingleton::s_returnNull = false;
        // Succeeds only if the failed creation also gave up the holder's lock, since another
        // thread has to take it now.
        Counted* made = GetInstanceFromOtherThread();
        ASSERT_NE(nullptr, made);
        EXPECT_EQ(made, CountedSingleton::GetInstanceUnlocked());
    }
}

TEST(ThreadSafeLazyTest, CreationFormsNotOverriddenFail)
{
    EXPECT_NE(std::string::npos,
              MessageOf([]() { BareSingleton::GetInstance(); })
                  .find("Implement DoCreateInstance() in your ThreadSafeLazy subclass"));
    // The cast selects the overload that takes a creator. The pointer may be null because the
    // default creation function fails without using it.
    EXPECT_NE(std::string::npos,
              MessageOf([]() { BareSingleton::GetInstance(static_cast<const NoLazyCreator*>(nullptr)); })
                  .find("Implement DoCreateInstance(const TConcreteCreator*) in your ThreadSafeLazy subclass"));
    EXPECT_THROW(BareSingleton::GetInstanceUnlocked(), std::runtime_error);
}

TEST(ThreadSafeLazyTest, CreatorMakesTheInstance)
{
    EXPECT_NE(std::string::npos,
              MessageOf([]() { CreatorSingleton::GetInstance(static_cast<const CountedCreator*>(nullptr)); })
                  .find(": in_creator"));

    // The null creator above left no instance behind, so this creator is really asked and its 42
    // ends up in the object.
    CountedCreator creator;
    creator.m_value = 42;
    Counted* made = CreatorSingleton::GetInstance(&creator);
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(42, made->m_value);

    // Once made, the creator is not asked again.
    creator.m_value = 7;
    EXPECT_EQ(made, CreatorSingleton::GetInstance(&creator));
    EXPECT_EQ(42, CreatorSingleton::GetInstance(&creator)->m_value);
    // This test has no fixture to clean up after it, so it deletes the static instance itself.
    CreatorSingleton::ReleaseInstance();
}

TEST(ThreadSafeLazyTest, NonDeleterLeavesTheObjectAlive)
{
    Counted owned(5);
    // Taken after the object was made, so it includes that one; a deletion by the holder would
    // show as one less.
    const int alive = Counted::s_alive;
    BorrowedSingleton::s_object = &owned;
    EXPECT_EQ(&owned, BorrowedSingleton::GetInstance());
    // Releasing while the local object still exists makes the holder forget its pointer before the
    // object goes out of scope.
    BorrowedSingleton::ReleaseInstance();
    EXPECT_EQ(alive, Counted::s_alive);
    EXPECT_EQ(5, owned.m_value);
    EXPECT_THROW(BorrowedSingleton::GetInstanceUnlocked(), std::runtime_error);
}
