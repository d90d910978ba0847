/*
 * Converts one bound C value of a parameter into the SQL value of its source, keeping one
 * converter per parameter number. ConvertParam first classifies the value by its length and
 * indicator as NULL, default, data-at-execution or ordinary data. For ordinary data
 * GetSourceTypeAndLength settles the C type and the source length, and AllocateTargetBuffer sizes
 * the target from both, so they must run in that order before the converter is called. Failures
 * found here carry the parameter set number and the parameter number into the diagnostic.
 */
#include "ODBC/DataProcessing/ParamValueConverter.h"

#include <algorithm>
#include <new>

#include "DSI/IConnection.h"
#include "DSI/IStatement.h"
#include "ODBC/Connection/Connection.h"
#include "ODBC/Descriptor/DataParamSource.h"
#include "ODBC/ODBCDiagnostics/ODBCInternalException.h"
#include "ODBC/Statement/Statement.h"
#include "Support/EncodingInfo.h"
#include "Support/ErrorException.h"
#include "Support/MessageComponents.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/ConversionUtilities.h"
#include "Support/TypedDataWrapper/ICToSqlConverter.h"
#include "Support/TypedDataWrapper/SqlCData.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlConverterFactory.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TypeConversionInfo.h"
#include "tools/kelvo_trace.h"
#include "ODBC/MessageKeys.h"

namespace Kelvo::ODBC
{
    using Support::ErrorException;
    using Support::kelvo_wstring;

    namespace
    {
        // The largest length SetLength can be given, as AllocateTargetBuffer narrows the capacity
        // to 32 bits.
        constexpr std::uint64_t PARAM_VALUE_MAX_CAPACITY = 0xFFFFFFFFu;

        std::int32_t ParamValueRow(std::uint32_t in_paramSet)
        {
            return ParamValueConverter::ToDiagRow(in_paramSet);
        }

        [[noreturn]] void ThrowInvalidStringOrBufferLength(std::uint32_t in_paramSet, std::uint16_t in_param)
        {
            ParamValueConverter::ThrowInvalidBufferLengthException(in_paramSet, in_param);
        }

        bool IsCharCType(std::int16_t in_cType)
        {
            return (SQL_C_CHAR == in_cType) || (SQL_C_WCHAR == in_cType);
        }

        /// Bytes of text after conversion between the encodings, capped at 32 bits.
        std::uint64_t ConvertedCapacity(std::int64_t in_sourceLength, Support::EncodingType in_source, Support::EncodingType in_target)
        {
            // The source length must already be resolved: a leftover SQL_NTS would turn into a
            // huge unsigned number in this cast.
            const std::uint64_t bytes =
                Support::EncodingInfo::GetMaxBytesAfterConversion(static_cast<std::uint64_t>(in_sourceLength), in_source, in_target);
            return (bytes > PARAM_VALUE_MAX_CAPACITY) ? PARAM_VALUE_MAX_CAPACITY : bytes;
        }

        /// Hex text into binary: two digits (code units) per byte.
        std::uint64_t HexCapacity(std::int64_t in_sourceLength, Support::EncodingType in_source)
        {
            // With two-byte code units, 20 bytes of text are 10 digits and give 20 / (2 * 2) = 5
            // bytes. The division rounds down, so 7 bytes of single-byte text give 3.
            return static_cast<std::uint64_t>(in_sourceLength) /
                (2u * Support::EncodingInfo::GetNumBytesInCodeUnit(in_source));
        }
    }

    ParamValueConverter::ParamValueConverter(Statement& in_statement)
        : m_warningListener(&in_statement.GetDiagManager()),
          m_converterFactory(in_statement.GetConnection().GetDSIConnection().GetSqlConverterFactory()),
          m_typeConversionInfo(in_statement.GetConnection().GetDSIConnection().GetTypeConversionInfo())
    {
    }

    // Takes the listener, factory and conversion info directly, for use without a Statement.
    ParamValueConverter::ParamValueConverter(
        Support::IWarningListener* in_warningListener,
        Support::SqlConverterFactory* in_converterFactory,
        const Support::TypeConversionInfo* in_typeConversionInfo)
        : m_warningListener(in_warningListener),
          m_converterFactory(in_converterFactory),
          m_typeConversionInfo(in_typeConversionInfo)
    {
    }

