/*
 * Picks the concrete holder class for a SQL type from its metadata, and decides when a source
 * value can be held in a wrapper instead of going through a converter. Both paths consult the
 * custom hook before any built-in choice, so a derived factory can replace the holder of a
 * standard type as well as add its own. Ownership of each new object passes to the caller through
 * a unique_ptr; the metadata is handed on as a plain pointer and must outlive the holder.
 */
#include "Support/TypedDataWrapper/SqlDataFactory.h"

#include <cstdint>

#include <sqlext.h>

#include "Support/Assertions.h"
#include "Support/EncodingInfo.h"
#include "Support/TypedDataWrapper/SqlDataWrapperBase.h"
#include "Support/TypedDataWrapper/SqlFixedLengthType.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlVarLengthAttachedType.h"
#include "Support/TypedDataWrapper/SqlVarLengthOwnedType.h"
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
#include "Support/TypedDataWrapper/TypedDataErrors.h"
#include "Support/TypedDataWrapper/WrapperSqlData.h"

namespace Kelvo::Support
{
    namespace
    {
        // Being noreturn, it can close a switch case or a function that has a return type without
        // a dummy return. The value is widened to long long to match the %lld in the message.
        [[noreturn]] void FailInvalidEnum(std::int64_t in_value)
        {
            ::Kelvo::Impl::throw_assertion_exception(
                __func__, __FILE__, __LINE__, "Invalid enum value %lld", static_cast<long long>(in_value));
        }

        // T is the in-memory form of the value; several SQL types may share one T, and the
        // metadata keeps them apart.
        template <typename T>
        std::unique_ptr<SqlData> MakeFixed(SqlTypeMetadata* in_metadata)
        {
            return std::make_unique<SqlFixedLengthType<T>>(in_metadata);
        }

        // Takes the ODBC type code, not the TDW index. The two codes count as one family because
        // both are held as TDWExactNumericType.
        bool IsExactNumericCode(std::int16_t in_sqlType)
        {
            return (SQL_NUMERIC == in_sqlType) || (SQL_DECIMAL == in_sqlType);
        }

        // SQL_REAL is left out: its holder stores a float, while these two store a double.
        bool IsApproximateCode(std::int16_t in_sqlType)
        {
            return (SQL_FLOAT == in_sqlType) || (SQL_DOUBLE == in_sqlType);
        }

        // Hands back two views of one object: out_holder owns it, and the returned pointer is a
        // borrowed interface to it, valid only while out_holder keeps the object.
        template <typename T>
        ISqlDataWrapper* MakeFixedWrapper(SqlTypeMetadata* in_metadata, std::unique_ptr<SqlData>& out_holder)
        {
            auto wrapper = std::make_unique<SqlDataWrapperBase<T>>(in_metadata);
            // Taken before the move, since the local pointer is null afterwards.
            ISqlDataWrapper* face = wrapper.get();
            out_holder = std::move(wrapper);
            return face;
        }
    }

    SqlDataFactory::SqlDataFactory() = default;

    SqlDataFactory::~SqlDataFactory() = default;

    // Answers by really making a custom holder and discarding it, so an override of the hook must
    // tolerate being called merely as a question.
    bool SqlDataFactory::HasCustomSqlData(SqlTypeMetadata* in_metadata)
    {
        return nullptr != CreateCustomSqlData(in_metadata);
    }

    // Null means "no custom holder" and sends the caller on to the standard types.
    std::unique_ptr<SqlData> SqlDataFactory::CreateCustomSqlData(SqlTypeMetadata*)
    {
        return nullptr;
    }

