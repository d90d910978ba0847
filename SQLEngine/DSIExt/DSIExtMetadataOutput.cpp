#include "SQLEngine/DSIExt/DSIExtMetadataOutput.h"

#include <cstring>

#include "DSI/BadColumnException.h"
#include "DSI/DSIDirection.h"
#include "DSI/DSIException.h"
#include "DSI/DSITypeUtilities.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        template <typename T>
        bool OutputMetadataFixed(T in_value, Support::SqlData* io_data)
        {
            // A holder of another type would take fewer bytes than the value.
            KELVO_ASSERT_MSG(
                io_data->GetLength() >= sizeof(T),
                "in_destSize = %zu < %zu = in_size_toCopy",
                static_cast<std::size_t>(io_data->GetLength()),
                sizeof(T));
            io_data->SetNull(false);
            std::memcpy(io_data->GetBuffer(), &in_value, sizeof(T));
            return false;
        }
    }

    bool OutputMetadataString(
        const Support::kelvo_wstring& in_value,
        Support::SqlData* io_data,
        std::int32_t in_offset,
        std::int32_t in_maxSize)
    {
        if (in_value.IsNull())
        {
            return OutputMetadataNull(io_data);
        }
        return DSI::DSITypeUtilities::OutputWVarCharStringData(in_value, io_data, in_offset, in_maxSize);
    }

    bool OutputMetadataInt16(std::int16_t in_value, Support::SqlData* io_data)
    {
        return OutputMetadataFixed(in_value, io_data);
    }

    bool OutputMetadataInt32(std::int32_t in_value, Support::SqlData* io_data)
    {
        return OutputMetadataFixed(in_value, io_data);
    }

    bool OutputMetadataBoolean(bool in_value, Support::SqlData* io_data)
    {
        return OutputMetadataFixed(static_cast<std::uint8_t>(in_value ? 1 : 0), io_data);
    }

    bool OutputMetadataNull(Support::SqlData* io_data)
    {
        io_data->SetNull(true);
        return false;
    }

    Support::kelvo_wstring FindMetadataRestriction(const std::map<std::int32_t, Support::kelvo_wstring>& in_restrictions, std::int32_t in_tag)
    {
        const auto found = in_restrictions.find(in_tag);
        return (in_restrictions.end() == found) ? Support::kelvo_wstring() : found->second;
    }

    void ThrowMetadataBadColumn(std::int32_t in_columnTag)
    {
        KELVO_THROW(DSI::BadColumnException(
            Support::kelvo_wstring(u"InvalidColumnNum"), {Support::NumberConverter::ConvertInt32ToWString(in_columnTag)}));
    }

    void CheckMetadataMoveDirection(std::int32_t in_direction)
    {
        if (DSI::DSI_DIR_NEXT != in_direction)
        {
            KELVO_THROW(DSI::DSIException(
                Support::DIAG_GENERAL_ERROR,
                Support::kelvo_wstring(u"ResultSetTraverseDirNotSupported"),
                {Support::NumberConverter::ConvertInt32ToWString(in_direction)}));
        }
    }
}
