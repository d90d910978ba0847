/*
 * Keeps converted parameter values as packed byte records, one stream per parameter, and hands
 * them back in arrival order. The constructor picks the parameters that take part and sets the
 * layout for character and binary types; for others the first non-null value fixes it.
 * AddConvertedValue appends a record, which AppendDataToPreviouslyAddedConvertedValue may extend,
 * and the two readers move ReadIndex past one record at a time. Reading removes no bytes from
 * Data. Both sides rely on the same layout: a kind byte, then for a non-null value an optional
 * 32-bit length and the bytes.
 */
#include "ODBC/DataProcessing/PreConvertedPushedParameterData.h"

#include <cstring>

#include "ODBC/Descriptor/AppDescriptor.h"
#include "ODBC/Descriptor/AppDescriptorRecord.h"
#include "ODBC/Descriptor/ImplParamDescriptor.h"
#include "ODBC/Statement/Statement.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::ODBC
{
    namespace
    {
        // Uses memcpy because the length field follows a one-byte kind and so can sit at any
        // alignment. Callers must first make sure that four bytes are there.
        std::uint32_t ReadStoredLength(const std::vector<std::uint8_t>& in_data, std::size_t in_index)
        {
            std::uint32_t length = 0;
            std::memcpy(&length, in_data.data() + in_index, sizeof(length));
            return length;
        }

        void AppendBytes(std::vector<std::uint8_t>& io_data, const void* in_bytes, std::size_t in_length)
        {
            const auto* const bytes = static_cast<const std::uint8_t*>(in_bytes);
            io_data.insert(io_data.end(), bytes, bytes + in_length);
        }
    }

    PreConvertedPushedParameterData::PreConvertedPushedParameterData(Statement& in_statement, std::uint16_t in_numParams)
        : m_convertedParamData(in_numParams)
    {
        ImplParamDescriptor& ipd = in_statement.GetImplicitIPD();
        for (std::uint16_t param = 1; param <= in_numParams; ++param)
        {
            // Each parameter from 1 to in_numParams must already have an IPD record, even if its
            // values are not pre-converted.
            KELVO_ASSERT_MSG(ipd.HasRecord(param), "%s", "ipd.HasRecord(param)");
            if (!in_statement.NeedsPreConversion(param))
            {
                continue;
            }
            Context& context = m_convertedParamData[param - 1];
            context.IsPreConverted = true;
            if (ipd.GetOrCreateRecord(param).GetMetadata().IsCharacterOrBinaryType())
            {
                // Zero selects records that carry their own length, which also lets a value grow
                // piece by piece. Other types keep Length absent until AddConvertedValue gets
                // their first non-null value.
                context.Length = 0;
            }
        }
    }

    PreConvertedPushedParameterData::PreConvertedPushedParameterData(std::vector<Context> in_contexts)
        : m_convertedParamData(std::move(in_contexts))
    {
    }

    // Parameter numbers are 1-based: number 1 is at index 0, and 0 or a number above the vector's
    // size fails an assertion.
    PreConvertedPushedParameterData::Context& PreConvertedPushedParameterData::RequireContext(std::uint16_t in_param)
    {
        KELVO_ASSERT_MSG(0 != in_param, "%s", "in_param");
        KELVO_ASSERT_MSG(in_param <= m_convertedParamData.size(), "%s", "in_param <= m_convertedParamData.size()");
        return m_convertedParamData[in_param - 1];
    }

    const PreConvertedPushedParameterData::Context& PreConvertedPushedParameterData::GetContext(std::uint16_t in_param) const
    {
        return const_cast<PreConvertedPushedParameterData*>(this)->RequireContext(in_param);
    }

    bool PreConvertedPushedParameterData::IsPreConvertedPushedParam(std::uint16_t in_param) const
    {
        return GetContext(in_param).IsPreConverted;
    }

    // Writes one record at the end of Data. With Length 0 a 3-byte value takes 1 + 4 + 3 = 8
    // bytes; with Length 4 a value takes 1 + 4 = 5 bytes; null and default take the kind byte
    // alone.
    void PreConvertedPushedParameterData::AddConvertedValue(std::uint16_t in_param, const Support::SqlData* in_data)
    {
        Context& ctxt = RequireContext(in_param);
        const auto start = static_cast<std::uint32_t>(ctxt.Data.size());
        if (nullptr == in_data)
        {
            ctxt.Data.push_back(Context::DEFAULT_VALUE);
        }
        else if (in_data->IsNull())
        {
            ctxt.Data.push_back(Context::NULL_VALUE);
        }
        else
        {
            const std::uint32_t length = in_data->GetLength();
            if (!ctxt.Length.has_value())
            {
                // The first non-null value fixes the size for the whole stream; nulls and defaults
                // before it leave the size open.
                ctxt.Length = length;
            }
            KELVO_ASSERT_MSG(!*ctxt.Length || (length == *ctxt.Length), "%s", "!*ctxt.Length || (in_data->GetLength() == *ctxt.Length)");
            ctxt.Data.push_back(Context::NON_NULL_VALUE);
            if (0 == *ctxt.Length)
            {
                // GetNextConvertedValue and SkipNextConvertedValue use the same zero test to
                // decide whether a length follows the kind byte, so all three must change
                // together.
                AppendBytes(ctxt.Data, &length, sizeof(length));
            }
            AppendBytes(ctxt.Data, in_data->GetBuffer(), length);
        }
        ctxt.LastAddedValueIndex = start;
    }

    // Works only on a non-null record that carries its length and is the newest in Data. Adding 2
    // bytes to a 3-byte value turns 1 + 4 + 3 bytes into 1 + 4 + 5, with 5 in the length field.
    void PreConvertedPushedParameterData::AppendDataToPreviouslyAddedConvertedValue(
        std::uint16_t in_param,
        const Support::SqlData& in_data)
    {
        Context& ctxt = RequireContext(in_param);
        KELVO_ASSERT_MSG(ctxt.Length.has_value(), "%s", "ctxt.Length.has_value()");
        KELVO_ASSERT_MSG(!*ctxt.Length, "%s", "!*ctxt.Length");
        KELVO_ASSERT_MSG(
            ctxt.LastAddedValueIndex + sizeof(std::uint32_t) < ctxt.Data.size(),
            "%s",
            "ctxt.LastAddedValueIndex + sizeof(kelvo_uint32) < ctxt.Data.size()");
        KELVO_ASSERT_MSG(
            Context::NON_NULL_VALUE == ctxt.Data[ctxt.LastAddedValueIndex],
            "%s",
            "Context::NON_NULL_VALUE == ctxt.Data[ctxt.LastAddedValueIndex]");
        const std::uint32_t length = ReadStoredLength(ctxt.Data, ctxt.LastAddedValueIndex + 1);
        // The record must end exactly where Data ends, or the added bytes would not join on to its
        // value.
        KELVO_ASSERT_MSG(
            ctxt.LastAddedValueIndex + 1 + sizeof(std::uint32_t) + length == ctxt.Data.size(),
            "%s",
            "ctxt.LastAddedValueIndex + 1 + sizeof(kelvo_uint32) + length == ctxt.Data.size()");
        const std::uint32_t added = in_data.GetLength();
        // The stored length field is 32 bits: a value that would outgrow it is refused
        // before anything changes.
        KELVO_ASSERT_MSG(added <= UINT32_MAX - length, "%s", "length + added fits 32 bits");
        AppendBytes(ctxt.Data, in_data.GetBuffer(), added);
        const std::uint32_t total = length + added;
        // The address is taken after AppendBytes because the insert may have moved the vector's
        // storage.
        std::memcpy(ctxt.Data.data() + ctxt.LastAddedValueIndex + 1, &total, sizeof(total));
    }

    bool PreConvertedPushedParameterData::GetNextConvertedValue(std::uint16_t in_param, Support::SqlData& io_target)
    {
        Context& ctxt = RequireContext(in_param);
        // Kept for the catch block, which puts the stream back on the kind byte so that the same
        // record can be read again. The target is not restored: its null flag and length may
        // already have changed.
        const std::uint32_t start = ctxt.ReadIndex;
        try
        {
            KELVO_ASSERT_MSG(ctxt.ReadIndex < ctxt.Data.size(), "%s", "ctxt.ReadIndex < ctxt.Data.size()");
            const std::uint8_t kind = ctxt.Data[ctxt.ReadIndex];
            ++ctxt.ReadIndex;
            switch (kind)
            {
                case Context::NULL_VALUE:
                    io_target.SetNull(true);
                    return true;
                case Context::DEFAULT_VALUE:
                    return false;
                case Context::NON_NULL_VALUE:
                    break;
                default:
                    KELVO_ASSERT_MSG(false, "Invalid enum value %lld", static_cast<long long>(kind));
            }
            io_target.SetNull(false);
            KELVO_ASSERT_MSG(ctxt.Length.has_value(), "%s", "ctxt.Length.has_value()");
            std::uint32_t length = *ctxt.Length;
            if (0 == length)
            {
                KELVO_ASSERT_MSG(
                    ctxt.ReadIndex + sizeof(length) <= ctxt.Data.size(), "%s", "ctxt.ReadIndex + sizeof(length) <= ctxt.Data.size()");
                length = ReadStoredLength(ctxt.Data, ctxt.ReadIndex);
                ctxt.ReadIndex += sizeof(length);
                // Only a value with a stored length resizes the target. For a fixed size the
                // caller must pass a target whose length is already at least that size.
                io_target.SetLength(length);
            }
            KELVO_ASSERT_MSG(
                static_cast<std::size_t>(ctxt.ReadIndex) + length <= ctxt.Data.size(), "%s", "ctxt.ReadIndex + length <= ctxt.Data.size()");
            KELVO_ASSERT_MSG(
                io_target.GetLength() >= length,
                "in_destSize = %zu < %zu = in_size_toCopy",
                static_cast<std::size_t>(io_target.GetLength()),
                static_cast<std::size_t>(length));
            if (length > 0)
            {
                std::memcpy(io_target.GetBuffer(), ctxt.Data.data() + ctxt.ReadIndex, length);
            }
            ctxt.ReadIndex += length;
            return true;
        }
        catch (...)
        {
            ctxt.ReadIndex = start;
            KELVO_RETHROW_TRACE();
            throw;
        }
    }

    void PreConvertedPushedParameterData::SkipNextConvertedValue(std::uint16_t in_param)
    {
        Context& ctxt = RequireContext(in_param);
        KELVO_ASSERT_MSG(ctxt.ReadIndex < ctxt.Data.size(), "%s", "ctxt.ReadIndex < ctxt.Data.size()");
        const std::uint8_t kind = ctxt.Data[ctxt.ReadIndex];
        if ((Context::NULL_VALUE == kind) || (Context::DEFAULT_VALUE == kind))
        {
            ++ctxt.ReadIndex;
            return;
        }
        KELVO_ASSERT_MSG(Context::NON_NULL_VALUE == kind, "Invalid enum value %lld", static_cast<long long>(kind));
        KELVO_ASSERT_MSG(ctxt.Length.has_value(), "%s", "ctxt.Length.has_value()");
        // The new position is built in a local and stored after the last check, so a failed
        // assertion leaves ReadIndex on the same record. From ReadIndex 10, a stored length of 3
        // leads to 10 + 1 + 4 + 3 = 18.
        std::size_t next = static_cast<std::size_t>(ctxt.ReadIndex) + 1;
        std::uint32_t lengthToSkip = *ctxt.Length;
        if (0 == lengthToSkip)
        {
            KELVO_ASSERT_MSG(next + sizeof(lengthToSkip) <= ctxt.Data.size(), "%s", "ctxt.ReadIndex + sizeof(lengthToSkip) <= ctxt.Data.size()");
            lengthToSkip = ReadStoredLength(ctxt.Data, next);
            next += sizeof(lengthToSkip);
        }
        KELVO_ASSERT_MSG(next + lengthToSkip <= ctxt.Data.size(), "%s", "ctxt.ReadIndex + lengthToSkip <= ctxt.Data.size()");
        ctxt.ReadIndex = static_cast<std::uint32_t>(next + lengthToSkip);
    }
}
