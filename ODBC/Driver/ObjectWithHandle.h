#pragma once

#include <sql.h>

namespace Kelvo::ODBC
{
    class ICallFrameStatement;

    /// The base of every object an application holds a handle to (environment, connection,
    /// statement, descriptor): the handle value the driver's registry gave it.
    class ObjectWithHandle
    {
    public:
        ObjectWithHandle() = default;
        virtual ~ObjectWithHandle();

        ObjectWithHandle(const ObjectWithHandle&) = delete;
        ObjectWithHandle& operator=(const ObjectWithHandle&) = delete;

        /// SQL_INVALID_HANDLE (as a handle value) until the registry stores the real one.
        SQLHANDLE GetHandle() const
        {
            return m_handle;
        }

        /// Stores the value and calls OnHandleSet; SQL_INVALID_HANDLE itself is refused
        /// with an assertion.
        void SetHandle(SQLHANDLE in_handle);

        /// The value every object has before registration.
        static SQLHANDLE InvalidHandleValue();

        /// The call frame's side of a statement object, when the object answers it by its own
        /// kind; null by default. The frame asks this of every statement call: the driver's
        /// statement answers without the cast across bases that the frame makes for any other
        /// object.
        virtual ICallFrameStatement* AsCallFrameStatement() noexcept;

    protected:
        /// Called right after the handle is stored; nothing by default.
        virtual void OnHandleSet();

    private:
        SQLHANDLE m_handle = InvalidHandleValue();
    };
}
