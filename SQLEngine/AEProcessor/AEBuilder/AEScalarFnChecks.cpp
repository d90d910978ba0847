/*
 * Answers the questions that depend on the data engine while scalar function calls are typed, and
 * checks the arguments of MOD, CAST and CONVERT. The base context gives fixed defaults, while the
 * engine-backed one asks its DSIExtDataEngineContext and falls back to the base for conversions.
 * For a cast, GetCastTargetType turns the keyword into a type code with the context's help, and
 * ValidateConvert takes such a code and asks the same context whether the conversion is supported.
 * The length, precision and scale readers share one digit parser, and the scale is bounded by a
 * precision read beforehand. Refusals are thrown as SQL errors, so a normal return means the check
 * passed.
 */
#include <cmath>
#include <limits>
#include <string>

#include "SQLEngine/AEProcessor/AEBuilder/AEMetadataContext.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEScalarFnMetadataFactory.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/DSIExt/DSIExtSupportedConversions.h"
#include "SQLEngine/DSIExt/DSIExtCustomBehaviorProvider.h"
#include "SQLEngine/DSIExt/DataEnginePropertyKey.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Common/SEUtilities.h"
#include "DSI/DSIConnProperties.h"
#include "Support/AttributeData.h"
#include "Support/KelvoStringUtils.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;

    namespace
    {
        [[noreturn]] void ThrowInvalidTypeParam()
        {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_INVALID_TYPE_PARAM_FOR_CAST_OR_CONVERT));
        }

        /// A type parameter: decimal digits only (blanks around them allowed), at most
        /// in_limit; a larger value is in_limit + 1 so the caller tells "too large" apart.
        std::uint64_t ReadTypeParam(const kelvo_wstring& in_text, std::uint64_t in_limit)
        {
            // A null text becomes an empty one and is refused below, just like a text of blanks
            // only.
            std::string text = in_text.IsNull() ? std::string() : in_text.GetAsUTF8();
            Support::TrimLeft(text);
            Support::TrimRight(text);
            if (text.empty())
            {
                ThrowInvalidTypeParam();
            }
            std::uint64_t value = 0;
            for (const char c : text)
            {
                // Runs for the digits after the limit is passed too, so with a limit of 38 the
                // text 999x is reported as malformed, not as too large. Signs, decimal points and
                // inner blanks are refused here.
                if (c < '0' || c > '9')
                {
                    ThrowInvalidTypeParam();
                }
                // Accumulation stops once the value passes the limit, so a long run of digits
                // cannot overflow. With a limit of 38, the text 400 gives 4, then 40, ignores the
                // last digit and returns 39.
                if (value <= in_limit)
                {
                    value = value * 10 + static_cast<std::uint64_t>(c - '0');
                }
            }
            return (value > in_limit) ? in_limit + 1 : value;
        }

        constexpr std::int64_t MAX_CAST_LENGTH = 2147483647;
    }

    // Context ---------------------------------------------------------------------------

    AEMetadataContext::~AEMetadataContext() = default;

    // The default table is a function-local static, so the contexts that use it share one object,
    // built on first use.
    ISupportedConversions& AEMetadataContext::GetSupportedConversions()
    {
        static DSIExtSupportedConversions s_conversions;
        return s_conversions;
    }

    bool AEMetadataContext::IsPowerDoubleExponent()
    {
        return false;
    }

    std::uint16_t AEMetadataContext::GetMaxCatalogNameLength()
    {
        return 0;
    }

    // Zero means "no such type", which sends GetCastTargetType on to its standard name tables.
    std::int16_t AEMetadataContext::GetSqlTypeFromString(const kelvo_wstring& /* in_typeName */)
    {
        return 0;
    }

    AEDataEngineMetadataContext::AEDataEngineMetadataContext(DSIExtDataEngineContext& in_context) : m_context(in_context)
    {
    }

    ISupportedConversions& AEDataEngineMetadataContext::GetSupportedConversions()
    {
        DSIExtCustomBehaviorProvider* provider = m_context.GetCustomBehaviorProvider();
        if ((nullptr != provider) && (nullptr != provider->GetSupportedConversions()))
        {
            return *provider->GetSupportedConversions();
        }
        // The explicit qualification bypasses virtual dispatch; an unqualified call would recurse
        // into this override.
        return AEMetadataContext::GetSupportedConversions();
    }

    bool AEDataEngineMetadataContext::IsPowerDoubleExponent()
    {
        return m_context.GetPowerDoubleExponentFlag();
    }

    std::uint16_t AEDataEngineMetadataContext::GetMaxCatalogNameLength()
    {
        return m_context.GetConnectionProperty(DSI::DSI_CONN_MAX_CATALOG_NAME_LEN)->GetUInt16Value();
    }

    std::int16_t AEDataEngineMetadataContext::GetSqlTypeFromString(const kelvo_wstring& in_typeName)
    {
        return static_cast<std::int16_t>(m_context.GetSqlTypeFromString(in_typeName));
    }

    // MOD's divisor --------------------------------------------------------------------------

    void AEScalarFnMetadataFactory::ValidateModArgs(double in_divisor)
    {
        // Negative zero compares equal to 0.0, so it is refused as well.
        if (0.0 == in_divisor)
        {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_DIVISION_BY_ZERO));
        }
    }

    void AEScalarFnMetadataFactory::ValidateModArgs(const Support::TDWExactNumericType& in_divisor)
    {
        if (in_divisor.IsZero())
        {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_DIVISION_BY_ZERO));
        }
    }

    // CAST and CONVERT ---------------------------------------------------------------------

    std::int16_t AEScalarFnMetadataFactory::GetCastTargetType(
        AEMetadataContext& in_context,
        const kelvo_wstring& in_keyword,
        bool in_isConvert)
    {
        if (in_isConvert)
        {
            const std::int16_t type = SEGetSqlTypeFromOdbcName(in_keyword);
            if (0 == type)
            {
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_INVALID_SECOND_ARG_FOR_CONVERT));
            }
            return type;
        }
        // Zero is the "not found" value throughout this chain, and a later table is consulted only
        // while the type is still zero. A name the data source knows therefore wins over the same
        // name in the standard tables.
        std::int16_t type = in_context.GetSqlTypeFromString(in_keyword);
        if (0 == type)
        {
            type = SEGetSqlTypeFromSql92Name(in_keyword);
        }
        if (0 == type)
        {
            // The SQL-92 map keys two intervals with an underscore after INTERVAL; the plain
            // spelling of those two is accepted as well.
            const std::string keyword = in_keyword.IsNull() ? std::string() : in_keyword.GetAsUTF8();
            constexpr char PREFIX[] = "INTERVAL ";
            if (Support::StartsWithNoCase(keyword.data(), keyword.size(), PREFIX, sizeof(PREFIX) - 1))
            {
                std::string underscored = keyword;
                // PREFIX occupies 10 bytes with its terminator, so this index is 8, the blank
                // after INTERVAL. INTERVAL DAY becomes INTERVAL_DAY; later blanks and the letter
                // case stay as written.
                underscored[sizeof(PREFIX) - 2] = '_';
                type = SEGetSqlTypeFromSql92Name(kelvo_wstring(underscored));
            }
        }
        if (0 == type)
        {
            type = SEGetSqlTypeFromOdbcName(in_keyword);
        }
        if (0 == type)
        {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_INVALID_SQL_TYPE_SPECIFIED), AEMakeTextParams({in_keyword}));
        }
        return type;
    }

    void AEScalarFnMetadataFactory::ValidateConvert(
        AEMetadataContext& in_context,
        const Support::SqlTypeMetadata& in_source,
        std::int16_t in_targetType,
        const kelvo_wstring& in_keyword,
        bool in_isConvert)
    {
        // The conversion is directional: source type first, target second. in_isConvert affects
        // only which error is raised, not the decision.
        if (!in_context.GetSupportedConversions().IsSupportedConversion(in_source.GetSqlType(), in_targetType))
        {
            SETHROW_SQL_ERROR(
                SESqlError(in_isConvert ? SE_ERR_CONVERT_CONV_NOT_SUPPORTED : SE_ERR_CAST_CONV_NOT_SUPPORTED),
                AEMakeTextParams({in_source.GetTypeName(), in_keyword}));
        }
    }

    std::int64_t AEScalarFnMetadataFactory::ReadCastLength(const kelvo_wstring& in_text)
    {
        const std::uint64_t length = ReadTypeParam(in_text, MAX_CAST_LENGTH);
        // Zero and too large give the same error. 2147483648 comes back from the parser as the
        // limit plus one and is refused here.
        if (0 == length || length > static_cast<std::uint64_t>(MAX_CAST_LENGTH))
        {
            ThrowInvalidTypeParam();
        }
        return static_cast<std::int64_t>(length);
    }

    std::int16_t AEScalarFnMetadataFactory::ReadCastPrecision(const kelvo_wstring& in_text, std::int16_t in_maxPrecision)
    {
        const std::uint64_t precision = ReadTypeParam(in_text, static_cast<std::uint64_t>(in_maxPrecision));
        if (0 == precision)
        {
            ThrowInvalidTypeParam();
        }
        // The message quotes in_text rather than the parsed number, because the parser caps large
        // values: 400 against a maximum of 38 arrives here as 39.
        if (precision > static_cast<std::uint64_t>(in_maxPrecision))
        {
            SETHROW_SQL_ERROR(
                SESqlError(SE_ERR_MAX_PRECISION_EXCEEDED),
                AEMakeTextParams({in_text, kelvo_wstring(std::to_string(in_maxPrecision))}));
        }
        return static_cast<std::int16_t>(precision);
    }

    std::int16_t AEScalarFnMetadataFactory::ReadCastScale(const kelvo_wstring& in_text, std::int16_t in_precision)
    {
        // Unlike length and precision, zero is accepted. With a precision of 10, scales 0 to 10
        // pass and 11 is refused, so the caller must settle the precision first.
        const std::uint64_t scale = ReadTypeParam(in_text, static_cast<std::uint64_t>(in_precision));
        if (scale > static_cast<std::uint64_t>(in_precision))
        {
            ThrowInvalidTypeParam();
        }
        // The narrowing cannot lose digits, since the value is at most in_precision, itself a
        // 16-bit number.
        return static_cast<std::int16_t>(scale);
    }
}
