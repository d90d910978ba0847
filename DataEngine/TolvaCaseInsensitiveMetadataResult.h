#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "DSI/IResult.h"
#include "Support/Variant.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::Tolva
{
    /// A catalog result whose restrictions were case-folded to the server's conventions
    /// before the real result was made: catalogs and table types upper-cased; schemas,
    /// tables, columns and procedures lower-cased. Folding uses US English, never the
    /// process locale (a Turkish locale would turn "main" into "MAİN"). Every other call
    /// is logged and forwarded to the real result.
    class TolvaCaseInsensitiveMetadataResult : public DSI::IResult
    {
    public:
        /// Makes the real result from the table id, the folded restrictions, the escape and
        /// identifier-quote characters and the metadata-ID flag (the data engine's
        /// MakeNewCaseInsensitiveMetadataResult).
        using InnerResultMaker = std::function<std::unique_ptr<DSI::IResult>(std::int32_t,
                                                                             const std::vector<Support::Variant>&,
                                                                             const Support::kelvo_wstring&,
                                                                             const Support::kelvo_wstring&,
                                                                             bool)>;

        /// Folds the restrictions and asks the maker for the real result. The logger (may be
        /// null) outlives the result.
        TolvaCaseInsensitiveMetadataResult(std::int32_t in_tableId,
                                           const std::vector<Support::Variant>& in_restrictions,
                                           const Support::kelvo_wstring& in_escapeChar,
                                           const Support::kelvo_wstring& in_identifierQuoteChar,
                                           bool in_isMetadataId,
                                           const InnerResultMaker& in_innerResultMaker,
                                           Support::ILogger* in_logger);

        ~TolvaCaseInsensitiveMetadataResult() override;

        /// The restrictions of a catalog call with the case of each folded as the table id
        /// asks; NULL values stay NULL.
        static std::vector<Support::Variant> FoldRestrictions(std::int32_t in_tableId,
                                                              const std::vector<Support::Variant>& in_restrictions);

        std::uint64_t BulkFetch(const DSI::BulkFetchRequest& in_request) override;
        void CloseCursor() override;
        void SetDataNeeded(std::uint16_t in_column, bool in_dataNeeded) override;
        bool GetDataNeeded(std::uint16_t in_column) override;
        using DSI::IResult::RetrieveData;
        bool RetrieveData(std::uint16_t in_column,
                          Support::SqlData* io_data,
                          std::int32_t in_offset,
                          std::int32_t in_maxSize) override;
        void MarkCell(const void* in_cellMarker) override;
        DSI::ResultType GetResultType() override;
        bool HasRowCount() override;
        bool GetRowCount(std::uint64_t& out_rowCount) override;
        std::int64_t GetRowCount() override;
        DSI::IColumns* GetSelectColumns() override;
        bool IsBulkFetchSupported(const DSI::BulkFetchRequest& in_request) override;
        void SetCursorType(std::uint32_t in_cursorType) override;
        void SetFetchRowsetSize(std::uint64_t in_rowsetSize) override;
        bool Move(std::int32_t in_direction, std::int64_t in_offset) override;

        const std::vector<Support::Variant>& GetRestrictions() const
        {
            return m_restrictions;
        }

    private:
        std::vector<Support::Variant> m_restrictions;
        std::unique_ptr<DSI::IResult> m_innerResult;
        Support::ILogger* m_logger;
    };
}
