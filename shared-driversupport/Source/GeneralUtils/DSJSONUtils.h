#pragma once

#include <cstddef>

#include <rapidjson/document.h>

#include "Support/kelvo_wstring.h"

namespace Kelvo::DriverSupport
{
    /// Helpers around the JSON parser.
    class DSJSONUtils
    {
    public:
        /// The deepest nesting of arrays and objects a received JSON text may have. Token
        /// responses and token payloads nest a few levels; a peer sending more is refused
        /// rather than parsed.
        static constexpr std::size_t MAX_NESTING_DEPTH = 256;

        /// The parse error code of a text nested deeper than MAX_NESTING_DEPTH; the parser's
        /// own codes run from 0 to 17.
        static constexpr int PARSE_ERROR_NESTING_TOO_DEEP = 18;

        /// The message key of a JSON parse error code ("DSkParseErrorNone" for 0 and for any
        /// code not known).
        static Support::kelvo_wstring GetParseErrorMessageKey(int in_parseErrorCode);

        /// Parses the text into the document, refusing a text nested deeper than
        /// MAX_NESTING_DEPTH before any of it is parsed (the parser recurses once per level,
        /// so a peer's nesting must not reach the call stack's limit). Returns 0, a
        /// parse error code of the parser, or PARSE_ERROR_NESTING_TOO_DEEP; on an error the
        /// document holds nothing of the text.
        static int Parse(const char* in_text, std::size_t in_length, rapidjson::Document& out_document);

        /// The value of the object's member, null when the value is no object or has no
        /// such member (the parser's own lookup asserts on a value that is no object).
        static const rapidjson::Value* FindMember(const rapidjson::Value& in_object, const char* in_name);
    };
}
