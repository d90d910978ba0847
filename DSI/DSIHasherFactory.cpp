/*
 * Maps a column's SQL type to the object that hashes its values and hands that object out already
 * seeded. The public entry first turns custom types away, then lets the helper's switch pick a
 * hasher class, and last sets the seed on what came back. Null is the one answer for a type
 * without a hasher, so a caller must test the result before using it. No state is kept between
 * calls.
 */
#include "DSI/DSIHasherFactory.h"

#include "DSI/ApproximateNumericHasher.h"
#include "DSI/DSIBinaryHasher.h"
#include "DSI/DSIBinaryHasherWithRightTrimmer.h"
#include "DSI/ExactNumericHasher.h"
#include "DSI/FixedLenTypeHasher.h"
#include "DSI/ICollation.h"
#include "DSI/IntegerTypeHasher.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::DSI
{
    using namespace Kelvo::Support;

    namespace
    {
        // The result has no seed yet: CreateHasher sets it in one place, so a new case here needs
        // to do no more than build the right object.
        std::unique_ptr<IHasher> CreateUnseededHasher(const SqlTypeMetadata& in_metadata, const ICollation* in_collation)
        {
            switch (in_metadata.GetTDWType())
            {
                case TDW_SQL_CHAR:
                case TDW_SQL_VARCHAR:
                case TDW_SQL_LONGVARCHAR:
                case TDW_SQL_WCHAR:
                case TDW_SQL_WVARCHAR:
                case TDW_SQL_WLONGVARCHAR:
                    // Only the character types look at the collation; for every other case the
                    // argument has no effect.
                    if (nullptr != in_collation)
                    {
                        // Passed on as it comes, so a null from the collation would reach the
                        // caller as null, the same as for a type that has no case.
                        return in_collation->CreateHasher(in_metadata.GetEncoding());
                    }
                    return std::make_unique<DSIBinaryHasherWithRightTrimmer>(in_metadata.GetEncoding());
                case TDW_SQL_BIT:
                case TDW_SQL_STINYINT:
                case TDW_SQL_UTINYINT:
                    // The template argument is the width in bytes. Signed and unsigned types of
                    // one width share a hasher, and the bit type is treated as a one-byte integer.
                    return std::make_unique<IntegerTypeHasher<1>>();
                case TDW_SQL_BINARY:
                case TDW_SQL_VARBINARY:
                case TDW_SQL_LONGVARBINARY:
                    return std::make_unique<DSIBinaryHasher>();
                case TDW_SQL_NUMERIC:
                case TDW_SQL_DECIMAL:
                    return std::make_unique<ExactNumericHasher>();
                case TDW_SQL_SSMALLINT:
                case TDW_SQL_USMALLINT:
                    return std::make_unique<IntegerTypeHasher<2>>();
                case TDW_SQL_SINTEGER:
                case TDW_SQL_UINTEGER:
                    return std::make_unique<IntegerTypeHasher<4>>();
                case TDW_SQL_SBIGINT:
                case TDW_SQL_UBIGINT:
                    return std::make_unique<IntegerTypeHasher<8>>();
                case TDW_SQL_TYPE_DATE:
                    return std::make_unique<FixedLenTypeHasher<TDWDate>>();
                case TDW_SQL_TYPE_TIME:
                    return std::make_unique<FixedLenTypeHasher<TDWTime>>();
                case TDW_SQL_TYPE_TIMESTAMP:
                    return std::make_unique<FixedLenTypeHasher<TDWTimestamp>>();
                // These five hold a single field and share one value struct, hence one hasher. The
                // seconds interval has a struct of its own and so a separate case below.
                case TDW_SQL_INTERVAL_DAY:
                case TDW_SQL_INTERVAL_HOUR:
                case TDW_SQL_INTERVAL_MINUTE:
                case TDW_SQL_INTERVAL_MONTH:
                case TDW_SQL_INTERVAL_YEAR:
                    return std::make_unique<FixedLenTypeHasher<TDWSingleFieldInterval>>();
                case TDW_SQL_INTERVAL_DAY_TO_HOUR:
                    return std::make_unique<FixedLenTypeHasher<TDWDayHourInterval>>();
                case TDW_SQL_INTERVAL_DAY_TO_MINUTE:
                    return std::make_unique<FixedLenTypeHasher<TDWDayMinuteInterval>>();
                case TDW_SQL_INTERVAL_DAY_TO_SECOND:
                    return std::make_unique<FixedLenTypeHasher<TDWDaySecondInterval>>();
                case TDW_SQL_INTERVAL_HOUR_TO_MINUTE:
                    return std::make_unique<FixedLenTypeHasher<TDWHourMinuteInterval>>();
                case TDW_SQL_INTERVAL_HOUR_TO_SECOND:
                    return std::make_unique<FixedLenTypeHasher<TDWHourSecondInterval>>();
                case TDW_SQL_INTERVAL_MINUTE_TO_SECOND:
                    return std::make_unique<FixedLenTypeHasher<TDWMinuteSecondInterval>>();
                case TDW_SQL_INTERVAL_SECOND:
                    return std::make_unique<FixedLenTypeHasher<TDWSecondInterval>>();
                case TDW_SQL_INTERVAL_YEAR_TO_MONTH:
                    return std::make_unique<FixedLenTypeHasher<TDWYearMonthInterval>>();
                case TDW_SQL_GUID:
                    return std::make_unique<FixedLenTypeHasher<TDWGuid>>();
                case TDW_SQL_REAL:
                    return std::make_unique<ApproximateNumericHasher<float>>();
                // As in ODBC, FLOAT is a double-precision type, so it goes with DOUBLE; only REAL
                // is hashed as a float.
                case TDW_SQL_FLOAT:
                case TDW_SQL_DOUBLE:
                    return std::make_unique<ApproximateNumericHasher<double>>();
                default:
                    return nullptr;
            }
        }
    }

    std::unique_ptr<IHasher> DSIHasherFactory::CreateHasher(
        const SqlTypeMetadata& in_metadata,
        const ICollation* in_collation,
        std::uint32_t in_seed)
    {
        // Tested ahead of the switch because a custom type may also carry a type code listed
        // there: one flagged as custom with the code TDW_SQL_SINTEGER gets null here, not the
        // four-byte integer hasher.
        if (0 != in_metadata.GetCustomTypeFlag())
        {
            return nullptr;
        }
        std::unique_ptr<IHasher> hasher = CreateUnseededHasher(in_metadata, in_collation);
        // Null is a regular outcome of the helper (its default case), so the seed is set only on a
        // real object and null goes through to the caller.
        if (hasher)
        {
            hasher->SetSeed(in_seed);
        }
        return hasher;
    }
}
