/*
 * Supplies the bounds for fitting a value into a narrow native kind, and raises the errors for
 * cells that cannot be delivered. A caller that finds a value out of range turns it into text with
 * NativeValueText and passes that to ThrowTolvaDataConversionError; binary values take their own
 * route, which builds hexadecimal text and ends in the same throw.
 */
#include "HiveClient/TolvaNativeKindRanges.h"

#include <vector>

#include "DSI/DSITypeUtilities.h"
#include "HiveClient/TolvaDataRetrieverFactory.h"
#include "Support/ErrorException.h"
#include "Support/LocalizableString.h"

namespace Kelvo::Tolva
{
    using Support::kelvo_wstring;

    bool GetNativeKindRange(std::int16_t in_kind, TolvaNativeKindRange& out_range) noexcept
    {
        // The position in the table is the kind's distance from NATIVE_BIT, so the rows must stay
        // in the order of the kind constants: NATIVE_BIT + 2 selects {0, 255}.
        static constexpr TolvaNativeKindRange RANGES[] = {
            {0, 1},                          // bit
            {-128, 127},                     // int8
            {0, 255},                        // uint8
            {-32768, 32767},                 // int16
            {0, 65535},                      // uint16
            {-2147483647LL - 1, 2147483647}, // int32
            {0, 4294967295LL},               // uint32
        };
        // This check keeps the index inside the table; on false, out_range is left untouched.
        if ((in_kind < NATIVE_BIT) || (in_kind > NATIVE_UINT32))
        {
            return false;
        }
        out_range = RANGES[in_kind - NATIVE_BIT];
        return true;
    }

    // With these three overloads a 32-bit or narrower integer argument is ambiguous, so callers
    // must widen it to std::int64_t first.
    std::string NativeValueText(std::int64_t in_value)
    {
        std::string text;
        ToStringConverter<std::int64_t>::Convert(in_value, text);
        return text;
    }

    std::string NativeValueText(double in_value)
    {
        std::string text;
        ToStringConverter<double>::Convert(in_value, text);
        return text;
    }

    // Without this overload a float would be promoted to double and formatted by the double
    // converter.
    std::string NativeValueText(float in_value)
    {
        std::string text;
        ToStringConverter<float>::Convert(in_value, text);
        return text;
    }

    void ThrowTolvaDataConversionError(const std::string& in_valueText, std::int16_t in_sourceKind, std::int16_t in_targetKind)
    {
        throw Support::ErrorException(
            Support::DIAG_GENERAL_ERROR, 100, kelvo_wstring(u"DataConversionError"),
            {Support::LocalizableString(kelvo_wstring::CreateFromUTF8(in_valueText)),
             Support::LocalizableString(kelvo_wstring::CreateFromUTF8(GetNativeKindName(in_sourceKind))),
             Support::LocalizableString(kelvo_wstring::CreateFromUTF8(GetNativeKindName(in_targetKind)))});
    }

    void ThrowTolvaBinaryDataConversionError(const std::string& in_bytes, std::int16_t in_targetKind)
    {
        // Two digits per byte plus one place for a terminator: the bytes 0A FF need 5 characters
        // and are shown as "0x0AFF". The explicit length used below leaves the terminator out of
        // the message.
        std::vector<char> hex(2 * in_bytes.size() + 1, '\0');
        DSI::DSITypeUtilities::BinaryToHexString(reinterpret_cast<const std::uint8_t*>(in_bytes.data()),
                                                 static_cast<std::uint32_t>(in_bytes.size()), hex.data());
        ThrowTolvaDataConversionError("0x" + std::string(hex.data(), 2 * in_bytes.size()), NATIVE_BINARY, in_targetKind);
    }

    void ThrowBulkRetrieveDataNotSupported()
    {
        throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 100, kelvo_wstring(u"TolvaBulkRetrieveDataNotSupported"));
    }

    void ThrowInvalidRowSetColumn(std::uint16_t in_column, std::int16_t in_sourceKind, std::int64_t in_row)
    {
        // The column index counts from zero and is shown counting from one, so index 0 reads "1";
        // the sum is an int, so index 65535 does not wrap. The row number is shown as passed.
        throw Support::ErrorException(
            Support::DIAG_GENERAL_ERROR, 100, kelvo_wstring(u"TolvaInvalidRowSetColumn"),
            {Support::LocalizableString(kelvo_wstring::CreateFromUTF8(std::to_string(in_column + 1))),
             Support::LocalizableString(kelvo_wstring::CreateFromUTF8(GetNativeKindName(in_sourceKind))),
             Support::LocalizableString(kelvo_wstring::CreateFromUTF8(std::to_string(in_row)))});
    }
}
