#pragma once

#include <optional>
#include <string_view>

#include "Support/IntervalParser/IntervalData.h"

namespace Kelvo::Support
{
    /// The state of one parse: the result record being filled and the value text found.
    class IntervalParserContext
    {
    public:
        /// The record of the parse in progress; asserts that there is one.
        IntervalData* GetIntervalData() const;

        /// Records the quoted value token (quotes included) without its outer quotes; once
        /// per parse.
        void OnIntervalStringParsed(std::string_view in_intervalString);

        /// The record of the parse in progress; null between parses.
        IntervalData* m_intervalData = nullptr;

        /// The value text of the parse in progress.
        std::optional<std::string_view> m_intervalString;
    };
}