    std::unique_ptr<SqlData> SqlDataFactory::CreateNewSqlData(SqlTypeMetadata* in_metadata)
    {
        KELVO_ASSERT(in_metadata);
        // Asked before the switch, because TDW_SQL_CUSTOM has no standard holder and would raise
        // an error there.
        std::unique_ptr<SqlData> custom = CreateCustomSqlData(in_metadata);
        if (custom)
        {
            return custom;
        }

        const TDWType type = in_metadata->GetTDWType();
        switch (type)
        {
            // A bit occupies a whole unsigned byte, the same storage as an unsigned tinyint.
            case TDW_SQL_BIT:
            case TDW_SQL_UTINYINT:
                return MakeFixed<std::uint8_t>(in_metadata);
            case TDW_SQL_STINYINT:
                return MakeFixed<std::int8_t>(in_metadata);
            case TDW_SQL_SSMALLINT:
                return MakeFixed<std::int16_t>(in_metadata);
            case TDW_SQL_USMALLINT:
                return MakeFixed<std::uint16_t>(in_metadata);
            case TDW_SQL_SINTEGER:
                return MakeFixed<std::int32_t>(in_metadata);
            case TDW_SQL_UINTEGER:
                return MakeFixed<std::uint32_t>(in_metadata);
            case TDW_SQL_REAL:
                return MakeFixed<float>(in_metadata);
            case TDW_SQL_SBIGINT:
                return MakeFixed<std::int64_t>(in_metadata);
            case TDW_SQL_UBIGINT:
                return MakeFixed<std::uint64_t>(in_metadata);
            case TDW_SQL_FLOAT:
            case TDW_SQL_DOUBLE:
                return MakeFixed<double>(in_metadata);
            case TDW_SQL_NUMERIC:
            case TDW_SQL_DECIMAL:
                return MakeFixed<TDWExactNumericType>(in_metadata);
            case TDW_SQL_TYPE_DATE:
                return MakeFixed<TDWDate>(in_metadata);
            case TDW_SQL_TYPE_TIME:
                return MakeFixed<TDWTime>(in_metadata);
            case TDW_SQL_TYPE_TIMESTAMP:
                return MakeFixed<TDWTimestamp>(in_metadata);
            case TDW_SQL_GUID:
                return MakeFixed<TDWGuid>(in_metadata);
            // These five intervals have one field each and share a type; the metadata tells which
            // field it is. Seconds have a type of their own further down.
            case TDW_SQL_INTERVAL_DAY:
            case TDW_SQL_INTERVAL_HOUR:
            case TDW_SQL_INTERVAL_MINUTE:
            case TDW_SQL_INTERVAL_MONTH:
            case TDW_SQL_INTERVAL_YEAR:
                return MakeFixed<TDWSingleFieldInterval>(in_metadata);
            case TDW_SQL_INTERVAL_DAY_TO_HOUR:
                return MakeFixed<TDWDayHourInterval>(in_metadata);
            case TDW_SQL_INTERVAL_DAY_TO_MINUTE:
                return MakeFixed<TDWDayMinuteInterval>(in_metadata);
            case TDW_SQL_INTERVAL_DAY_TO_SECOND:
                return MakeFixed<TDWDaySecondInterval>(in_metadata);
            case TDW_SQL_INTERVAL_HOUR_TO_MINUTE:
                return MakeFixed<TDWHourMinuteInterval>(in_metadata);
            case TDW_SQL_INTERVAL_HOUR_TO_SECOND:
                return MakeFixed<TDWHourSecondInterval>(in_metadata);
            case TDW_SQL_INTERVAL_MINUTE_TO_SECOND:
                return MakeFixed<TDWMinuteSecondInterval>(in_metadata);
            case TDW_SQL_INTERVAL_SECOND:
                return MakeFixed<TDWSecondInterval>(in_metadata);
            case TDW_SQL_INTERVAL_YEAR_TO_MONTH:
                return MakeFixed<TDWYearMonthInterval>(in_metadata);
            case TDW_SQL_CHAR:
            case TDW_SQL_VARCHAR:
            case TDW_SQL_LONGVARCHAR:
            case TDW_SQL_WCHAR:
            case TDW_SQL_WVARCHAR:
            case TDW_SQL_WLONGVARCHAR:
            case TDW_SQL_BINARY:
            case TDW_SQL_VARBINARY:
            case TDW_SQL_LONGVARBINARY:
            {
                // For character and binary data the class depends not on the SQL type but on who
                // owns the bytes: the holder itself, or a caller that attaches them.
                const TDWBufferOwnership ownership = in_metadata->GetBufferOwnership();
                if (TDW_BUFFER_OWNED == ownership)
                {
                    return std::make_unique<SqlVarLengthOwnedType>(in_metadata);
                }
                if (TDW_BUFFER_ATTACHED == ownership)
                {
                    return std::make_unique<SqlVarLengthAttachedType>(in_metadata);
                }
                // Does not return, so control cannot run on into the TDW_SQL_NOTYPE case.
                FailInvalidEnum(ownership);
            }
            // These two are known values without a standard holder, so they raise a support error
            // naming the type rather than an assertion failure. TDW_SQL_CUSTOM gets here only when
            // the hook returned null.
            case TDW_SQL_NOTYPE:
                ThrowSupportError(KV_ERR_INVALID_SQL_TDW_TYPE, {LocalizableString(kelvo_wstring("TDW_SQL_NOTYPE"))});
            case TDW_SQL_CUSTOM:
                ThrowSupportError(KV_ERR_INVALID_SQL_TDW_TYPE, {LocalizableString(kelvo_wstring("TDW_SQL_CUSTOM"))});
            default:
                break;
        }
        // Reached by any index without a case above, such as that of a C type.
        FailInvalidEnum(type);
    }

