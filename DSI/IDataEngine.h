#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Support/Variant.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::DSI
{
    class IQueryExecutor;
    class IResult;

    /// The data engine of one statement: it prepares statement texts and answers catalog
    /// functions. The ODBC layer runs one call per statement at a time.
    class IDataEngine
    {
    public:
        IDataEngine() = default;
        IDataEngine(const IDataEngine&) = delete;
        IDataEngine& operator=(const IDataEngine&) = delete;

        virtual ~IDataEngine() = default;

        /// The result of a catalog function, owned by the caller.
        ///
        /// in_tableId names the catalog table (DSIMetadataTableId); in_restrictions are the
        /// function's arguments in ODBC argument order (a null argument is a null Variant);
        /// in_escapeChar and in_identifierQuoteChar are the connection's search-pattern
        /// escape and identifier quote; in_filterAsIdentifier is set when the statement's
        /// SQL_ATTR_METADATA_ID is true.
        virtual std::unique_ptr<IResult> MakeNewMetadataResult(
            std::int32_t in_tableId,
            const std::vector<Support::Variant>& in_restrictions,
            const Support::kelvo_wstring& in_escapeChar,
            const Support::kelvo_wstring& in_identifierQuoteChar,
            bool in_filterAsIdentifier) = 0;

        /// The executor of the statement text, owned by the caller, or null. in_isAutoIPD is
        /// set when the implementation parameter descriptor is to be filled from the
        /// prepared statement.
        virtual std::unique_ptr<IQueryExecutor> Prepare(const Support::kelvo_wstring& in_sqlQuery, bool in_isAutoIPD) = 0;

        /// The next Prepare is for a direct execution (SQLExecDirect): the engine need not
        /// describe the result columns before the text runs. An engine that prepares every
        /// text alike ignores it.
        virtual void SetDirectExecute()
        {
        }

        /// Whether the executor of this engine's direct preparation of exactly in_text may run
        /// again for another direct execution of the text: a fresh engine would now prepare the
        /// text identically (nothing the preparation read has changed since). An engine that
        /// keeps no account of what its preparation read answers false.
        virtual bool IsDirectPreparationReusable(const Support::kelvo_wstring& in_text) const
        {
            static_cast<void>(in_text);
            return false;
        }

        /// Marks the engine as one made for the statement's own internal use (a text of a
        /// batch, say) rather than for an application call.
        virtual void SetInternalFlag() = 0;
    };
}
