/*
 * Issues the handle values an application holds and turns them back into objects, either by using
 * the object's address or through a table of slots. GenerateHandle is the fixed frame:
 * DoGenerateHandle registers the object, then the object is told its handle. In the table variant
 * m_lock guards the slots, while the values come from the shared generator.
 */
#include "ODBC/Driver/HandleMap.h"

#include <algorithm>
#include <cstdint>

#include "ODBC/Driver/ObjectWithHandle.h"
#include "Support/Assertions.h"
#include "Support/ErrorException.h"
#include "Support/MessageComponents.h"
#include "ODBC/MessageKeys.h"

namespace Kelvo::ODBC
{
    HandleMap::~HandleMap() = default;

    SQLHANDLE HandleMap::GenerateHandle(ObjectWithHandle* in_object)
    {
        const SQLHANDLE handle = DoGenerateHandle(in_object);
        try
        {
            in_object->SetHandle(handle);
        }
        catch (...)
        {
            // SetHandle can throw after the object is registered; without this the map would keep
            // pointing at an object its caller may go on to destroy.
            RemoveHandle(handle);
            throw;
        }
        return handle;
    }

    void DirectHandleMap::RemoveHandle(SQLHANDLE /* in_handle */)
    {
    }

    ObjectWithHandle* DirectHandleMap::GetObject(SQLHANDLE in_handle)
    {
        return static_cast<ObjectWithHandle*>(in_handle);
    }

    SQLHANDLE DirectHandleMap::DoGenerateHandle(ObjectWithHandle* in_object)
    {
        return static_cast<SQLHANDLE>(in_object);
    }

    GeneratedHandleMap::GeneratedHandleMap(Support::HandleGenerator<void*>* in_generator) : m_generator(in_generator)
    {
    }

    std::size_t GeneratedHandleMap::HandleToIndex(SQLHANDLE in_handle)
    {
        const auto value = reinterpret_cast<std::uintptr_t>(in_handle);
        KELVO_ASSERT_MSG(0 != value, "%s", "handleAsIndex");
        // Value 1 maps to slot 0 and value 5 to slot 4; 0 would wrap to the largest index.
        return static_cast<std::size_t>(value - 1);
    }

    SQLHANDLE GeneratedHandleMap::DoGenerateHandle(ObjectWithHandle* in_object)
    {
        void* const handle = m_generator->GenerateHandle();
        if (nullptr == handle)
        {
            throw Support::ErrorException(
                Support::DIAG_TOO_MANY_HANDLES, Support::ODBC_ERROR, Support::kelvo_wstring(MessageKeys::TooManyHandles));
        }
        try
        {
            const std::size_t index = HandleToIndex(handle);
            Support::SRWLockExclusiveGuard lock(m_lock);
            if (index >= m_handleMap.size())
            {
                // An empty table and index 0 give max(0, 1) = 1 slot; capacity 8 and index 8 give
                // max(16, 9) = 16. New slots are null, as the assertion below expects.
                m_handleMap.resize(std::max(2 * m_handleMap.capacity(), index + 1), nullptr);
            }
            KELVO_ASSERT_MSG(nullptr == m_handleMap[index], "%s", "!m_handleMap[handleAsIndex]");
            m_handleMap[index] = in_object;
        }
        catch (...)
        {
            // If growing the table fails, the value would otherwise stay taken with no object
            // behind it.
            m_generator->RemoveHandle(handle);
            throw;
        }
        return handle;
    }

    void GeneratedHandleMap::RemoveHandle(SQLHANDLE in_handle)
    {
        const std::size_t index = HandleToIndex(in_handle);
        {
            Support::SRWLockExclusiveGuard lock(m_lock);
            if (index < m_handleMap.size())
            {
                m_handleMap[index] = nullptr;
            }
        }
        // Given back only after the slot is cleared: a value reissued earlier could find its slot
        // still occupied, or have its new entry wiped.
        m_generator->RemoveHandle(in_handle);
    }

    ObjectWithHandle* GeneratedHandleMap::GetObject(SQLHANDLE in_handle)
    {
        const auto value = reinterpret_cast<std::uintptr_t>(in_handle);
        if (0 == value)
        {
            return nullptr;
        }
        Support::SRWLockSharedGuard lock(m_lock);
        const std::size_t index = static_cast<std::size_t>(value - 1);
        return (index < m_handleMap.size()) ? m_handleMap[index] : nullptr;
    }
}
