#include "HiveClient/TolvaDataRetrieverFactory.h"

#include <array>
#include <atomic>
#include <limits>

#include "DriverCommon/TolvaSettings.h"
#include "HiveClient/TolvaArrowDataRetrievers.h"
#include "HiveClient/TolvaHS2DataRetrievers.h"
#include "HiveClient/TolvaNativeKindRanges.h"
#include "Support/ErrorException.h"
#include "Support/LocalizableString.h"
#include "Support/TypedDataWrapper/CivilDays.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "Support/TypedDataWrapper/TDWType.h"

namespace Kelvo::Tolva
{
    using Support::kelvo_wstring;

    namespace thrift = apache::hive::service::cli::thrift;

    namespace
    {
        /// The default creation function: each result shape gets its family's retrievers.
        std::unique_ptr<ITolvaDataRetriever> CreateDefaultRetriever(const TolvaRetrieverRequest& in_request)
        {
            if (TolvaResultShape::Arrow == in_request.m_shape)
            {
                return CreateTolvaArrowDataRetriever(in_request);
            }
            return CreateTolvaHS2DataRetriever(in_request);
        }

        using RetrieverCreatorTable =
            std::array<std::atomic<TolvaRetrieverCreator>, static_cast<std::size_t>(TolvaRetrieverKind::COUNT)>;

        RetrieverCreatorTable& GetRetrieverCreators()
        {
            // Never destroyed: statements of other threads may still make retrievers at exit.
            static RetrieverCreatorTable* const s_table = [] {
                auto* table = new RetrieverCreatorTable();
                for (auto& creator : *table)
                {
                    creator.store(&CreateDefaultRetriever);
                }
                return table;
            }();
            return *s_table;
        }

        std::atomic<TolvaPreparerCreator>& GetPreparerCreator()
        {
            static auto* const s_creator = new std::atomic<TolvaPreparerCreator>(&CreateTolvaHS2ColumnarResultColPreparer);
            return *s_creator;
        }

        [[noreturn]] void ThrowUnknownType()
        {
            throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 100, kelvo_wstring(u"TolvaUnknownType"));
        }

        [[noreturn]] void ThrowUnsupportedConversion(std::int16_t in_sourceKind, const char* in_serverTypeName)
        {
            throw Support::ErrorException(
                Support::DIAG_GENERAL_ERROR, 100, kelvo_wstring(u"UnsupportedDataConversionError"),
                {Support::LocalizableString(kelvo_wstring::CreateFromUTF8(GetNativeKindName(in_sourceKind))),
                 Support::LocalizableString(kelvo_wstring::CreateFromUTF8(in_serverTypeName))});
        }

        /// The source kind of a server type id.
        std::int16_t RetrieverKindOfTypeId(std::int32_t in_typeId)
        {
            switch (in_typeId)
            {
            case thrift::TTypeId::BOOLEAN_TYPE: return NATIVE_BOOL;
            case thrift::TTypeId::TINYINT_TYPE: return NATIVE_INT8;
            case thrift::TTypeId::SMALLINT_TYPE: return NATIVE_INT16;
            case thrift::TTypeId::INT_TYPE: return NATIVE_INT32;
            case thrift::TTypeId::BIGINT_TYPE: return NATIVE_INT64;
            case thrift::TTypeId::FLOAT_TYPE:
            case thrift::TTypeId::DOUBLE_TYPE: return NATIVE_DOUBLE64;
            case thrift::TTypeId::BINARY_TYPE: return NATIVE_BINARY;
            default: return NATIVE_STRING;
            }
        }

        bool RetrieverAcceptsSource(TolvaResultShape in_shape, bool in_isDecimal, std::int16_t in_sourceKind)
        {
            switch (in_sourceKind)
            {
            case NATIVE_BOOL:
            case NATIVE_INT8:
            case NATIVE_INT16:
            case NATIVE_INT32:
            case NATIVE_INT64:
            case NATIVE_DOUBLE64:
            case NATIVE_STRING:
            case NATIVE_BINARY: return true;
            case NATIVE_DOUBLE32: return TolvaResultShape::Arrow == in_shape;
            case NATIVE_DECIMAL128: return (TolvaResultShape::Arrow == in_shape) && in_isDecimal;
            default: return false;
            }
        }

