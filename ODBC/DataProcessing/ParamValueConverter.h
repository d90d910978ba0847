#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Kelvo::Support
{
    class ICToSqlConverter;
    class IWarningListener;
    class SqlCData;
    class SqlConverterFactory;
    class SqlData;
    class TypeConversionInfo;
}

namespace Kelvo::ODBC
{
    class DataParamSource;
    class Statement;

    /// Turns the value an application bound for an input parameter (C type, buffer, length
    /// and indicator of the current row) into the SQL value of the parameter's source,
    /// through one cached C-to-SQL converter per parameter. One converter serves the
    /// bindings of one execution; it moves, it is not copied.
    class ParamValueConverter
    {
    public:
        explicit ParamValueConverter(Statement& in_statement);

        /// For tests and callers without a statement.
        ParamValueConverter(
            Support::IWarningListener* in_warningListener,
            Support::SqlConverterFactory* in_converterFactory,
            const Support::TypeConversionInfo* in_typeConversionInfo);

        ParamValueConverter(ParamValueConverter&&) noexcept;
        ParamValueConverter& operator=(ParamValueConverter&&) noexcept;
        ParamValueConverter(const ParamValueConverter&) = delete;
        ParamValueConverter& operator=(const ParamValueConverter&) = delete;
        ~ParamValueConverter();

        /// Converts one value. The buffers already point at the row (may be null). True when
        /// the value was converted (also NULL) or is the default value (the source's
        /// input-default flag is then set), false for a data-at-execution marker.
        bool ConvertParam(
            const SQLLEN* in_octetLengthBuffer,
            const SQLLEN* in_indicatorBuffer,
            Support::SqlCData& io_cData,
            std::uint32_t in_paramSet,
            std::uint16_t in_param,
            DataParamSource& io_source);

        /// The byte length of the value, or SQL_NTS to measure; HY090 "InvalidStrOrBuffLen"
        /// for a negative length or a length without data.
        static SQLLEN GetLengthOfSourceData(
            const void* in_data,
            const SQLLEN* in_octetLengthBuffer,
            std::uint32_t in_paramSet,
            std::uint16_t in_param);

        /// HY090 "InvalidStrOrBuffLen" for the set (row) and parameter (column).
        [[noreturn]] static void ThrowInvalidBufferLengthException(std::uint32_t in_paramSet, std::uint16_t in_param);

        /// The diagnostic row of a parameter set: diagnostics carry 32-bit signed rows, a
        /// larger set number is "unknown".
        static std::int32_t ToDiagRow(std::uint32_t in_paramSet);

        /// HY009 "InvalidNullPointerInputParamConv" for the set (row) and parameter (column).
        [[noreturn]] static void ThrowInvalidUseOfNullPointerException(std::uint32_t in_paramSet, std::uint16_t in_param);

        /// Drops the cached converters; the cache keeps its size.
        void ClearConverters();

    private:
        std::int64_t GetSourceTypeAndLength(
            const SQLLEN* in_octetLengthBuffer,
            Support::SqlCData& in_cData,
            std::int16_t& io_cType,
            Support::SqlData& in_target,
            std::uint32_t in_paramSet,
            std::uint16_t in_param) const;

        static void AllocateTargetBuffer(
            Support::SqlCData& in_cData,
            std::int16_t in_cType,
            Support::SqlData& io_target,
            std::int64_t in_sourceLength);

        std::vector<std::unique_ptr<Support::ICToSqlConverter>> m_converters;
        Support::IWarningListener* m_warningListener;
        Support::SqlConverterFactory* m_converterFactory;
        const Support::TypeConversionInfo* m_typeConversionInfo;
    };
}
