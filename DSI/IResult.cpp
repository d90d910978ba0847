#include "DSI/IResult.h"

#include "DSI/DynamicFunction.h"
#include "Support/Assertions.h"
#include "Support/NumericCast.h"
#include "Support/Exceptions/InvalidOperationException.h"
#include "Support/PlatformAbstraction/FileError.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::DSI
{
    using namespace Kelvo::Support;

    IResult::~IResult() = default;

    std::int64_t IResult::RetrieveData(
        std::uint16_t in_column,
        SqlData* io_data,
        std::uint64_t in_offset,
        std::int32_t in_maxSize)
    {
        constexpr std::uint64_t INT32_LIMIT = 0x7FFFFFFFu;
        if (in_offset > INT32_LIMIT)
        {
            // The reason a 32-bit narrowing check gives: the low half alone already lies
            // above the maximum, or only the high half is out of range.
            const bool lowHalfTooLarge = (in_offset & 0xFFFFFFFFu) > INT32_LIMIT;
            Support::Impl::ThrowNumberCastError(
                "Kelvo::DSI::IResult::RetrieveData",
                __LINE__,
                std::to_string(in_offset),
                Support::Impl::GetTypeName(typeid(std::uint64_t)),
                Support::Impl::GetTypeName(typeid(std::int32_t)),
                __FILE__,
                lowHalfTooLarge ? Support::Impl::NUMERIC_CAST_ABOVE_MAXIMUM : Support::Impl::NUMERIC_CAST_OUTSIDE_BOUND);
        }

        if (RetrieveData(in_column, io_data, static_cast<std::int32_t>(in_offset), in_maxSize))
        {
            return -4; // SQL_NO_TOTAL: more remains than the holder took
        }
        KELVO_ASSERT(io_data);
        return io_data->IsNull() ? 0 : static_cast<std::int64_t>(io_data->GetLength());
    }

    bool IResult::RetrieveData(
        std::uint16_t /* in_column */,
        SqlData* /* io_data */,
        std::int32_t /* in_offset */,
        std::int32_t /* in_maxSize */)
    {
        KELVO_ASSERT_MSG(false, "%s", "Not implemented!");
        return false;
    }

    bool IResult::ReadTextCellInPlace(std::uint16_t /* in_column */, std::string_view& /* out_bytes */)
    {
        return false;
    }

    bool IResult::GetRowCount(std::uint64_t& out_rowCount)
    {
        if (!HasRowCount())
        {
            return false;
        }
        const std::int64_t count = GetRowCount();
        if (-1 == count)
        {
            return false;
        }
        out_rowCount = static_cast<std::uint64_t>(count);
        return true;
    }

    std::int64_t IResult::GetRowCount()
    {
        KELVO_THROW(InvalidOperationException(
            SupportError(KV_ERR_INVALID_OPR),
            {LocalizableString(kelvo_wstring(u"Kelvo::DSI::IResult::GetRowCount")),
             LocalizableString(kelvo_wstring::CreateFromUTF8(__FILE__)),
             LocalizableString(FileError::Decimal(static_cast<std::int64_t>(__LINE__)))}));
    }

    const DynamicFunction& IResult::GetDynamicFunction()
    {
        return DynamicFunction::GetEmpty();
    }
}