    // Defined here, where ICToSqlConverter is a complete type, as destroying the unique_ptr
    // elements requires.
    ParamValueConverter::ParamValueConverter(ParamValueConverter&&) noexcept = default;
    ParamValueConverter& ParamValueConverter::operator=(ParamValueConverter&&) noexcept = default;
    ParamValueConverter::~ParamValueConverter() = default;

    // Empties the slots but keeps the vector's size. The next ConvertParam for a parameter finds a
    // null slot and creates its converter anew from the value it is given.
    void ParamValueConverter::ClearConverters()
    {
        for (std::unique_ptr<Support::ICToSqlConverter>& converter : m_converters)
        {
            converter.reset();
        }
    }

    // Diagnostics hold signed 32-bit rows, so 2147483647 is the last set number reported as itself
    // and 2147483648 becomes SQL_ROW_NUMBER_UNKNOWN.
    std::int32_t ParamValueConverter::ToDiagRow(std::uint32_t in_paramSet)
    {
        return (in_paramSet > 2147483647u) ? SQL_ROW_NUMBER_UNKNOWN : static_cast<std::int32_t>(in_paramSet);
    }

    void ParamValueConverter::ThrowInvalidBufferLengthException(std::uint32_t in_paramSet, std::uint16_t in_param)
    {
        KELVO_THROW(ErrorException(
            Support::DIAG_INVALID_STR_OR_BUFFER_LENGTH,
            Support::ODBC_ERROR,
            kelvo_wstring(MessageKeys::InvalidStrOrBuffLen),
            ToDiagRow(in_paramSet),
            in_param));
    }

    void ParamValueConverter::ThrowInvalidUseOfNullPointerException(std::uint32_t in_paramSet, std::uint16_t in_param)
    {
        KELVO_THROW(ErrorException(
            Support::DIAG_INVALID_NULL_PTR,
            Support::ODBC_ERROR,
            kelvo_wstring(MessageKeys::InvalidNullPointerInputParamConv),
            ParamValueRow(in_paramSet),
            in_param));
    }

    // Returns either a length of zero or more, or SQL_NTS when the caller still has to measure the
    // data. SQL_NTS is returned only with a non-null data pointer.
    SQLLEN ParamValueConverter::GetLengthOfSourceData(
        const void* in_data,
        const SQLLEN* in_octetLengthBuffer,
        std::uint32_t in_paramSet,
        std::uint16_t in_param)
    {
        if ((nullptr != in_octetLengthBuffer) && (SQL_NTS != *in_octetLengthBuffer))
        {
            const SQLLEN length = *in_octetLengthBuffer;
            // A null pointer is accepted with length 0, an empty value. Length 5 with a null
            // pointer fails, as does a negative length such as SQL_NO_TOTAL (-4).
            if ((length < 0) || ((length > 0) && (nullptr == in_data)))
            {
                ThrowInvalidStringOrBufferLength(in_paramSet, in_param);
            }
            return length;
        }
        // No length array or SQL_NTS means the data has to show its own end, which a null pointer
        // cannot do.
        if (nullptr == in_data)
        {
            ThrowInvalidStringOrBufferLength(in_paramSet, in_param);
        }
        return SQL_NTS;
    }

