/*
 * Turns a JSON parse error code into a message key by indexing a fixed table, so the table order
 * must match the parser's codes.
 */
#include "shared-thriftextension/Source/Utils/DSJSONUtils.h"

#include <iterator>

namespace Kelvo::DriverSupport
{
    namespace
    {
        /// By parse error code, 0 to 17, in the order of the parser's error enumeration.
        constexpr const char16_t* const JSON_PARSE_ERROR_KEYS[] = {
            u"DSkParseErrorNone",
            u"DSkParseErrorDocumentEmpty",
            u"DSkParseErrorDocumentRootNotSingular",
            u"DSkParseErrorValueInvalid",
            u"DSkParseErrorObjectMissName",
            u"DSkParseErrorObjectMissColon",
            u"DSkParseErrorObjectMissCommaOrCurlyBracket",
            u"DSkParseErrorArrayMissCommaOrSquareBracket",
            u"DSkParseErrorStringUnicodeEscapeInvalidHex",
            u"DSkParseErrorStringUnicodeSurrogateInvalid",
            u"DSkParseErrorStringEscapeInvalid",
            u"DSkParseErrorStringMissQuotationMark",
            u"DSkParseErrorStringInvalidEncoding",
            u"DSkParseErrorNumberTooBig",
            u"DSkParseErrorNumberMissFraction",
            u"DSkParseErrorNumberMissExponent",
            u"DSkParseErrorTermination",
            u"DSkParseErrorUnspecificSyntaxError",
        };
    }

    Support::kelvo_wstring DSJSONUtils::GetParseErrorMessageKey(int in_parseErrorCode)
    {
        // Both bounds are tested before indexing. Code 13 gives "DSkParseErrorNumberTooBig", while
        // -1 and 18 fall back to entry 0. The upper bound follows the table size, so an entry
        // added at the end is reachable at once, but one inserted in the middle shifts the codes
        // after it.
        const bool known = (0 <= in_parseErrorCode) &&
                           (in_parseErrorCode < static_cast<int>(std::size(JSON_PARSE_ERROR_KEYS)));
        return Support::kelvo_wstring(JSON_PARSE_ERROR_KEYS[known ? in_parseErrorCode : 0]);
    }
}
