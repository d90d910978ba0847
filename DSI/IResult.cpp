#include "DSI/IResult.h"

#include "DSI/DynamicFunction.h"
#include "Support/Exceptions/InvalidOperationException.h"
#include "Support/PlatformAbstraction/FileError.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::DSI
{
    using namespace Kelvo::Support;

    IResult::~IResult() = default;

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