    // Besides returning the source length, this replaces SQL_C_DEFAULT in io_cType with the actual
    // C type, which AllocateTargetBuffer then relies on. The length is never SQL_NTS on return: it
    // is measured or the call throws.
    std::int64_t ParamValueConverter::GetSourceTypeAndLength(
        const SQLLEN* in_octetLengthBuffer,
        Support::SqlCData& in_cData,
        std::int16_t& io_cType,
        Support::SqlData& in_target,
        std::uint32_t in_paramSet,
        std::uint16_t in_param) const
    {
        const void* const data = in_cData.GetBufferAtOffset();
        const Support::SqlCTypeMetadata& cMetadata = *in_cData.GetMetadata();
        std::int64_t length = 0;
        if (SQL_C_DEFAULT == io_cType)
        {
            const Support::SqlTypeMetadata& target = *in_target.GetMetadata();
            // SQL_C_DEFAULT leaves the choice to the parameter's SQL type, so the C type is
            // derived from the target and not from the bound buffer.
            io_cType = Support::TypeConversionInfo::GetSqlTypeForTDWType(
                Support::TypeConversionInfo::GetCDefaultType(target.GetTDWType()));
            // The length array counts only for text and binary values. For other types it is not
            // read and the target's own length is used.
            length = (target.IsCharacterOrBinaryType() || IsCharCType(io_cType))
                ? GetLengthOfSourceData(data, in_octetLengthBuffer, in_paramSet, in_param)
                : static_cast<std::int64_t>(in_target.GetLength());
        }
        else if (cMetadata.IsCharacterOrBinaryType())
        {
            length = GetLengthOfSourceData(data, in_octetLengthBuffer, in_paramSet, in_param);
        }
        else
        {
            // A C type of fixed size has a known length, so whatever the application left in the
            // length array is ignored.
            length = cMetadata.GetOctetLength();
        }
        if (SQL_NTS != length)
        {
            return length;
        }
        if (IsCharCType(io_cType))
        {
            // The text is scanned for its terminator in the encoding of the bound buffer, so the
            // application must have supplied one.
            return Support::EncodingInfo::GetNullTerminatedStringLength(data, cMetadata.GetEncoding());
        }
        if (SQL_C_BINARY == io_cType)
        {
            // Binary data has no terminator of its own: measuring it would read the
            // application's memory without bound.
            ThrowInvalidStringOrBufferLength(in_paramSet, in_param);
        }
        // SQL_NTS has no meaning for a C type that is neither text nor binary.
        KELVO_THROW(ODBCInternalException(kelvo_wstring(MessageKeys::DataConvError)));
    }

    // Sets the target's length to the room the converted value may need, bounded by the
    // parameter's declared length if there is one. The source length must be resolved and not
    // negative, since it is cast to unsigned.
    void ParamValueConverter::AllocateTargetBuffer(
        Support::SqlCData& in_cData,
        std::int16_t in_cType,
        Support::SqlData& io_target,
        std::int64_t in_sourceLength)
    {
        const Support::SqlTypeMetadata& target = *io_target.GetMetadata();
        // Targets that are neither character nor binary keep the length they have.
        if (!target.IsCharacterOrBinaryType())
        {
            return;
        }
        const Support::EncodingType sourceEncoding = in_cData.GetMetadata()->GetEncoding();
        // A negative declared length counts as 0, which below means that none was declared.
        std::uint64_t length = static_cast<std::uint64_t>(std::max<std::int64_t>(target.GetLength(), 0));
        std::uint64_t capacity = 0;
        const bool isBinarySource = (SQL_C_BINARY == in_cType);
        // Without a declared length, the size of a text or binary source alone determines the
        // capacity.
        if ((0 == length) && (isBinarySource || IsCharCType(in_cType)))
        {
            if (isBinarySource)
            {
                capacity = static_cast<std::uint64_t>(in_sourceLength);
            }
            else if (target.IsBinaryType())
            {
                capacity = HexCapacity(in_sourceLength, sourceEncoding);
            }
            else
            {
                capacity = ConvertedCapacity(in_sourceLength, sourceEncoding, target.GetEncoding());
            }
        }
        else
        {
            if (target.IsWideCharacterType())
            {
                // The declared length of wide text counts code units and the capacity counts
                // bytes: 10 units of two bytes become 20. This must happen before the comparisons
                // below.
                length *= Support::EncodingInfo::GetNumBytesInCodeUnit(target.GetEncoding());
            }
            if (IsCharCType(in_cType))
            {
                // The smaller of the two bounds wins, so short values do not reserve the full
                // declared size. For a binary target declared as 8, hex text of 10 single-byte
                // digits gives min(8, 5) = 5 and 30 digits give min(8, 15) = 8.
                capacity = target.IsBinaryType()
                    ? std::min(length, HexCapacity(in_sourceLength, sourceEncoding))
                    : std::min(length, ConvertedCapacity(in_sourceLength, sourceEncoding, target.GetEncoding()));
            }
            else if (isBinarySource)
            {
                capacity = std::min(length, static_cast<std::uint64_t>(in_sourceLength));
            }
            else
            {
                // A source such as a number has no text length to limit the result, so the whole
                // declared length is reserved.
                capacity = length;
            }
        }
        // Stops the cast below from wrapping: 5 GiB of binary data for a target without a declared
        // length would otherwise be recorded as 1 GiB.
        if (capacity > PARAM_VALUE_MAX_CAPACITY)
        {
            KELVO_TRACE(1, "destCapacity=%llu", static_cast<unsigned long long>(capacity));
            throw std::bad_alloc();
        }
        io_target.SetLength(static_cast<std::uint32_t>(capacity));
    }