    // A null result is a normal answer, meaning that no wrapper fits the pair. On success the
    // wrapper is built for the source metadata; the target only takes part in the checks.
    ISqlDataWrapper* SqlDataFactory::CreateWrapperForStandardEquivalentTypes(
        SqlTypeMetadata* in_sourceMetadata,
        SqlTypeMetadata* in_targetMetadata,
        std::unique_ptr<SqlData>& out_holder)
    {
        KELVO_ASSERT(in_sourceMetadata);
        KELVO_ASSERT(in_targetMetadata);
        // Cleared before the first test, so every null return leaves the caller with an empty
        // holder and not one from an earlier call.
        out_holder.reset();

        // The flags come first because they are cheap; the hook calls after them may build a
        // holder.
        if ((0 != in_sourceMetadata->GetCustomTypeFlag()) || (0 != in_targetMetadata->GetCustomTypeFlag()) ||
            HasCustomSqlData(in_sourceMetadata) || HasCustomSqlData(in_targetMetadata))
        {
            return nullptr;
        }

        const std::int16_t sourceType = in_sourceMetadata->GetSqlType();
        const std::int16_t targetType = in_targetMetadata->GetSqlType();

        if (IsExactNumericCode(sourceType) && IsExactNumericCode(targetType))
        {
            // Digits are not rescaled, so the scales must match, and the target precision may not
            // be smaller. NUMERIC(10,2) to DECIMAL(12,2) gets a wrapper; DECIMAL(8,2) or
            // DECIMAL(12,3) as the target gives null.
            if ((in_sourceMetadata->GetScale() != in_targetMetadata->GetScale()) ||
                (in_targetMetadata->GetPrecision() < in_sourceMetadata->GetPrecision()))
            {
                return nullptr;
            }
            return MakeFixedWrapper<TDWExactNumericType>(in_sourceMetadata, out_holder);
        }

        if (IsApproximateCode(sourceType) && IsApproximateCode(targetType))
        {
            return MakeFixedWrapper<double>(in_sourceMetadata, out_holder);
        }

        // Every pair with a bit target is settled here. Only the two tinyint sources get a
        // wrapper, each with its own signedness; any other source, TDW_SQL_BIT included, gives
        // null.
        if (SQL_BIT == targetType)
        {
            switch (in_sourceMetadata->GetTDWType())
            {
                case TDW_SQL_UTINYINT:
                    return MakeFixedWrapper<unsigned char>(in_sourceMetadata, out_holder);
                case TDW_SQL_STINYINT:
                    return MakeFixedWrapper<signed char>(in_sourceMetadata, out_holder);
                default:
                    return nullptr;
            }
        }

        const TDWBufferOwnership ownership = in_sourceMetadata->GetBufferOwnership();
        if (ownership != in_targetMetadata->GetBufferOwnership())
        {
            return nullptr;
        }

        // Two binary types need no further test. Otherwise both sides must be character types with
        // copy-compatible encodings, so a mix of character and binary is turned down.
        if (!(in_sourceMetadata->IsBinaryType() && in_targetMetadata->IsBinaryType()))
        {
            if (!in_sourceMetadata->IsAnyCharacterType() || !in_targetMetadata->IsAnyCharacterType() ||
                !EncodingInfo::IsCopyCompatible(in_sourceMetadata->GetEncoding(), in_targetMetadata->GetEncoding()))
            {
                return nullptr;
            }
        }

        // The same hand-over as in MakeFixedWrapper, with a wrapper class for variable-length
        // data.
        if (TDW_BUFFER_OWNED == ownership)
        {
            auto wrapper = std::make_unique<WrapperSqlData>(in_sourceMetadata);
            ISqlDataWrapper* face = wrapper.get();
            out_holder = std::move(wrapper);
            return face;
        }
        // Even a matching pair gets no wrapper when the bytes belong to someone else.
        if (TDW_BUFFER_ATTACHED == ownership)
        {
            return nullptr;
        }
        FailInvalidEnum(ownership);
    }
}
