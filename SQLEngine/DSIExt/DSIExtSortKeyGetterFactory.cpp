#include "SQLEngine/DSIExt/DSIExtSortKeyGetterFactory.h"

#include "DSI/Client/DSIBinarySortKeyGetter.h"
#include "DSI/ICollation.h"
#include "DSI/IColumn.h"
#include "SQLEngine/DSIExt/FixedLenTypeSortKeyGetter.h"
#include "SQLEngine/DSIExt/IntegerTypeSortKeyGetter.h"
#include "Support/Assertions.h"
#include "Support/SharedPtr.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWDayHourInterval.h"
#include "Support/TypedDataWrapper/TDWDayMinuteInterval.h"
#include "Support/TypedDataWrapper/TDWDaySecondInterval.h"
#include "Support/TypedDataWrapper/TDWHourMinuteInterval.h"
#include "Support/TypedDataWrapper/TDWHourSecondInterval.h"
#include "Support/TypedDataWrapper/TDWMinuteSecondInterval.h"
#include "Support/TypedDataWrapper/TDWSecondInterval.h"
#include "Support/TypedDataWrapper/TDWSingleFieldInterval.h"
#include "Support/TypedDataWrapper/TDWTime.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"
#include "Support/TypedDataWrapper/TDWType.h"
#include "Support/TypedDataWrapper/TDWYearMonthInterval.h"

namespace Kelvo::SQLEngine
{
    using namespace Support;

    namespace
    {
        /// Types without a sort-key getter: custom types and the approximate numerics, whose
        /// values (NaN, negative zero) have no byte order that matches their comparisons.
        bool SortKeyGetterFactoryRefuses(const SqlTypeMetadata& in_metadata)
        {
            return (0 != in_metadata.GetCustomTypeFlag()) || in_metadata.IsApproximateNumericType();
        }

        template <typename T>
        std::unique_ptr<ISortKeyGetter> MakeFixedLenGetter()
        {
            return std::make_unique<FixedLenTypeSortKeyGetter<T>>();
        }

        template <typename T, void (*Encode)(T, std::uint8_t*), T (*Decode)(const std::uint8_t*)>
        std::unique_ptr<ISortKeyGetter> MakeIntegerGetter()
        {
            return std::make_unique<IntegerTypeSortKeyGetter<T, Encode, Decode>>();
        }
    }

    DSIExtSortKeyGetterFactory::~DSIExtSortKeyGetterFactory() = default;

    bool DSIExtSortKeyGetterFactory::CanCreateSortKeyGetter(std::int32_t in_argument, const DSI::IColumn* in_column)
    {
        KELVO_ASSERT(in_column);
        const SqlTypeMetadata* metadata = in_column->GetMetadata();
        KELVO_ASSERT(metadata);
        if (SortKeyGetterFactoryRefuses(*metadata))
        {
            return false;
        }
        if (metadata->IsAnyCharacterType())
        {
            const SharedPtr<DSI::ICollation> collation = in_column->GetCollation();
            KELVO_ASSERT(!collation.IsNull());
            return collation->CanCreateSortKeyGetter(in_argument, in_column);
        }
        return true;
    }

    std::unique_ptr<ISortKeyGetter> DSIExtSortKeyGetterFactory::CreateCustomSortKeyGetter(const DSI::IColumn*)
    {
        KELVO_ASSERT_MSG(false, "%s", "Not implemented!");
        return nullptr;
    }

