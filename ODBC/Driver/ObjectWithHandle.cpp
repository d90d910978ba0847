/*
 * Holds an object's handle value, starting from an invalid marker, and lets subclasses react once
 * the real one is stored.
 */
#include "ODBC/Driver/ObjectWithHandle.h"

#include <cstdint>

#include "Support/Assertions.h"

namespace Kelvo::ODBC
{
    ObjectWithHandle::~ObjectWithHandle() = default;

    SQLHANDLE ObjectWithHandle::InvalidHandleValue()
    {
        // Widened to pointer size as a signed number first, so the negative constant keeps its
        // sign in the handle.
        return reinterpret_cast<SQLHANDLE>(static_cast<std::intptr_t>(SQL_INVALID_HANDLE));
    }

    void ObjectWithHandle::SetHandle(SQLHANDLE in_handle)
    {
        KELVO_ASSERT_MSG(InvalidHandleValue() != in_handle, "%s", "Can't set SQL_INVALID_HANDLE as handle value.");
        m_handle = in_handle;
        // Runs after the assignment so that an override can already read the new value through
        // GetHandle.
        OnHandleSet();
    }

    void ObjectWithHandle::OnHandleSet()
    {
    }

    ICallFrameStatement* ObjectWithHandle::AsCallFrameStatement() noexcept
    {
        return nullptr;
    }
}