    // Returns false only for a data-at-execution value, which PullInput then takes from its store
    // or marks as pushed. True covers a converted value, a NULL and a default. Parameter numbers
    // start at 1.
    bool ParamValueConverter::ConvertParam(
        const SQLLEN* in_octetLengthBuffer,
        const SQLLEN* in_indicatorBuffer,
        Support::SqlCData& io_cData,
        std::uint32_t in_paramSet,
        std::uint16_t in_param,
        DataParamSource& io_source)
    {
        bool isDefault = false;
        bool isDataAtExec = false;
        if (nullptr != in_octetLengthBuffer)
        {
            const SQLLEN length = *in_octetLengthBuffer;
            isDefault = (SQL_DEFAULT_PARAM == length);
            isDataAtExec = (SQL_DATA_AT_EXEC == length) || (length <= SQL_LEN_DATA_AT_EXEC_OFFSET);
        }
        const bool hasData = (nullptr != io_cData.GetDataPointer());
        // SQL_NULL_DATA in the indicator is decisive even if the length asks for a default or for
        // data at execution. A null data pointer also counts as NULL when an indicator array is
        // bound and the length requests neither of those.
        const bool isNull = (nullptr != in_indicatorBuffer) &&
            ((SQL_NULL_DATA == *in_indicatorBuffer) || (!hasData && !isDefault && !isDataAtExec));
        Support::SqlData& target = io_source.GetValue();
        if (isNull)
        {
            // A NULL skips the length and capacity steps but still runs through the converter
            // below, which receives it as a flagged value of length 0.
            io_cData.SetNull(true);
            io_cData.SetLength(0);
        }
        else
        {
            io_cData.SetNull(false);
            if (isDefault)
            {
                // Only the flag is set; nothing is converted and the source's value is left as it
                // was.
                io_source.SetInputDefaultValue(true);
                return true;
            }
            if (isDataAtExec)
            {
                return false;
            }
            if (!hasData)
            {
                // Reached when no indicator array is bound: nothing declares the value NULL, yet
                // there is no data to read.
                ThrowInvalidUseOfNullPointerException(in_paramSet, in_param);
            }
            std::int16_t cType = io_cData.GetMetadata()->GetCType();
            const std::int64_t sourceLength =
                GetSourceTypeAndLength(in_octetLengthBuffer, io_cData, cType, target, in_paramSet, in_param);
            // The converter reads the source length from the value itself, so SQL_NTS has to be
            // replaced by the measured length before it runs.
            io_cData.SetLength(sourceLength);
            AllocateTargetBuffer(io_cData, cType, target, sourceLength);
        }
        // The vector grows as parameters appear: parameter 4 on an empty vector makes four slots,
        // of which only the last is filled now.
        if (m_converters.size() < in_param)
        {
            m_converters.resize(in_param);
        }
        std::unique_ptr<Support::ICToSqlConverter>& converter = m_converters[in_param - 1];
        if (nullptr == converter)
        {
            // The converter is built from the first value converted for this parameter and reused
            // for later rows. The cache knows only the parameter number, so after a change of type
            // ClearConverters has to be called.
            converter = m_converterFactory->CreateNewCToSqlConverter(io_cData, target, m_warningListener);
        }
        std::unique_ptr<Support::ConversionResult> result = converter->Convert(io_cData, target);
        // A null result means there is nothing to report. Otherwise the result is checked against
        // the listener with the parameter as the column and the set as the row.
        if (nullptr != result)
        {
            Support::ConversionUtilities::CheckConversionResultUnsafe(
                m_warningListener, result.get(), static_cast<std::int16_t>(in_param), ParamValueRow(in_paramSet));
        }
        return true;
    }
}
