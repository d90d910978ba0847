#include "SQLEngine/Executor/ETree/Value/ETServerTextConverter.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "SQLEngine/Common/SEServerTextReader.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/Executor/ETree/Value/ScalarFn/ETText.h"
#include "Support/DiagState.h"
#include "Support/LocalizableString.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlSupport.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        using Support::ConversionResult;
        using Result = std::unique_ptr<ConversionResult>;

        Result Refused()
        {
            return ConversionResult::MAKE_NEW_INVALID_CHAR_VAL_FOR_CAST();
        }

        /// The source's text as UTF-8 (a wide holder may hold UTF-8 too: its encoding says).
        std::string Utf8Of(const Support::SqlData& in_source)
        {
            const auto* bytes = static_cast<const std::uint8_t*>(in_source.GetBuffer());
            const std::uint32_t length = (nullptr == bytes) ? 0 : in_source.GetLength();
            const Support::EncodingType encoding = in_source.GetMetadata()->GetEncoding();
            if (!in_source.GetMetadata()->IsWideCharacterType() || !ETText::IsWide(encoding))
            {
                return std::string(reinterpret_cast<const char*>(bytes), length);
            }
            return ETText::Encode(ETText::Decode(bytes, length, encoding), Support::ENC_UTF8);
        }

        /// The value read, or the server's refusal.
        template <typename T>
        Result StoreRead(const std::optional<T>& in_value, Support::SqlData& io_target)
        {
            if (!in_value)
            {
                return Refused();
            }
            Support::SqlToSqlSupport::Store(io_target, *in_value);
            return nullptr;
        }

        template <typename T>
        Result StoreInteger(const std::string& in_text, Support::SqlData& io_target)
        {
            const std::optional<std::int64_t> value =
                SEReadServerInteger(in_text, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
            return StoreRead(value ? std::optional<T>(static_cast<T>(*value)) : std::nullopt, io_target);
        }

        Result StoreExact(const std::string& in_text, Support::SqlData& io_target)
        {
            const std::optional<std::string> text = SEReadServerExactText(in_text);
            if (!text)
            {
                return Refused();
            }
            Support::TDWExactNumericType value(text->c_str(), text->size(), false);
            Result fitted = Support::SqlToSqlSupport::FitExactToTarget(value, *io_target.GetMetadata());
            if (fitted && (Support::CONV_NUMERIC_OUT_OF_RANGE == fitted->GetConversionState()))
            {
                return fitted;
            }
            // A value rounded to zero has no sign.
            if (value.IsZero())
            {
                value = Support::TDWExactNumericType(std::int64_t{0}, io_target.GetMetadata()->GetScale());
            }
            Support::SqlToSqlSupport::Store(io_target, value);
            return nullptr;
        }

        Result StoreTimestamp(const std::string& in_text, Support::SqlData& io_target)
        {
            Support::TDWTimestamp value;
            switch (SEReadServerTimestamp(in_text, value))
            {
                case SEServerTimestampText::REFUSED: return Refused();
                case SEServerTimestampText::NEEDS_SESSION:
                    KELVO_THROW(SESqlEngineException(
                        Support::DIAG_OPTL_FEAT_NOT_IMPLD, Support::kelvo_wstring(SE_EK_SET_OPERATION_NOT_RUN_HERE),
                        {Support::LocalizableString(Support::kelvo_wstring::CreateFromUTF8(
                            "A timestamp text that names a time zone or holds no date (read in the server session's time zone)"))}));
                case SEServerTimestampText::VALUE: break;
            }
            // Digits past the target's precision are cut.
            const std::int16_t precision = io_target.GetMetadata()->GetPrecision();
            std::uint32_t unit = 1;
            for (std::int16_t digits = std::max<std::int16_t>(0, precision); digits < 9; ++digits)
            {
                unit *= 10;
            }
            value.Fraction -= value.Fraction % unit;
            Support::SqlToSqlSupport::Store(io_target, value);
            return nullptr;
        }
    }

    bool ETServerTextConverter::Applies(const Support::SqlTypeMetadata& in_source, const Support::SqlTypeMetadata& in_target)
    {
        if (!in_source.IsAnyCharacterType())
        {
            return false;
        }
        switch (in_target.GetTDWType())
        {
            case Support::TDW_SQL_STINYINT:
            case Support::TDW_SQL_SSMALLINT:
            case Support::TDW_SQL_SINTEGER:
            case Support::TDW_SQL_SBIGINT:
            case Support::TDW_SQL_REAL:
            case Support::TDW_SQL_FLOAT:
            case Support::TDW_SQL_DOUBLE:
            case Support::TDW_SQL_NUMERIC:
            case Support::TDW_SQL_DECIMAL:
            case Support::TDW_SQL_BIT:
            case Support::TDW_SQL_TYPE_DATE:
            case Support::TDW_SQL_TYPE_TIMESTAMP: return true;
            default: return false;
        }
    }

    std::unique_ptr<Support::ConversionResult> ETServerTextConverter::Convert(Support::SqlData& in_source, Support::SqlData& in_target)
    {
        if (in_source.IsNull())
        {
            in_target.SetNull(true);
            return nullptr;
        }
        in_target.SetNull(false);
        const std::string text = Utf8Of(in_source);
        switch (in_target.GetMetadata()->GetTDWType())
        {
            case Support::TDW_SQL_STINYINT: return StoreInteger<std::int8_t>(text, in_target);
            case Support::TDW_SQL_SSMALLINT: return StoreInteger<std::int16_t>(text, in_target);
            case Support::TDW_SQL_SINTEGER: return StoreInteger<std::int32_t>(text, in_target);
            case Support::TDW_SQL_SBIGINT: return StoreInteger<std::int64_t>(text, in_target);
            case Support::TDW_SQL_REAL: return StoreRead(SEReadServerFloat(text), in_target);
            case Support::TDW_SQL_FLOAT:
            case Support::TDW_SQL_DOUBLE: return StoreRead(SEReadServerDouble(text), in_target);
            case Support::TDW_SQL_NUMERIC:
            case Support::TDW_SQL_DECIMAL: return StoreExact(text, in_target);
            case Support::TDW_SQL_BIT:
            {
                const std::optional<bool> value = SEReadServerBoolean(text);
                return StoreRead(value ? std::optional<std::uint8_t>(*value ? 1 : 0) : std::nullopt, in_target);
            }
            case Support::TDW_SQL_TYPE_DATE:
            {
                const std::optional<Support::TDWTimestamp> value = SEReadServerDate(text);
                return StoreRead(value ? std::optional<Support::TDWDate>(Support::TDWDate(value->Year, value->Month, value->Day)) : std::nullopt,
                                 in_target);
            }
            default: return StoreTimestamp(text, in_target);
        }
    }
}
