/*
 * Builds and throws the exceptions with which a bulk converter refuses a block, and cleans up the
 * lengths a custom conversion leaves. Each refusal composes the converter's name through the
 * functor's callback, traces under that name and then throws, with the header path and a fixed
 * site number as parameters. FinishCustomLengths stands apart from this: Convert calls it once a
 * derived converter's ConvertCustom has returned.
 */
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCBulkConverter.h"

#include "Support/Exceptions/InvalidArgumentException.h"
#include "Support/Exceptions/InvalidOperationException.h"
#include "Support/Exceptions/SupportError.h"
#include "Support/LocalizableStringVecBuilder.h"
#include "Support/kelvo_wstring.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::Support::SqlToCBulk
{
    namespace
    {
        /// The throw-site trace of a refusal, under the converter instance's own name.
        void TraceBulkRefusal(const std::string& in_name, std::int32_t in_site, const char* in_thrown)
        {
            if (KELVO_TRACE_ENABLED())
            {
                ::Kelvo::kelvo_trace(1, in_name.c_str(), HEADER_PATH, in_site, "Throwing: %s", in_thrown);
            }
            if (KELVO_TRACE_ENABLED())
            {
                ::Kelvo::kelvo_tstack(1, in_name.c_str(), HEADER_PATH, in_site);
            }
        }

        /// The header path (narrow text in the application's encoding) and the site.
        LocalizableStringVecBuilder& AddBulkSite(LocalizableStringVecBuilder& io_parameters, std::int32_t in_site)
        {
            // The path goes in before the site; ThrowConvertCustom relies on this order to put its
            // operation name ahead of both.
            return io_parameters.AddParameter(HEADER_PATH, KELVO_NTS, kelvo_wstring::GetAppCharEncoding())
                .AddParameter(static_cast<std::int64_t>(in_site));
        }

        [[noreturn]] void ThrowInvalidBlock(NameOfFunctor in_nameOf, const char* in_thrown)
        {
            TraceBulkRefusal(InstanceName(in_nameOf, "Convert"), INVALID_BLOCK_SITE, in_thrown);
            LocalizableStringVecBuilder parameters(2);
            throw InvalidArgumentException(SupportError(KV_ERR_INVALID_ARG), AddBulkSite(parameters, INVALID_BLOCK_SITE).GetParameters());
        }
    }

    std::string InstanceName(NameOfFunctor in_nameOf, const char* in_operation)
    {
        // A callback that appends X, with the operation Convert, gives
        // "Kelvo::Support::SqlToCBulkConverter<X,0>::Convert". The callback must append, as
        // replacing the text would lose the prefix.
        std::string name("Kelvo::Support::SqlToCBulkConverter<");
        in_nameOf(name);
        name += ",0>::";
        name += in_operation;
        return name;
    }

    void ThrowInvalidLayout(NameOfFunctor in_nameOf)
    {
        ThrowInvalidBlock(
            in_nameOf,
            "InvalidArgumentException(SupportError(KV_ERR_INVALID_ARG), {header path, line}) for an unknown m_layout");
    }

    void ThrowStrideBelowValueSize(NameOfFunctor in_nameOf, std::int32_t in_stride, std::uint32_t in_valueSize)
    {
        const std::string thrown = "InvalidArgumentException(SupportError(KV_ERR_INVALID_ARG), {header path, line}) for m_dataStride " +
                                   std::to_string(in_stride) + " below the value size " + std::to_string(in_valueSize);
        ThrowInvalidBlock(in_nameOf, thrown.c_str());
    }

    void ThrowConvertCustom(NameOfFunctor in_nameOf)
    {
        TraceBulkRefusal(
            InstanceName(in_nameOf, "ConvertCustom"),
            CONVERT_CUSTOM_SITE,
            "InvalidOperationException(SupportError(KV_ERR_INVALID_OPR), {\"SqlToCBulkConverter::ConvertCustom\", header path, line})");
        // Three parameters here, because the operation's name precedes the path and site.
        LocalizableStringVecBuilder parameters(3);
        parameters.AddParameter(kelvo_wstring(u"SqlToCBulkConverter::ConvertCustom"));
        throw InvalidOperationException(SupportError(KV_ERR_INVALID_OPR), AddBulkSite(parameters, CONVERT_CUSTOM_SITE).GetParameters());
    }

    void FinishCustomLengths(SQLLEN* in_lengths, std::int32_t in_lengthStride, std::uint32_t in_rowCount)
    {
        auto* slots = reinterpret_cast<unsigned char*>(in_lengths);
        for (std::uint32_t row = 0; row < in_rowCount; ++row)
        {
            // The stride is in bytes. Widening the row first keeps the product out of 32-bit
            // unsigned arithmetic, where large offsets would wrap and a negative stride would turn
            // positive.
            unsigned char* slot = slots + static_cast<std::ptrdiff_t>(row) * in_lengthStride;
            SQLLEN value = 0;
            std::memcpy(&value, slot, sizeof(value));
            // Tested ahead of the general negative case, so that a NULL row cannot end up as
            // SQL_NO_TOTAL. Lengths of 0 or more match neither branch and stay as they are.
            if (BULK_NULL_LENGTH == value)
            {
                StoreLength(slot, SQL_NULL_DATA);
            }
            else if ((value < 0) && (SQL_NULL_DATA != value))
            {
                StoreLength(slot, SQL_NO_TOTAL);
            }
        }
    }
}
