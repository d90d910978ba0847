#pragma once

#include <cstdint>
#include <vector>

#include "DSI/Client/StringMetadataFilter.h"

namespace Kelvo::DSI
{
    /// A value list (the table types of SQLTables): comma-separated values, each optionally
    /// in identifier quotes or single quotes; the column must equal one of them ignoring
    /// case. NULL or "%" passes every row; an empty or blank text passes none.
    class VLMetadataFilter : public StringMetadataFilter
    {
    public:
        /// Parses the text once (ParseFilter). A NULL element raises DSIException
        /// "InvalidFilterVal".
        VLMetadataFilter(
            IConnection* in_connection,
            const kelvo_wstring& in_value,
            const kelvo_wstring& in_identifierQuote,
            std::int32_t in_columnTag,
            bool in_isWide);

        ~VLMetadataFilter() override;

        /// Copies the text, the list and the match-nothing flag.
        std::unique_ptr<DSIMetadataFilter> Clone() const override;

        /// Never with the match-nothing flag; always with an empty list; otherwise when the
        /// row is not NULL and equals an element ignoring case.
        bool Match() override;

        /// "Filter strings are (in UTF-8): %s", the elements joined by ", ".
        void LogFilter(Support::ILogger* in_log) override;

        void Accept(DSIMetadataRestrictionGenerator* in_metadataRestrictionGenerator) override;

        /// The text the filter was made with.
        virtual kelvo_wstring GetFilterValue() const;

        /// The parsed values.
        const std::vector<kelvo_wstring>& GetFilterValues() const
        {
            return m_filterValues;
        }

        /// Splits the text into values:
        /// 1. NULL or "%": no values, the flag cleared;
        /// 2. the text trimmed of white space; nothing left: no values, the flag set;
        /// 3. one trailing "," removed;
        /// 4. split at "," (a backslash before a comma keeps the comma in the value), every
        ///    token counting, empty ones too;
        /// 5. each value: NULL raises DSIException "InvalidFilterVal"; a value holding the
        ///    identifier quote (when not empty) twice, or else the single quote twice,
        ///    becomes the text between the first two; then it is trimmed.
        static void ParseFilter(
            const kelvo_wstring& in_value,
            const kelvo_wstring& in_identifierQuote,
            std::vector<kelvo_wstring>& out_values,
            bool& out_matchNothing);

    private:
        struct Parsed
        {
        };

        VLMetadataFilter(
            Parsed,
            IConnection* in_connection,
            const kelvo_wstring& in_value,
            const std::vector<kelvo_wstring>& in_values,
            bool in_matchNothing,
            std::int32_t in_columnTag,
            bool in_isWide);

        const kelvo_wstring m_filterValue;
        std::vector<kelvo_wstring> m_filterValues;
        bool m_matchNothing = false;
    };
}
