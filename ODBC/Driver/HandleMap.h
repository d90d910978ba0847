#pragma once

#include <sql.h>

#include <vector>

#include "Support/HandleGenerator.h"
#include "Support/PlatformAbstraction/Threading/RWLock.h"

namespace Kelvo::ODBC
{
    class ObjectWithHandle;

    /// Translates between the opaque handles an application holds and the objects of one
    /// kind. A handle names the object's ObjectWithHandle part; the driver's typed getters
    /// turn it back into the kind's class.
    class HandleMap
    {
    public:
        virtual ~HandleMap();

        /// Gives the object its new handle (ObjectWithHandle::SetHandle) and returns it. When
        /// storing it fails, the value is released again and the exception continues.
        SQLHANDLE GenerateHandle(ObjectWithHandle* in_object);

        /// Forgets a handle; its object is left alone.
        virtual void RemoveHandle(SQLHANDLE in_handle) = 0;

        /// The object of a handle, or null when the handle names none of this kind.
        virtual ObjectWithHandle* GetObject(SQLHANDLE in_handle) = 0;

    protected:
        virtual SQLHANDLE DoGenerateHandle(ObjectWithHandle* in_object) = 0;
    };

    /// The handle is the object's address: nothing is stored and nothing can be validated
    /// (the default).
    class DirectHandleMap : public HandleMap
    {
    public:
        void RemoveHandle(SQLHANDLE in_handle) override;
        ObjectWithHandle* GetObject(SQLHANDLE in_handle) override;

    protected:
        SQLHANDLE DoGenerateHandle(ObjectWithHandle* in_object) override;
    };

    /// Handles are small integers from a generator the maps of all kinds share, so one value
    /// is never live in two maps, and a lookup answers only values registered in this map.
    /// Lookups take the map's lock shared; changes take it exclusively. The generator's lock
    /// is never held together with it.
    class GeneratedHandleMap : public HandleMap
    {
    public:
        /// The generator (not owned) outlives the map.
        explicit GeneratedHandleMap(Support::HandleGenerator<void*>* in_generator);

        /// Clears the slot and gives the value back to the generator. 0 is an internal error.
        void RemoveHandle(SQLHANDLE in_handle) override;

        /// Null for 0, for a value beyond every value issued, and for a value of another kind
        /// or already released.
        ObjectWithHandle* GetObject(SQLHANDLE in_handle) override;

    protected:
        /// HY014 "TooManyHandles" when the generator is exhausted.
        SQLHANDLE DoGenerateHandle(ObjectWithHandle* in_object) override;

    private:
        static std::size_t HandleToIndex(SQLHANDLE in_handle);

        std::vector<ObjectWithHandle*> m_handleMap;
        Support::RWLock m_lock;
        Support::HandleGenerator<void*>* m_generator;
    };
}
