#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"
#include "SQLEngine/Executor/ETree/Value/ETValueExpr.h"

namespace Kelvo::Support
{
    class SqlTypeMetadata;
}

namespace Kelvo::SQLEngine
{
    class MemScopeManager;

    /// A subquery used as one value. An uncorrelated one runs once per Open; a correlated one
    /// runs once per outer row, when its value is first asked for (offset 0), and the pieces
    /// of a long value come from the value kept from that run. More than one row raises
    /// 21000 ("InvalidValueSubQuery"); no row is NULL.
    ///
    /// A correlated subquery told the outer values it reads (KeepAnswersBy) runs once per
    /// distinct set of them between Open and Close: the answer is kept under the exact bytes,
    /// length and null flag of each outer value, so two values any comparison could tell
    /// apart (NULL and a value, 0.0 and -0.0, 'a' and 'a ') never share an answer. Once the
    /// kept answers reach their byte limit, other outer values run the subquery again.
    class ETValueSubQuery : public ETValueExpr
    {
    public:
        /// Takes the subquery (null: SEInvalidArgumentException); the metadata of its column
        /// stays the caller's. A correlated subquery needs its scope manager (assertion
        /// "m_scopeManager") and marks its tree as nested.
        ETValueSubQuery(std::unique_ptr<ETRelationalExpr> in_operand, Support::SqlTypeMetadata* in_metadata, bool in_isCorrelated,
                        MemScopeManager* in_scopeManager);

        ~ETValueSubQuery() override;

        /// One outer value a correlated subquery depends on, read in its own type.
        struct OuterValue
        {
            ETValueExprPtr m_value;
            Support::SqlTypeMetadata* m_type; // the caller's
        };

        /// Keeps answers by the outer values, at most about in_byteLimit bytes of them. Only
        /// for a correlated subquery whose answer depends on nothing but these values (no
        /// random or clock function, nothing the statement changes while it runs).
        void KeepAnswersBy(std::vector<OuterValue> in_outerValues, std::uint64_t in_byteLimit);

        /// The runs served from kept answers since Open.
        std::uint64_t GetKeptAnswerHits() const
        {
            return m_keptHits;
        }

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_VALUE_SUBQUERY;
        }

        std::size_t GetChildCount() const override
        {
            return 1;
        }

        ETNode* GetChild(std::size_t in_index) override;

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETValueSubQuery");
        }

        void Open() override;

        void Close() override;

        bool IsOpen() const override
        {
            return m_isOpen;
        }

        void Reset() override;

        bool RetrieveData(ETDataRequest& io_request) override;

        bool MarkCell() override
        {
            return false;
        }

    private:
        /// Runs the subquery into m_result: its one value, or NULL without a row.
        void Fetch();

        /// Fetch, or the answer kept for the current outer values.
        void FetchOrRecall();

        /// The outer values of the current row as one key; none when a value cannot be read
        /// whole.
        std::optional<std::string> OuterKey();

        /// A kept answer: NULL, or the value's bytes.
        struct KeptAnswer
        {
            bool m_isNull;
            std::string m_bytes;
        };

        std::vector<OuterValue> m_outerValues;
        std::vector<ETDataRequest> m_outerRequests;
        std::unordered_map<std::string, KeptAnswer> m_kept;
        std::uint64_t m_keptBytes = 0;
        std::uint64_t m_keptLimit = 0;
        std::uint64_t m_keptHits = 0;

        std::unique_ptr<ETRelationalExpr> m_operand;
        ETDataRequest m_result;
        bool m_isCorrelated;
        MemScopeManager* m_scopeManager;
        bool m_isOpen = false;
        /// A correlated value was fetched for the current outer row.
        bool m_hasValue = false;
    };
}
