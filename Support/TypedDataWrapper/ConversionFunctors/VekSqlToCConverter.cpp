#include "Support/TypedDataWrapper/ConversionFunctors/VekSqlToCConverter.h"

#include <limits>

#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/ConversionUtilities.h"
#include "Support/TypedDataWrapper/SqlCData.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlData.h"

namespace Kelvo::Support
{
    namespace
    {
        /// Fails an assertion of Convert: the instance is named only here, on the failure path.
        [[noreturn]] void FailSqlToCConvertCheck(SqlToCConvertCall::NameOfFunctor in_nameOf, int in_line, const char* in_condition)
        {
            std::string name("VekSqlToCConverter<");
            in_nameOf(name);
            name += " >::Convert";
            ::Kelvo::Impl::throw_assertion_exception(name.c_str(), __FILE__, in_line, "%s", in_condition);
        }
    }

    bool SqlToCConvertCall::Begin(SqlData& in_source, SqlCData& in_target, NameOfFunctor in_nameOf)
    {
        if (in_target.IsBufferValid() && (nullptr == in_target.GetBufferAtOffset()))
        {
            FailSqlToCConvertCheck(in_nameOf, __LINE__, "!in_target.IsBufferValid() || in_target.GetBufferAtOffset()");
        }
        if (nullptr == in_source.GetMetadata())
        {
            FailSqlToCConvertCheck(in_nameOf, __LINE__, "in_source.GetMetadata()");
        }
        const SqlCTypeMetadata* targetMeta = in_target.GetMetadata();
        if (nullptr == targetMeta)
        {
            FailSqlToCConvertCheck(in_nameOf, __LINE__, "targetMeta");
        }
        if (in_source.IsNull())
        {
            in_target.SetNull(true);
            return false;
        }
        in_target.SetNull(false);

        m_length = ConversionUtilities::SaturateLength(targetMeta->GetOctetLength());
        m_target = in_target.IsBufferValid() ? in_target.GetBufferAtOffset() : nullptr;
        const std::uint32_t sourceLength = in_source.GetLength();
        m_sourceLength = (sourceLength > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
                             ? std::numeric_limits<std::int32_t>::max()
                             : static_cast<std::int32_t>(sourceLength);
        m_source = in_source.GetBuffer();
        return true;
    }

    std::unique_ptr<ConversionResult> SqlToCConvertCall::Finish(SqlCData& io_target)
    {
        io_target.SetConvertedLength(m_length);
        return m_holder.TakeResult();
    }
}
