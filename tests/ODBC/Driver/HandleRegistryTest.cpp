/*
 * Checks how handle values are issued, looked up and released again. A generator hands out numbers
 * from 1 upwards and gives released ones out again first. Maps built on it tie each number to an
 * object, and two maps can draw on one generator, so their live objects get different numbers. The
 * direct map uses the object's own address as the handle instead. A small counting object notes
 * when the base class reports a handle being set, which tells an accepted handle from a refused
 * one.
 */
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ODBC/Driver/HandleMap.h"
#include "ODBC/ODBCTestSupport.h"
#include "ODBC/Driver/ObjectWithHandle.h"
#include "Support/ErrorException.h"
#include "Support/HandleGenerator.h"

namespace
{
    using Kelvo::ODBC::DirectHandleMap;
    using Kelvo::ODBC::GeneratedHandleMap;
    using Kelvo::ODBC::ObjectWithHandle;
    using Kelvo::Support::HandleGenerator;

    // Turns a plain number into a handle, so that a test can name values no generator has issued,
    // such as 0 or 1000000.
    SQLHANDLE AsHandle(std::uintptr_t in_value)
    {
        return reinterpret_cast<SQLHANDLE>(in_value);
    }

    using KelvoTest::HandleValue;

    /// Counts how often its handle was set.
    class Counted : public ObjectWithHandle
    {
    public:
        int m_handleSetCount = 0;

    protected:
        void OnHandleSet() override
        {
            ++m_handleSetCount;
        }
    };

    TEST(HandleGeneratorTest, ReusesReleasedValuesOldestFirstBeforeFreshOnes)
    {
        HandleGenerator<void*> generator;
        for (std::uintptr_t expected = 1; expected <= 6; ++expected)
        {
            EXPECT_EQ(expected, HandleValue(generator.GenerateHandle()));
        }
        // Releasing 5 and then 3 queues them as 5, 3. Taking one gives 5, releasing 1 leaves 3, 1,
        // and once both are taken the counter goes on from 6 to 7.
        generator.RemoveHandle(AsHandle(5));
        generator.RemoveHandle(AsHandle(3));
        EXPECT_EQ(5u, HandleValue(generator.GenerateHandle()));
        generator.RemoveHandle(AsHandle(1));
        EXPECT_EQ(3u, HandleValue(generator.GenerateHandle()));
        EXPECT_EQ(1u, HandleValue(generator.GenerateHandle()));
        EXPECT_EQ(7u, HandleValue(generator.GenerateHandle()));
    }

    TEST(HandleGeneratorTest, ReleasingAValueNeverIssuedEndsTheProcess)
    {
        // The whole sequence stands inside the death statement because that part runs in a child
        // process. Only 1 has been issued there, so 2 is the nearest value that cannot be
        // released.
        EXPECT_DEATH(
            {
                HandleGenerator<void*> generator;
                generator.GenerateHandle();
                generator.RemoveHandle(AsHandle(2));
            },
            "Freeing handle 2 that was never generated");
    }

    class GeneratedHandleMapTest : public ::testing::Test
    {
    protected:
        // Declared ahead of the maps that are given its address, so it is constructed before them
        // and destroyed after them.
        HandleGenerator<void*> m_generator;
        GeneratedHandleMap m_connections{&m_generator};
        GeneratedHandleMap m_statements{&m_generator};
    };

