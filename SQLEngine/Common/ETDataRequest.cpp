/*
 * Moves a value into the holder of a data request and reports whether another piece remains to be
 * fetched. The holder's type decides the path: character and binary data go through the type
 * utilities with the request's offset and maximum size, while other types are copied whole. A
 * typed source value ends up in the raw-byte overload, so both share that decision.
 */
#include "SQLEngine/Common/ETDataRequest.h"

#include <cstring>

#include "DSI/DSITypeUtilities.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "Support/Assertions.h"
#include "Support/NumericCast.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        // Narrows the request's 64-bit offset to the 32-bit integer handed to the type utilities.
        std::int32_t OffsetOf(const ETDataRequest& in_request)
        {
            return KELVO_NUMERIC_CAST(std::int32_t, in_request.GetOffset());
        }

        std::int32_t MaxSizeOf(const ETDataRequest& in_request)
        {
            return KELVO_NUMERIC_CAST(std::int32_t, in_request.GetMaxSize());
        }
    }

    bool SatisfyWith(ETDataRequest& io_toSatisfy, const void* in_data, std::uint32_t in_length)
    {
        Support::SqlData* holder = io_toSatisfy.GetSqlData();
        if (nullptr == holder)
        {
            SETHROW_INVALID_OPR("SatisfyWith");
        }
        const Support::SqlTypeMetadata* metadata = holder->GetMetadata();
        // This test comes before the null check, so for these types a null source is passed on to
        // the utility as well.
        if (metadata->IsBinaryType() || metadata->IsAnyCharacterType())
        {
            return DSI::DSITypeUtilities::OutputVarBinaryData(
                in_data, in_length, holder, OffsetOf(io_toSatisfy), MaxSizeOf(io_toSatisfy));
        }
        if (nullptr == in_data)
        {
            holder->SetNull(true);
            return false;
        }
        KELVO_ASSERT(in_length == io_toSatisfy.GetSqlData()->GetLength());
        holder->SetNull(false);
        // An empty source has nothing to copy, so memcpy is not called with a length of zero.
        if (0 != in_length)
        {
            std::memcpy(holder->GetBuffer(), in_data, in_length);
        }
        return false;
    }

    bool SatisfyWith(ETDataRequest& io_toSatisfy, const Support::SqlData& in_value)
    {
        Support::SqlData* holder = io_toSatisfy.GetSqlData();
        if (nullptr == holder)
        {
            SETHROW_INVALID_OPR("SatisfyWith");
        }
        if (in_value.IsNull())
        {
            holder->SetNull(true);
            return false;
        }
        holder->SetNull(false);
        // Stands in for the missing buffer of an empty value. The raw-byte overload reads a null
        // pointer as NULL, so it gets a valid address with length 0 instead, and the byte itself
        // is not read.
        static const std::uint8_t s_empty = 0;
        const void* const bytes = in_value.GetBuffer();
        return SatisfyWith(io_toSatisfy, (nullptr == bytes) ? &s_empty : bytes, (nullptr == bytes) ? 0 : in_value.GetLength());
    }

    bool SatisfyWith(ETDataRequest& io_toSatisfy, const Support::kelvo_wstring& in_text)
    {
        Support::SqlData* holder = io_toSatisfy.GetSqlData();
        if (nullptr == holder)
        {
            SETHROW_INVALID_OPR("SatisfyWith");
        }
        return DSI::DSITypeUtilities::OutputWVarCharStringData(
            in_text, holder, OffsetOf(io_toSatisfy), MaxSizeOf(io_toSatisfy));
    }

    void ClearRequestValue(ETDataRequest& io_request)
    {
        Support::SqlData* holder = io_request.GetSqlData();
        KELVO_ASSERT(holder);
        holder->SetNull(false);
        holder->SetLength(0);
    }
}
