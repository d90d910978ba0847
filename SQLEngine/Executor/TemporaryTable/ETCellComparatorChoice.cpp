/*
 * Chooses the object that compares the cells of one column. ETCreateCellComparator asks the data
 * engine's factory first and, when that gives nothing, switches on the SQL type to build a
 * comparator over a matching C++ type. Integers also depend on the unsigned flag, and character
 * types on a collator made for the column's encoding and on the kind of use. Nothing is kept
 * between calls: the caller owns the comparator it gets, or the call ends in an exception.
 */
#include "SQLEngine/Executor/TemporaryTable/ETCellComparatorChoice.h"

#include <sqlext.h>

#include <cstdint>
#include <vector>

#include "DSI/ICollator.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/DSIExt/DSIExtCellComparatorFactory.h"
#include "SQLEngine/DSIExt/DSIExtCustomBehaviorProvider.h"
#include "SQLEngine/Executor/TemporaryTable/ETCellComparator.h"
#include "Support/SingletonWrapperT.h"
#include "Support/TypedDataWrapper/SqlDataTypeUtilities.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWDayHourInterval.h"
#include "Support/TypedDataWrapper/TDWDayMinuteInterval.h"
#include "Support/TypedDataWrapper/TDWDaySecondInterval.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWGuid.h"
#include "Support/TypedDataWrapper/TDWHourMinuteInterval.h"
#include "Support/TypedDataWrapper/TDWHourSecondInterval.h"
#include "Support/TypedDataWrapper/TDWMinuteSecondInterval.h"
#include "Support/TypedDataWrapper/TDWSecondInterval.h"
#include "Support/TypedDataWrapper/TDWSingleFieldInterval.h"
#include "Support/TypedDataWrapper/TDWTime.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"
#include "Support/TypedDataWrapper/TDWYearMonthInterval.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        // T alone decides how a cell is interpreted, and the result is returned as the base type,
        // so a case that names the wrong T still compiles.
        template <typename T>
        std::unique_ptr<ETCellComparator> Make()
        {
            return std::make_unique<ETCellComparatorT<T>>();
        }

        // The flag changes the order, not just the type: the byte 0xFF is 255 as std::uint8_t and
        // sorts after 1, but is -1 as std::int8_t and sorts before it. Both types given here must
        // have the same width.
        template <typename TSigned, typename TUnsigned>
        std::unique_ptr<ETCellComparator> MakeInteger(bool in_isUnsigned)
        {
            return in_isUnsigned ? Make<TUnsigned>() : Make<TSigned>();
        }

        // Being noreturn, this lets the switch below end in its default case without a return
        // value. File and line are parameters so that the error names the place of the call and
        // not this helper.
        [[noreturn]] void ThrowInvalidSqlType(std::int16_t in_sqlType, const char* in_file, int in_line)
        {
            std::vector<Support::LocalizableString> parameters = {Support::LocalizableString(Support::kelvo_wstring(
                Support::SingletonWrapperT<Support::SqlDataTypeUtilities>::GetInstance()->GetStringForSqlType(in_sqlType)))};
            // The source position goes behind the type name, so the name stays the first message
            // parameter.
            for (Support::LocalizableString& position : SEMakeSourceParams(in_file, in_line))
            {
                parameters.push_back(std::move(position));
            }
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_INVALID_SQL_TYPE), parameters);
        }

        // Needs a non-null collation, which the caller has asserted. The collator is made for the
        // column's encoding, so narrow and wide columns under one collation each get their own,
        // owned by the comparator.
        std::unique_ptr<ETCellComparator> MakeCharComparator(
            const Support::SqlTypeMetadata& in_metadata,
            const Support::SharedPtr<DSI::ICollation>& in_collation,
            ETCharComparatorKind in_charKind)
        {
            std::unique_ptr<DSI::ICollator> collator = in_collation->CreateCollator(in_metadata.GetEncoding());
            // Only the index kind takes the trimming comparator, which needs the encoding as well
            // as the collator; every other kind gets the plain one.
            if (ETCharComparatorKind::INDEX == in_charKind)
            {
                return std::make_unique<ETTrimCharCellComparator>(std::move(collator), in_metadata.GetEncoding());
            }
            return std::make_unique<ETCharCellComparator>(std::move(collator));
        }
    }

    // The order of the steps matters: the collation is checked, then the custom factory has its
    // say, and only then does the SQL type decide. in_provider may be null, and in_charKind has an
    // effect on the character types alone.
    std::unique_ptr<ETCellComparator> ETCreateCellComparator(
        const Support::SqlTypeMetadata& in_metadata,
        const Support::SharedPtr<DSI::ICollation>& in_collation,
        const DSIExtCustomBehaviorProvider* in_provider,
        ETCharComparatorKind in_charKind)
    {
        const Support::SharedPtr<DSI::ICollation>& dsiCollation = in_collation;
        // This holds for every type, even for numbers or a custom comparator, where the collation
        // is not used afterwards.
        KELVO_ASSERT(!dsiCollation.IsNull());

        if ((nullptr != in_provider) && (nullptr != in_provider->GetCellComparatorFactory()))
        {
            // A null result means that the factory has nothing for this type, so the built-in
            // choice below applies.
            std::unique_ptr<ETCellComparator> custom = in_provider->GetCellComparatorFactory()->CreateCustomCellComparator(in_metadata);
            if (nullptr != custom)
            {
                return custom;
            }
        }

        // Only the four integer cases from TINYINT to BIGINT look at this flag; the others ignore
        // it.
        const bool isUnsigned = in_metadata.IsUnsigned();
        switch (in_metadata.GetSqlType())
        {
            case SQL_CHAR:
            case SQL_VARCHAR:
            case SQL_LONGVARCHAR:
            case SQL_WCHAR:
            case SQL_WVARCHAR:
            case SQL_WLONGVARCHAR:
                return MakeCharComparator(in_metadata, in_collation, in_charKind);
            case SQL_BINARY:
            case SQL_VARBINARY:
            case SQL_LONGVARBINARY:
                return std::make_unique<ETBinaryCellComparator>();
            case SQL_BIT:
                return Make<std::uint8_t>();
            case SQL_TINYINT:
                return MakeInteger<std::int8_t, std::uint8_t>(isUnsigned);
            case SQL_SMALLINT:
                return MakeInteger<std::int16_t, std::uint16_t>(isUnsigned);
            case SQL_INTEGER:
                return MakeInteger<std::int32_t, std::uint32_t>(isUnsigned);
            case SQL_BIGINT:
                return MakeInteger<std::int64_t, std::uint64_t>(isUnsigned);
            case SQL_REAL:
                return std::make_unique<ETFloatCellComparatorT<float>>();
            // ODBC's FLOAT is double precision, so it belongs with DOUBLE and not with REAL, which
            // is the single-precision type.
            case SQL_FLOAT:
            case SQL_DOUBLE:
                return std::make_unique<ETFloatCellComparatorT<double>>();
            case SQL_NUMERIC:
            case SQL_DECIMAL:
                return Make<Support::TDWExactNumericType>();
            case SQL_GUID:
                return Make<Support::TDWGuid>();
            // Dates, times and timestamps have two codes each, the ODBC 2 one and the ODBC 3 one;
            // both must lead to the same comparator.
            case SQL_DATE:
            case SQL_TYPE_DATE:
                return Make<Support::TDWDate>();
            case SQL_TIME:
            case SQL_TYPE_TIME:
                return Make<Support::TDWTime>();
            case SQL_TIMESTAMP:
            case SQL_TYPE_TIMESTAMP:
                return Make<Support::TDWTimestamp>();
            case SQL_INTERVAL_YEAR:
            case SQL_INTERVAL_MONTH:
            case SQL_INTERVAL_DAY:
            case SQL_INTERVAL_HOUR:
            case SQL_INTERVAL_MINUTE:
                return Make<Support::TDWSingleFieldInterval>();
            // SECOND is kept apart from the other single-field intervals because it has a wrapper
            // type of its own.
            case SQL_INTERVAL_SECOND:
                return Make<Support::TDWSecondInterval>();
            case SQL_INTERVAL_YEAR_TO_MONTH:
                return Make<Support::TDWYearMonthInterval>();
            case SQL_INTERVAL_DAY_TO_HOUR:
                return Make<Support::TDWDayHourInterval>();
            case SQL_INTERVAL_DAY_TO_MINUTE:
                return Make<Support::TDWDayMinuteInterval>();
            case SQL_INTERVAL_DAY_TO_SECOND:
                return Make<Support::TDWDaySecondInterval>();
            case SQL_INTERVAL_HOUR_TO_MINUTE:
                return Make<Support::TDWHourMinuteInterval>();
            case SQL_INTERVAL_HOUR_TO_SECOND:
                return Make<Support::TDWHourSecondInterval>();
            case SQL_INTERVAL_MINUTE_TO_SECOND:
                return Make<Support::TDWMinuteSecondInterval>();
            default:
                ThrowInvalidSqlType(in_metadata.GetSqlType(), __FILE__, __LINE__);
        }
    }
}
