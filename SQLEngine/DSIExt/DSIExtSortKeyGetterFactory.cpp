/*
 * Maps a column's SQL type to a function that makes its sort-key getter. CreateSortKeyGetter first
 * refuses custom and approximate numeric types, then uses the type index as an offset into a
 * constant table and calls the maker found there. Character types go on to the column's collation,
 * while the other makers need nothing from the column. Compile-time checks keep the table in step
 * with the type enumeration, which the direct lookup depends on.
 */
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
            // Shared by CanCreateSortKeyGetter and CreateSortKeyGetter so that both refuse the
            // same types. The custom flag is tested apart from the type index, so a column
            // carrying the flag is refused whatever its index is.
            return (0 != in_metadata.GetCustomTypeFlag()) || in_metadata.IsApproximateNumericType();
        }

        using SortKeyGetterMaker = std::unique_ptr<ISortKeyGetter> (*)(const DSI::IColumn&, const SqlTypeMetadata&);

        // The unnamed parameters are there only to give the function the SortKeyGetterMaker
        // signature the table needs; the type T alone decides the getter.
        template <typename T>
        std::unique_ptr<ISortKeyGetter> MakeFixedLenGetter(const DSI::IColumn&, const SqlTypeMetadata&)
        {
            return std::make_unique<FixedLenTypeSortKeyGetter<T>>();
        }

        // The encode and decode functions are template arguments, so each integer type yields its
        // own plain function that the table can point to. Both are typed on T, and pairing a type
        // with the functions of another width or signedness does not compile.
        template <typename T, void (*Encode)(T, std::uint8_t*), T (*Decode)(const std::uint8_t*)>
        std::unique_ptr<ISortKeyGetter> MakeIntegerGetter(const DSI::IColumn&, const SqlTypeMetadata&)
        {
            return std::make_unique<IntegerTypeSortKeyGetter<T, Encode, Decode>>();
        }

        /// Character values sort as the column's collation orders them in their encoding.
        std::unique_ptr<ISortKeyGetter> MakeCollationGetter(const DSI::IColumn& in_column, const SqlTypeMetadata& in_metadata)
        {
            const SharedPtr<DSI::ICollation> collation = in_column.GetCollation();
            // A character column has to come with a collation. Its absence is treated as a
            // programming error, not as a type without a getter.
            KELVO_ASSERT(!collation.IsNull());
            return collation->CreateSortKeyGetter(in_metadata.GetEncoding());
        }

        std::unique_ptr<ISortKeyGetter> MakeBinaryGetter(const DSI::IColumn&, const SqlTypeMetadata&)
        {
            return std::make_unique<DSI::DSIBinarySortKeyGetter>();
        }

        /// The getter of each type index from TDW_SQL_CHAR to TDW_SQL_CUSTOM; null where a type
        /// has none (approximate numerics, no type, custom types).
        struct SortKeyGetterEntry
        {
            // Not used by the lookup, which goes by position; it is there for the compile-time
            // order check.
            TDWType m_type;
            // Null means that the type has no getter, and CreateSortKeyGetter passes that on as a
            // null result.
            SortKeyGetterMaker m_make;
        };

        // The position of an entry is its type index minus TDW_SQL_CHAR, so a new type must be
        // inserted at its place in the enumeration, not appended. Types with the same
        // representation share a maker: BIT uses the unsigned 8-bit one of UTINYINT, NUMERIC and
        // DECIMAL share one, and the day, hour, minute, month and year intervals share the
        // single-field one, whereas seconds have their own type.
        constexpr SortKeyGetterEntry SORT_KEY_GETTERS[] = {
            {TDW_SQL_CHAR, &MakeCollationGetter},
            {TDW_SQL_VARCHAR, &MakeCollationGetter},
            {TDW_SQL_LONGVARCHAR, &MakeCollationGetter},
            {TDW_SQL_WCHAR, &MakeCollationGetter},
            {TDW_SQL_WVARCHAR, &MakeCollationGetter},
            {TDW_SQL_WLONGVARCHAR, &MakeCollationGetter},
            {TDW_SQL_BIT, &MakeIntegerGetter<std::uint8_t, EncodeSortKeyUInt8, DecodeSortKeyUInt8>},
            {TDW_SQL_BINARY, &MakeBinaryGetter},
            {TDW_SQL_VARBINARY, &MakeBinaryGetter},
            {TDW_SQL_LONGVARBINARY, &MakeBinaryGetter},
            {TDW_SQL_NUMERIC, &MakeFixedLenGetter<TDWExactNumericType>},
            {TDW_SQL_DECIMAL, &MakeFixedLenGetter<TDWExactNumericType>},
            {TDW_SQL_STINYINT, &MakeIntegerGetter<std::int8_t, EncodeSortKeyInt8, DecodeSortKeyInt8>},
            {TDW_SQL_UTINYINT, &MakeIntegerGetter<std::uint8_t, EncodeSortKeyUInt8, DecodeSortKeyUInt8>},
            {TDW_SQL_SSMALLINT, &MakeIntegerGetter<std::int16_t, EncodeSortKeyInt16, DecodeSortKeyInt16>},
            {TDW_SQL_USMALLINT, &MakeIntegerGetter<std::uint16_t, EncodeSortKeyUInt16, DecodeSortKeyUInt16>},
            {TDW_SQL_SINTEGER, &MakeIntegerGetter<std::int32_t, EncodeSortKeyInt32, DecodeSortKeyInt32>},
            {TDW_SQL_UINTEGER, &MakeIntegerGetter<std::uint32_t, EncodeSortKeyUInt32, DecodeSortKeyUInt32>},
            {TDW_SQL_SBIGINT, &MakeIntegerGetter<std::int64_t, EncodeSortKeyInt64, DecodeSortKeyInt64>},
            {TDW_SQL_UBIGINT, &MakeIntegerGetter<std::uint64_t, EncodeSortKeyUInt64, DecodeSortKeyUInt64>},
            {TDW_SQL_REAL, nullptr},
            {TDW_SQL_FLOAT, nullptr},
            {TDW_SQL_DOUBLE, nullptr},
            {TDW_SQL_TYPE_DATE, &MakeFixedLenGetter<TDWDate>},
            {TDW_SQL_TYPE_TIME, &MakeFixedLenGetter<TDWTime>},
            {TDW_SQL_TYPE_TIMESTAMP, &MakeFixedLenGetter<TDWTimestamp>},
            {TDW_SQL_INTERVAL_DAY, &MakeFixedLenGetter<TDWSingleFieldInterval>},
            {TDW_SQL_INTERVAL_DAY_TO_HOUR, &MakeFixedLenGetter<TDWDayHourInterval>},
            {TDW_SQL_INTERVAL_DAY_TO_MINUTE, &MakeFixedLenGetter<TDWDayMinuteInterval>},
            {TDW_SQL_INTERVAL_DAY_TO_SECOND, &MakeFixedLenGetter<TDWDaySecondInterval>},
            {TDW_SQL_INTERVAL_HOUR, &MakeFixedLenGetter<TDWSingleFieldInterval>},
            {TDW_SQL_INTERVAL_HOUR_TO_MINUTE, &MakeFixedLenGetter<TDWHourMinuteInterval>},
            {TDW_SQL_INTERVAL_HOUR_TO_SECOND, &MakeFixedLenGetter<TDWHourSecondInterval>},
            {TDW_SQL_INTERVAL_MINUTE, &MakeFixedLenGetter<TDWSingleFieldInterval>},
            {TDW_SQL_INTERVAL_MINUTE_TO_SECOND, &MakeFixedLenGetter<TDWMinuteSecondInterval>},
            {TDW_SQL_INTERVAL_MONTH, &MakeFixedLenGetter<TDWSingleFieldInterval>},
            {TDW_SQL_INTERVAL_SECOND, &MakeFixedLenGetter<TDWSecondInterval>},
            {TDW_SQL_INTERVAL_YEAR, &MakeFixedLenGetter<TDWSingleFieldInterval>},
            {TDW_SQL_INTERVAL_YEAR_TO_MONTH, &MakeFixedLenGetter<TDWYearMonthInterval>},
            {TDW_SQL_GUID, &MakeFixedLenGetter<TDWGuid>},
            {TDW_SQL_NOTYPE, nullptr},
            {TDW_SQL_CUSTOM, nullptr},
        };

        // Runs at compile time only, in the assertion below, and costs nothing when a getter is
        // created.
        constexpr bool SortKeyGettersInOrder()
        {
            for (std::size_t index = 0; index < std::size(SORT_KEY_GETTERS); ++index)
            {
                // For example, TDW_SQL_BIT is the seventh entry, index 6, and must therefore equal
                // TDW_SQL_CHAR + 6. Two swapped rows would otherwise give both types the wrong
                // getter without any error.
                if (static_cast<std::size_t>(SORT_KEY_GETTERS[index].m_type) != TDW_SQL_CHAR + index)
                {
                    return false;
                }
            }
            return true;
        }

        // The order check alone would accept a table cut short at its end, since the remaining
        // entries still sit in place; the lookup would then read past it for the last types. The
        // 42 entries cover both ends of the range, hence the + 1.
        static_assert(std::size(SORT_KEY_GETTERS) == TDW_SQL_CUSTOM - TDW_SQL_CHAR + 1, "one entry per type index");
        static_assert(SortKeyGettersInOrder(), "the entry of each type index sits at its index");
    }

    DSIExtSortKeyGetterFactory::~DSIExtSortKeyGetterFactory() = default;

    // Answers without creating a getter. The argument matters for character columns alone, where
    // it is handed to the collation.
    bool DSIExtSortKeyGetterFactory::CanCreateSortKeyGetter(std::int32_t in_argument, const DSI::IColumn* in_column)
    {
        KELVO_ASSERT(in_column);
        const SqlTypeMetadata* metadata = in_column->GetMetadata();
        KELVO_ASSERT(metadata);
        if (SortKeyGetterFactoryRefuses(*metadata))
        {
            return false;
        }
        // The type alone does not settle it for characters, because the getter comes from the
        // collation and that may decline.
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
        // Reached when the failed assertion does not end the call; the caller then receives null.
        return nullptr;
    }

    // Applies the refusal test itself and does not call CanCreateSortKeyGetter, so a change to the
    // rules of one has to be carried over to the other. Null is an ordinary result here and
    // callers must check for it.
    std::unique_ptr<ISortKeyGetter> DSIExtSortKeyGetterFactory::CreateSortKeyGetter(const DSI::IColumn* in_column)
    {
        KELVO_ASSERT(in_column);
        const SqlTypeMetadata* metadata = in_column->GetMetadata();
        KELVO_ASSERT(metadata);
        if (SortKeyGetterFactoryRefuses(*metadata))
        {
            return nullptr;
        }
        const TDWType type = metadata->GetTDWType();
        // Keeps the subtraction below inside the table: an index under TDW_SQL_CHAR would give a
        // negative offset, one above TDW_SQL_CUSTOM would pass the last entry.
        if ((type < TDW_SQL_CHAR) || (type > TDW_SQL_CUSTOM))
        {
            return nullptr;
        }
        const SortKeyGetterEntry& entry = SORT_KEY_GETTERS[type - TDW_SQL_CHAR];
        // The makers take references, which is fine because both pointers were asserted above. The
        // null test covers the types that are listed without a maker, such as TDW_SQL_NOTYPE.
        return (nullptr == entry.m_make) ? nullptr : entry.m_make(*in_column, *metadata);
    }
}
