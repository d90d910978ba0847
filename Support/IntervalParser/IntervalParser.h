#pragma once

#include <cstddef>

#include "Support/IntervalParser/IntervalData.h"
#include "Support/IntervalParser/IntervalParserContext.h"
#include "Support/KelvoStringUtils.h"

namespace Kelvo::Support
{
    /// Splits an SQL interval literal - INTERVAL [+|-]'value' qualifier, or the same in
    /// "{...}" as an ODBC escape - into its kind, sign, value text and precisions. It does
    /// not read the numbers of the value text; the caller parses that with the kind and
    /// precisions found.
    ///
    /// One parse at a time per object; the object is meant to be kept and reused.
    class IntervalParser
    {
    public:
        IntervalParser() = default;
        IntervalParser(const IntervalParser&) = delete;
        IntervalParser& operator=(const IntervalParser&) = delete;
        ~IntervalParser() = default;

        /// True when the whole text is one interval literal; out_data is then filled and
        /// its value text points into this parser until the next Parse. A qualifier pair
        /// that names no kind still parses (kind -1). False on any syntax error, with
        /// out_data possibly partly filled. A precision beyond 2147483647 raises the number
        /// conversion's overflow error.
        bool Parse(const char* in_text, std::size_t in_length, IntervalData& out_data);

    private:
        IntervalParserContext m_context;

        /// A copy of the text followed by two NUL characters.
        kelvo_string m_scanBuff;
    };
}