    std::unique_ptr<ISortKeyGetter> DSIExtSortKeyGetterFactory::CreateSortKeyGetter(const DSI::IColumn* in_column)
    {
        KELVO_ASSERT(in_column);
        const SqlTypeMetadata* metadata = in_column->GetMetadata();
        KELVO_ASSERT(metadata);
        if (SortKeyGetterFactoryRefuses(*metadata))
        {
            return nullptr;
        }
        switch (metadata->GetTDWType())
        {
            case TDW_SQL_CHAR:
            case TDW_SQL_VARCHAR:
            case TDW_SQL_LONGVARCHAR:
            case TDW_SQL_WCHAR:
            case TDW_SQL_WVARCHAR:
            case TDW_SQL_WLONGVARCHAR:
            {
                const SharedPtr<DSI::ICollation> collation = in_column->GetCollation();
                KELVO_ASSERT(!collation.IsNull());
                return collation->CreateSortKeyGetter(metadata->GetEncoding());
            }
            case TDW_SQL_BIT:
            case TDW_SQL_UTINYINT:
                return MakeIntegerGetter<std::uint8_t, EncodeSortKeyUInt8, DecodeSortKeyUInt8>();
            case TDW_SQL_BINARY:
            case TDW_SQL_VARBINARY:
            case TDW_SQL_LONGVARBINARY:
                return std::make_unique<DSI::DSIBinarySortKeyGetter>();
            case TDW_SQL_NUMERIC:
            case TDW_SQL_DECIMAL:
                return MakeFixedLenGetter<TDWExactNumericType>();
            case TDW_SQL_STINYINT:
                return MakeIntegerGetter<std::int8_t, EncodeSortKeyInt8, DecodeSortKeyInt8>();
            case TDW_SQL_SSMALLINT:
                return MakeIntegerGetter<std::int16_t, EncodeSortKeyInt16, DecodeSortKeyInt16>();
            case TDW_SQL_USMALLINT:
                return MakeIntegerGetter<std::uint16_t, EncodeSortKeyUInt16, DecodeSortKeyUInt16>();
            case TDW_SQL_SINTEGER:
                return MakeIntegerGetter<std::int32_t, EncodeSortKeyInt32, DecodeSortKeyInt32>();
            case TDW_SQL_UINTEGER:
                return MakeIntegerGetter<std::uint32_t, EncodeSortKeyUInt32, DecodeSortKeyUInt32>();
            case TDW_SQL_SBIGINT:
                return MakeIntegerGetter<std::int64_t, EncodeSortKeyInt64, DecodeSortKeyInt64>();
            case TDW_SQL_UBIGINT:
                return MakeIntegerGetter<std::uint64_t, EncodeSortKeyUInt64, DecodeSortKeyUInt64>();
            case TDW_SQL_TYPE_DATE:
                return MakeFixedLenGetter<TDWDate>();
            case TDW_SQL_TYPE_TIME:
                return MakeFixedLenGetter<TDWTime>();
            case TDW_SQL_TYPE_TIMESTAMP:
                return MakeFixedLenGetter<TDWTimestamp>();
            case TDW_SQL_INTERVAL_DAY:
            case TDW_SQL_INTERVAL_HOUR:
            case TDW_SQL_INTERVAL_MINUTE:
            case TDW_SQL_INTERVAL_MONTH:
            case TDW_SQL_INTERVAL_YEAR:
                return MakeFixedLenGetter<TDWSingleFieldInterval>();
            case TDW_SQL_INTERVAL_DAY_TO_HOUR:
                return MakeFixedLenGetter<TDWDayHourInterval>();
            case TDW_SQL_INTERVAL_DAY_TO_MINUTE:
                return MakeFixedLenGetter<TDWDayMinuteInterval>();
            case TDW_SQL_INTERVAL_DAY_TO_SECOND:
                return MakeFixedLenGetter<TDWDaySecondInterval>();
            case TDW_SQL_INTERVAL_HOUR_TO_MINUTE:
                return MakeFixedLenGetter<TDWHourMinuteInterval>();
            case TDW_SQL_INTERVAL_HOUR_TO_SECOND:
                return MakeFixedLenGetter<TDWHourSecondInterval>();
            case TDW_SQL_INTERVAL_MINUTE_TO_SECOND:
                return MakeFixedLenGetter<TDWMinuteSecondInterval>();
            case TDW_SQL_INTERVAL_SECOND:
                return MakeFixedLenGetter<TDWSecondInterval>();
            case TDW_SQL_INTERVAL_YEAR_TO_MONTH:
                return MakeFixedLenGetter<TDWYearMonthInterval>();
            case TDW_SQL_GUID:
                return MakeFixedLenGetter<TDWGuid>();
            default:
                return nullptr;
        }
    }
}
