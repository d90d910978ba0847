/*
 * Converts one GUID for the bulk row loop, either into wide text or into the structure's 16 raw
 * bytes. The text form hands the whole job to SqlDateTimeToCFunctor::GuidToWChar, while the binary
 * form checks the room itself and reports a lack of it through the listener.
 */
#include "Support/TypedDataWrapper/ConversionFunctors/SqlGuidToCBulkFunctors.h"

#include <cstddef>
#include <cstring>

#include <sqltypes.h>

#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlDateTimeToCFunctor.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCFunctorSupport.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/IConversionListener.h"
#include "Support/TypedDataWrapper/TDWGuid.h"

namespace Kelvo::Support
{
    // The binary form copies the structure as one block, so it may hold no padding: 4 + 2 + 2
    // bytes put Data4 at 8, and its 8 bytes end at 16.
    static_assert(sizeof(SQLGUID) == 16, "SQLGUID is 16 bytes");
    static_assert(offsetof(SQLGUID, Data4) == 8, "Data1, Data2, Data3, then Data4");

    template <>
    void SqlGuidToCBulkFunctor<TDW_C_WCHAR>::operator()(
        const void* in_source,
        std::int32_t,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener) const
    {
        KELVO_ASSERT_MSG(nullptr != in_source, "%s", "in_source");
        SqlDateTimeToCFunctor::GuidToWChar(
            in_source, m_settings.m_bufferLength, m_settings.m_targetEncoding, in_target, io_targetLength, in_listener);
    }

    template <>
    void SqlGuidToCBulkFunctor<TDW_C_BINARY>::operator()(
        const void* in_source,
        std::int32_t,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener) const
    {
        KELVO_ASSERT_MSG(nullptr != in_source, "%s", "in_source");
        const std::int32_t capacity = SqlToCSupport::Capacity(m_settings.m_bufferLength, io_targetLength);
        // Set before the check, so a refusal reports the room there was: a capacity of 10 comes
        // back as length 10.
        io_targetLength = capacity;
        if (capacity < static_cast<std::int32_t>(sizeof(SQLGUID)))
        {
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(SqlToCSupport::KIND_BUFFER));
            return;
        }
        io_targetLength = static_cast<std::int32_t>(sizeof(SQLGUID));
        // A null target still passes through the capacity check and then gets the length 16.
        if (nullptr != in_target)
        {
            // The value's first 16 bytes are the structure's fields; its flag and padding stay behind.
            std::memcpy(in_target, in_source, sizeof(SQLGUID));
        }
    }
}