    TEST_F(GeneratedHandleMapTest, KindsShareOneCounterAndAHandleIsFoundOnlyInItsOwnMap)
    {
        Counted environmentLike;
        Counted connection;
        Counted statement;
        // Takes the value 1 in the connection map, so the next two values, 2 and 3, show one
        // counter running on across both maps.
        const SQLHANDLE first = m_connections.GenerateHandle(&environmentLike);
        const SQLHANDLE connectionHandle = m_connections.GenerateHandle(&connection);
        const SQLHANDLE statementHandle = m_statements.GenerateHandle(&statement);
        EXPECT_EQ(1u, HandleValue(first));
        EXPECT_EQ(2u, HandleValue(connectionHandle));
        EXPECT_EQ(3u, HandleValue(statementHandle));
        EXPECT_EQ(connectionHandle, connection.GetHandle());
        EXPECT_EQ(1, connection.m_handleSetCount);

        EXPECT_EQ(&connection, m_connections.GetObject(connectionHandle));
        EXPECT_EQ(&statement, m_statements.GetObject(statementHandle));
        // A statement handle where a connection is expected, and the reverse.
        EXPECT_EQ(nullptr, m_connections.GetObject(statementHandle));
        EXPECT_EQ(nullptr, m_statements.GetObject(connectionHandle));
        // 0 and values never issued.
        EXPECT_EQ(nullptr, m_connections.GetObject(AsHandle(0)));
        EXPECT_EQ(nullptr, m_connections.GetObject(AsHandle(4)));
        EXPECT_EQ(nullptr, m_connections.GetObject(AsHandle(1000000)));
    }

    TEST_F(GeneratedHandleMapTest, AReleasedHandleIsNotFoundAndComesBackForTheNextObjectOfAnyKind)
    {
        Counted connection;
        Counted other;
        Counted statement;
        // Occupies 1, so the handle released below is 2. Getting 2 back then means reuse, not a
        // counter that started again.
        m_connections.GenerateHandle(&other);
        const SQLHANDLE connectionHandle = m_connections.GenerateHandle(&connection);
        m_connections.RemoveHandle(connectionHandle);
        EXPECT_EQ(nullptr, m_connections.GetObject(connectionHandle));

        const SQLHANDLE statementHandle = m_statements.GenerateHandle(&statement);
        EXPECT_EQ(connectionHandle, statementHandle);
        EXPECT_EQ(&statement, m_statements.GetObject(statementHandle));
        EXPECT_EQ(nullptr, m_connections.GetObject(statementHandle));
    }

    TEST_F(GeneratedHandleMapTest, ManyObjectsKeepTheirSlotsWhileTheMapGrows)
    {
        std::vector<std::unique_ptr<Counted>> objects;
        std::vector<SQLHANDLE> handles;
        for (int i = 0; i < 1000; ++i)
        {
            objects.push_back(std::make_unique<Counted>());
            handles.push_back(m_statements.GenerateHandle(objects.back().get()));
        }
        // The lookups wait until all 1000 objects are in, so an early entry lost or moved during
        // later growth would show up here.
        for (std::size_t i = 0; i < objects.size(); ++i)
        {
            ASSERT_EQ(objects[i].get(), m_statements.GetObject(handles[i])) << i;
        }
    }

    TEST(DirectHandleMapTest, TheHandleIsTheObjectAndNothingIsValidated)
    {
        DirectHandleMap map;
        Counted object;
        const SQLHANDLE handle = map.GenerateHandle(&object);
        // A handle carries no type, so it has to be cast back to the same base pointer type the
        // map works with before the two can be compared.
        EXPECT_EQ(static_cast<ObjectWithHandle*>(&object), static_cast<ObjectWithHandle*>(handle));
        EXPECT_EQ(&object, map.GetObject(handle));
        // Whatever address is given comes back.
        EXPECT_EQ(reinterpret_cast<ObjectWithHandle*>(0x1234), map.GetObject(AsHandle(0x1234)));
    }

    TEST(ObjectWithHandleTest, RefusesTheInvalidHandleValue)
    {
        Counted object;
        EXPECT_EQ(ObjectWithHandle::InvalidHandleValue(), object.GetHandle());
        // The refusal has to come before the hook runs, which is why the count below must still be
        // 0.
        EXPECT_THROW(object.SetHandle(ObjectWithHandle::InvalidHandleValue()), std::exception);
        EXPECT_EQ(0, object.m_handleSetCount);
    }
}
