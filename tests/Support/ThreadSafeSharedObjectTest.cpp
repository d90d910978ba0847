/*
 * Follows the reference count of one heap object from 0 through a holder and an extra reference to
 * its destruction, which the object reports through a counter that outlives it.
 */
#include <gtest/gtest.h>

#include "Support/SharedPtr.h"
#include "Support/ThreadSafeSharedObject.h"

using namespace Kelvo::Support;

namespace
{
    class Counted : public ThreadSafeSharedObject
    {
    public:
        explicit Counted(int* io_destroyed) : m_destroyed(io_destroyed)
        {
        }

    protected:
        // Protected, so a test cannot delete the object directly or put it on the stack; releasing
        // the last reference ends it.
        ~Counted() override
        {
            ++*m_destroyed;
        }

    private:
        int* m_destroyed;
    };

    TEST(ThreadSafeSharedObjectTest, TryRetainTakesAReferenceOnlyWhileOneIsHeld)
    {
        int destroyed = 0;
        Counted* object = new Counted(&destroyed);
        // A new object has no holder yet: nothing to join.
        EXPECT_FALSE(object->TryRetain());
        EXPECT_EQ(0u, object->GetRefCount());
        {
            SharedPtr<Counted> holder(object);
            EXPECT_TRUE(object->TryRetain());
            EXPECT_EQ(2u, object->GetRefCount());
            // Gives back the reference TryRetain took; without this the count would stay at 1
            // after the holder goes and the object would never be destroyed.
            object->Release();
            EXPECT_EQ(1u, object->GetRefCount());
        }
        EXPECT_EQ(1, destroyed);
    }
}