        std::unique_ptr<ITolvaDataRetriever> RetrieverCall(TolvaRetrieverKind in_kind, TolvaRetrieverRequest& io_request)
        {
            io_request.m_kind = in_kind;
            return GetRetrieverCreators()[static_cast<std::size_t>(in_kind)].load()(io_request);
        }

        std::unique_ptr<ITolvaDataRetriever> RetrieverNumeric(TolvaRetrieverRequest& io_request, std::int16_t in_target)
        {
            if (!RetrieverAcceptsSource(io_request.m_shape, false, io_request.m_sourceKind))
            {
                ThrowUnknownType();
            }
            io_request.m_targetKind = in_target;
            return RetrieverCall(TolvaRetrieverKind::FixedLengthNumeric, io_request);
        }

        bool RetrieverIsDaySecondInterval(std::int16_t in_typeIndex)
        {
            switch (in_typeIndex)
            {
            case Support::TDW_SQL_INTERVAL_DAY:
            case Support::TDW_SQL_INTERVAL_HOUR:
            case Support::TDW_SQL_INTERVAL_MINUTE:
            case Support::TDW_SQL_INTERVAL_SECOND:
            case Support::TDW_SQL_INTERVAL_DAY_TO_HOUR:
            case Support::TDW_SQL_INTERVAL_DAY_TO_MINUTE:
            case Support::TDW_SQL_INTERVAL_DAY_TO_SECOND:
            case Support::TDW_SQL_INTERVAL_HOUR_TO_MINUTE:
            case Support::TDW_SQL_INTERVAL_HOUR_TO_SECOND:
            case Support::TDW_SQL_INTERVAL_MINUTE_TO_SECOND: return true;
            default: return false;
            }
        }
    }

    const char* GetNativeKindName(std::int16_t in_kind)
    {
        return ((0 <= in_kind) && (in_kind <= NATIVE_DECIMAL128)) ? TolvaNativeKindNames[in_kind] : "unknown";
    }

    TolvaRetrieverCreator TolvaDataRetrieverFactory::SetRetrieverCreator(TolvaRetrieverKind in_kind,
                                                                         TolvaRetrieverCreator in_creator)
    {
        return GetRetrieverCreators()[static_cast<std::size_t>(in_kind)].exchange(
            (nullptr == in_creator) ? &CreateDefaultRetriever : in_creator);
    }

    TolvaPreparerCreator TolvaDataRetrieverFactory::SetPreparerCreator(TolvaPreparerCreator in_creator)
    {
        return GetPreparerCreator().exchange((nullptr == in_creator) ? &CreateTolvaHS2ColumnarResultColPreparer : in_creator);
    }

    std::int16_t TolvaDataRetrieverFactory::GetSourceKind(const thrift::TTypeDesc* in_typeDesc,
                                                          TolvaResultShape in_shape,
                                                          bool in_isArrowFormat,
                                                          bool in_isSystemTableQuery,
                                                          const TolvaSettings& in_settings)
    {
        if (in_isSystemTableQuery || (nullptr == in_typeDesc) || in_typeDesc->types.empty() ||
            !in_typeDesc->types[0].__isset.primitiveEntry)
        {
            return NATIVE_STRING;
        }
        const std::int32_t typeId = in_typeDesc->types[0].primitiveEntry.type;
        std::int16_t kind = RetrieverKindOfTypeId(typeId);
        if (TolvaResultShape::Arrow != in_shape)
        {
            return kind;
        }
        if (in_isArrowFormat)
        {
            if (thrift::TTypeId::FLOAT_TYPE == typeId)
            {
                kind = NATIVE_DOUBLE32;
            }
            else if (thrift::TTypeId::DATE_TYPE == typeId)
            {
                kind = NATIVE_INT32;
            }
        }
        if ((thrift::TTypeId::TIMESTAMP_TYPE == typeId) && in_settings.m_isTimestampAsArrow)
        {
            kind = NATIVE_INT64;
        }
        else if ((thrift::TTypeId::DECIMAL_TYPE == typeId) && in_settings.m_isDecimalAsArrow)
        {
            kind = NATIVE_DECIMAL128;
        }
        return kind;
    }

    std::unique_ptr<ITolvaDataRetriever> TolvaDataRetrieverFactory::CreateRetriever(TolvaResultShape in_shape,
                                                                                   std::int16_t in_typeIndex,
                                                                                   std::int16_t in_sourceKind,
                                                                                   TolvaRetrieverRequest in_request)
    {
        in_request.m_shape = in_shape;
        in_request.m_sourceKind = in_sourceKind;
        in_request.m_targetKind = in_sourceKind;
        const bool isArrow = TolvaResultShape::Arrow == in_shape;
        const bool isRowBased = TolvaResultShape::RowBased == in_shape;
        switch (in_typeIndex)
        {
        case Support::TDW_SQL_LONGVARCHAR:
        case Support::TDW_SQL_WLONGVARCHAR:
            if (isRowBased)
            {
                ThrowUnknownType();
            }
            [[fallthrough]];
        case Support::TDW_SQL_CHAR:
        case Support::TDW_SQL_VARCHAR:
        case Support::TDW_SQL_WCHAR:
        case Support::TDW_SQL_WVARCHAR:
            if (!RetrieverAcceptsSource(in_shape, false, in_sourceKind))
            {
                ThrowUnknownType();
            }
            return RetrieverCall(TolvaRetrieverKind::CharacterString, in_request);
        case Support::TDW_SQL_BINARY:
        case Support::TDW_SQL_LONGVARBINARY:
            if (isRowBased)
            {
                ThrowUnknownType();
            }
            [[fallthrough]];
        case Support::TDW_SQL_VARBINARY:
            if (!RetrieverAcceptsSource(in_shape, false, in_sourceKind))
            {
                ThrowUnknownType();
            }
            return RetrieverCall(TolvaRetrieverKind::CharacterBinary, in_request);
        case Support::TDW_SQL_BIT: return RetrieverNumeric(in_request, NATIVE_BIT);
        case Support::TDW_SQL_DECIMAL:
            if (!RetrieverAcceptsSource(in_shape, true, in_sourceKind))
            {
                ThrowUnknownType();
            }
            return RetrieverCall(TolvaRetrieverKind::Decimal, in_request);
        case Support::TDW_SQL_STINYINT: return RetrieverNumeric(in_request, NATIVE_INT8);
        case Support::TDW_SQL_UTINYINT: return RetrieverNumeric(in_request, NATIVE_UINT8);
        case Support::TDW_SQL_SSMALLINT: return RetrieverNumeric(in_request, NATIVE_INT16);
        case Support::TDW_SQL_USMALLINT: return RetrieverNumeric(in_request, NATIVE_UINT16);
        case Support::TDW_SQL_SINTEGER: return RetrieverNumeric(in_request, NATIVE_INT32);
        case Support::TDW_SQL_UINTEGER: return RetrieverNumeric(in_request, NATIVE_UINT32);
        case Support::TDW_SQL_SBIGINT: return RetrieverNumeric(in_request, NATIVE_INT64);
        case Support::TDW_SQL_UBIGINT: return RetrieverNumeric(in_request, NATIVE_UINT64);
        case Support::TDW_SQL_REAL: return RetrieverNumeric(in_request, NATIVE_DOUBLE32);
        case Support::TDW_SQL_FLOAT:
        case Support::TDW_SQL_DOUBLE: return RetrieverNumeric(in_request, NATIVE_DOUBLE64);
        case Support::TDW_SQL_TYPE_DATE:
            if (isArrow && (NATIVE_INT32 == in_sourceKind))
            {
                return RetrieverCall(TolvaRetrieverKind::DateOverDays, in_request);
            }
            if (NATIVE_STRING != in_sourceKind)
            {
                ThrowUnsupportedConversion(in_sourceKind, "DATE");
            }
            return RetrieverCall(TolvaRetrieverKind::DateOverText, in_request);
        case Support::TDW_SQL_TYPE_TIMESTAMP:
            if (isArrow && (NATIVE_INT64 == in_sourceKind))
            {
                return RetrieverCall(TolvaRetrieverKind::TimestampOverInt64, in_request);
            }
            if (NATIVE_STRING != in_sourceKind)
            {
                ThrowUnsupportedConversion(in_sourceKind, "TIMESTAMP");
            }
            return RetrieverCall(TolvaRetrieverKind::TimestampOverText, in_request);
        case Support::TDW_SQL_INTERVAL_YEAR:
        case Support::TDW_SQL_INTERVAL_MONTH:
        case Support::TDW_SQL_INTERVAL_YEAR_TO_MONTH:
            if (isRowBased)
            {
                ThrowUnknownType();
            }
            if (NATIVE_STRING != in_sourceKind)
            {
                ThrowUnsupportedConversion(in_sourceKind, "INTERVAL_YEAR_MONTH_TYPE");
            }
            return RetrieverCall(TolvaRetrieverKind::YearMonthIntervalOverText, in_request);
        default:
            if (RetrieverIsDaySecondInterval(in_typeIndex))
            {
                if (isRowBased)
                {
                    ThrowUnknownType();
                }
                if (NATIVE_STRING != in_sourceKind)
                {
                    ThrowUnsupportedConversion(in_sourceKind, "INTERVAL_DAY_TIME_TYPE");
                }
                return RetrieverCall(TolvaRetrieverKind::DaySecondIntervalOverText, in_request);
            }
            // NUMERIC, TIME, GUID and custom types.
            ThrowUnknownType();
        }
    }

    void TolvaDataRetrieverFactory::CreateRetrievers(TolvaResultShape in_shape,
                                                     const std::vector<TolvaRetrieverColumn>& in_columns,
                                                     bool in_isArrowFormat,
                                                     bool in_isSystemTableQuery,
                                                     const std::vector<std::int16_t>& in_columnTypes,
                                                     Support::IWarningListener* in_warningListener,
                                                     const TolvaSettings& in_settings,
                                                     std::vector<std::unique_ptr<ITolvaDataRetriever>>& io_retrievers,
                                                     const TolvaRowCursor* in_rowCursor)
    {
        io_retrievers.clear();
        io_retrievers.resize(in_columns.size());
        for (std::size_t i = 0; i < in_columns.size(); ++i)
        {
            const TolvaRetrieverColumn& column = in_columns[i];
            TolvaRetrieverRequest request;
            request.m_columnTypes = &in_columnTypes;
            request.m_metadata = column.m_metadata;
            request.m_warningListener = in_warningListener;
            request.m_column = static_cast<std::uint16_t>(i);
            request.m_rowCursor = in_rowCursor;
            const std::int16_t sourceKind =
                GetSourceKind(column.m_typeDesc, in_shape, in_isArrowFormat, in_isSystemTableQuery, in_settings);
            io_retrievers[i] = CreateRetriever(in_shape, column.m_typeIndex, sourceKind, request);
        }
    }

    std::unique_ptr<ITolvaColumnPreparer> TolvaDataRetrieverFactory::CreatePreparer(std::int16_t in_typeIndex,
                                                                                    std::int16_t in_sourceKind,
                                                                                    std::uint16_t in_column)
    {
        if (!RetrieverAcceptsSource(TolvaResultShape::Columnar, false, in_sourceKind))
        {
            ThrowUnknownType();
        }
        std::int16_t target = in_sourceKind;
        switch (in_typeIndex)
        {
        case Support::TDW_SQL_CHAR:
        case Support::TDW_SQL_VARCHAR:
        case Support::TDW_SQL_LONGVARCHAR:
        case Support::TDW_SQL_WCHAR:
        case Support::TDW_SQL_WVARCHAR:
        case Support::TDW_SQL_WLONGVARCHAR: target = NATIVE_STRING; break;
        case Support::TDW_SQL_BINARY:
        case Support::TDW_SQL_VARBINARY:
        case Support::TDW_SQL_LONGVARBINARY: target = NATIVE_BINARY; break;
        case Support::TDW_SQL_BIT: target = NATIVE_BIT; break;
        case Support::TDW_SQL_STINYINT: target = NATIVE_INT8; break;
        case Support::TDW_SQL_UTINYINT: target = NATIVE_UINT8; break;
        case Support::TDW_SQL_SSMALLINT: target = NATIVE_INT16; break;
        case Support::TDW_SQL_USMALLINT: target = NATIVE_UINT16; break;
        case Support::TDW_SQL_SINTEGER: target = NATIVE_INT32; break;
        case Support::TDW_SQL_UINTEGER: target = NATIVE_UINT32; break;
        case Support::TDW_SQL_SBIGINT: target = NATIVE_INT64; break;
        case Support::TDW_SQL_UBIGINT: target = NATIVE_UINT64; break;
        case Support::TDW_SQL_REAL: target = NATIVE_DOUBLE32; break;
        case Support::TDW_SQL_FLOAT:
        case Support::TDW_SQL_DOUBLE: target = NATIVE_DOUBLE64; break;
        case Support::TDW_SQL_DECIMAL: break;
        case Support::TDW_SQL_TYPE_DATE:
        case Support::TDW_SQL_TYPE_TIMESTAMP:
            if (NATIVE_STRING != in_sourceKind)
            {
                ThrowUnsupportedConversion(in_sourceKind, (Support::TDW_SQL_TYPE_DATE == in_typeIndex) ? "DATE" : "TIMESTAMP");
            }
            break;
        default:
            if ((in_typeIndex >= Support::TDW_SQL_INTERVAL_DAY) && (in_typeIndex <= Support::TDW_SQL_INTERVAL_YEAR_TO_MONTH))
            {
                if (NATIVE_STRING != in_sourceKind)
                {
                    ThrowUnsupportedConversion(in_sourceKind,
                                               ((Support::TDW_SQL_INTERVAL_MONTH == in_typeIndex) ||
                                                (Support::TDW_SQL_INTERVAL_YEAR == in_typeIndex) ||
                                                (Support::TDW_SQL_INTERVAL_YEAR_TO_MONTH == in_typeIndex))
                                                   ? "INTERVAL_YEAR_MONTH_TYPE"
                                                   : "INTERVAL_DAY_TIME_TYPE");
                }
                target = NATIVE_STRING;
                break;
            }
            ThrowUnknownType();
        }
        return GetPreparerCreator().load()(in_sourceKind, target, in_column);
    }

    template <typename T>
    void ToStringConverter<T>::Convert(T in_value, std::string& out_text)
    {
        if constexpr (std::is_same_v<T, float>)
        {
            out_text = Support::NumberConverter::ConvertFloatToString(in_value);
        }
        else if constexpr (std::is_same_v<T, double>)
        {
            out_text = Support::NumberConverter::ConvertDoubleToString(in_value);
        }
        else
        {
            out_text = std::to_string(in_value);
        }
    }

    template struct ToStringConverter<std::int8_t>;
    template struct ToStringConverter<std::int16_t>;
    template struct ToStringConverter<std::int32_t>;
    template struct ToStringConverter<std::int64_t>;
    template struct ToStringConverter<float>;
    template struct ToStringConverter<double>;

    std::uint8_t BinaryToBitValue(std::string_view in_bytes)
    {
        const std::size_t length = in_bytes.size();
        if ((1 == length) || (2 == length) || (4 == length) || (8 == length))
        {
            std::uint64_t value = 0;
            for (std::size_t i = 0; i < length; ++i)
            {
                value |= static_cast<std::uint64_t>(static_cast<unsigned char>(in_bytes[i])) << (8 * i);
            }
            if (value <= 1)
            {
                return static_cast<std::uint8_t>(value);
            }
        }
        ThrowTolvaBinaryDataConversionError(std::string(in_bytes), NATIVE_BIT);
    }

    void ThrowDayCountOutOfRange(std::int64_t in_days)
    {
        ThrowTolvaDataConversionError(std::to_string(in_days), NATIVE_INT32, NATIVE_INT32);
    }
}
