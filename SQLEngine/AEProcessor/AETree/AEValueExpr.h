#pragma once

#include <memory>

#include "DSI/DSIColumnMetadata.h"
#include "DSI/IColumn.h"
#include "SQLEngine/AEProcessor/AETree/AENode.h"
#include "SQLEngine/AEProcessor/AETree/AESharedCount.h"
#include "Support/SharedPtr.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class SqlTypeMetadata;
}

namespace Kelvo::SQLEngine
{
    class AEBinaryValueExpr;
    class AEUnaryValueExpr;
    class ETValueExpr;

    /// A possibly qualified column name as written in a statement, each part with whether it
    /// was a quoted identifier. A default one has four NULL names.
    struct AEQColumnName
    {
        Support::kelvo_wstring m_catalog;
        bool m_isCatalogDelimited = false;
        Support::kelvo_wstring m_schema;
        bool m_isSchemaDelimited = false;
        Support::kelvo_wstring m_table;
        bool m_isTableDelimited = false;
        Support::kelvo_wstring m_column;
        bool m_isColumnDelimited = false;
    };

    /// The casts of the value family, with the name each failure reports.
#define AE_VALUE_CASTS(X)                                                                        \
    X(BinaryValueExpr, "GetAsBinaryValueExpr")                                                   \
    X(UnaryValueExpr, "GetAsUnaryValueExpr")                                                     \
    X(AggrFunction, "GetAsAggrFunction")                                                         \
    X(BooleanValueExpr, "GetAsBooleanValue")                                                     \
    X(Column, "GetAsColumn")                                                                     \
    X(CountStarAggrFunction, "GetAsCountStarAggrFunction")                                       \
    X(Default, "GetAsDefault")                                                                   \
    X(Literal, "GetAsLiteral")                                                                   \
    X(IntervalLiteral, "GetAsIntervalLiteral")                                                   \
    X(Parameter, "GetAsParameter")                                                               \
    X(ProxyColumn, "GetAsProxyColumn")                                                           \
    X(SearchedCase, "GetAsSearchedCase")                                                         \
    X(SearchedWhenClause, "GetAsSearchedWhenClause")                                             \
    X(SimpleCase, "GetAsSimpleCase")                                                             \
    X(SimpleWhenClause, "GetAsSimpleWhenClause")                                                 \
    X(CustomAggregateFn, "GetAsCustomAggregateFn")                                               \
    X(CustomScalarFn, "GetAsCustomScalarFn")                                                     \
    X(ScalarFn, "GetAsScalarFn")

#define AE_DECLARE_VALUE_CAST(in_name, in_text) AE_DECLARE_CAST(in_name)

    /// The base of every node that yields one value. It is reference-counted (held by
    /// SharedPtr, its count in line) and stands as a result column through IColumn.
    class AEValueExpr : public AENode, public DSI::IColumn, public AESharedCountT<AEValueExpr>
    {
    public:
        // In line: an expression's class folds it into its own deleting destructor. The
        // column record then the type record go with the members, in that order.
        ~AEValueExpr() override
        {
            if (m_hasExecutionNode)
            {
                SetExecutionNode(nullptr);
            }
        }

        bool IsValueExpr() const override
        {
            return true;
        }

        AE_OVERRIDE_CAST(ValueExpr)

        virtual bool IsBinaryValueExpr() const
        {
            return false;
        }

        virtual bool IsUnaryValueExpr() const
        {
            return false;
        }

        AE_VALUE_CASTS(AE_DECLARE_VALUE_CAST)

        // IColumn, read from the two metadata members (the column record's defaults while an
        // expression that makes its record on demand has none).
        std::int32_t GetSearchable() const override;
        Support::kelvo_wstring GetLabel() const override;
        Support::kelvo_wstring GetBaseColumnName() const override;
        Support::kelvo_wstring GetName() const override;
        Support::kelvo_wstring GetBaseTableName() const override;
        Support::kelvo_wstring GetTableName() const override;
        Support::kelvo_wstring GetCatalogName() const override;
        Support::kelvo_wstring GetSchemaName() const override;
        /// SEInvalidOperationException ("GetMetadata") while the type is not known.
        Support::SqlTypeMetadata* GetMetadata() const override;
        /// Makes the column record of an expression that has none yet.
        DSI::DSIColumnMetadata* GetColumnMetadata() const override;
        /// The column record GetColumnMetadata answers, for reading: an expression whose
        /// record is made on demand may answer the attributes it would be made with and
        /// make none (a predicate reading a literal operand's attributes keeps it small).
        virtual const DSI::DSIColumnMetadata& ReadColumnMetadata() const;
        /// Whether the type is an interval type: GetMetadata()->IsIntervalType(), with its
        /// exceptions. A node that can read its type from a record it need not make (a literal,
        /// an alias of one) answers without making its own.
        virtual bool IsIntervalValue() const;
        std::int32_t GetUpdatable() const override;
        void LogColumn(Support::ILogger* in_log) const override;
        bool IsAutoUnique() const override;
        bool IsCaseSensitive() const override;
        std::int32_t IsNullable() const override;
        bool IsUnnamed() const override;
        bool IsSortable() const override;
        std::int32_t GetCollatingCoercibility() const override;
        Support::SharedPtr<DSI::ICollation> GetCollation() const override;

        /// Names an unnamed expression: name and label become in_name.
        void SetName(const Support::kelvo_wstring& in_name);

        /// Whether the written name denotes this expression; a part is compared case-sensitively
        /// when the mode of its kind (quoted or plain) is true. Case-insensitive comparisons
        /// fold case the same way under every locale.
        bool MatchName(
            const AEQColumnName& in_qColName,
            bool in_plainCaseSensitive,
            bool in_quotedCaseSensitive) const;

        /// GetName's value read in place where this expression keeps it; null where the
        /// name is asked for (then GetName copies it). A written name is compared with every
        /// select item per sort key: copying each item's name was most of that cost.
        virtual const Support::kelvo_wstring* GetKeptName() const;

        /// Fills the four parts from this expression's column interface.
        void GetQualifiedName(AEQColumnName& out_name) const;

        bool ContainsParameter() const
        {
            return m_hasParameter;
        }

        bool IsNullValue() const
        {
            return m_isNullValue;
        }

        /// The execution node built from this expression (not owned); null until materialized.
        ETValueExpr* GetExecutionNode() const;

        /// Null forgets the link.
        void SetExecutionNode(ETValueExpr* in_node);

    protected:
        AEValueExpr() : AEValueExpr(ColumnRecord::MADE)
        {
        }

        /// Chooses when the column record is made.
        enum class ColumnRecord
        {
            /// At once (the derived class writes it).
            MADE,
            /// When first asked for it (GetColumnMetadata or SetName): until then the
            /// attributes are those of DefaultColumnMetadata. A statement's many literals
            /// then hold no record of their own.
            ON_DEMAND
        };

        // In line: an expression's constructor folds it into its own, and the record made
        // on demand (the literals', the columns', the functions') asks for no code at all.
        explicit AEValueExpr(ColumnRecord in_columnRecord) : m_isColumnRecordOnDemand(ColumnRecord::ON_DEMAND == in_columnRecord)
        {
            if (ColumnRecord::MADE == in_columnRecord)
            {
                MakeColumnRecord();
            }
        }

        /// The attributes of an expression whose record is made on demand, and the record it
        /// is made from: a default record in the base.
        virtual const DSI::DSIColumnMetadata& DefaultColumnMetadata() const;

        /// Deep copies of both metadata; no parent, no execution node, a count of 0.
        AEValueExpr(const AEValueExpr& in_other);

        void SetTypeMetadata(std::unique_ptr<Support::SqlTypeMetadata> in_metadata)
        {
            m_typeMetadata = std::move(in_metadata);
        }

        void SetContainsParameter(bool in_hasParameter)
        {
            m_hasParameter = in_hasParameter;
        }

        void SetNullValue(bool in_isNullValue)
        {
            m_isNullValue = in_isNullValue;
        }

        std::unique_ptr<Support::SqlTypeMetadata> m_typeMetadata;
        /// Null only while a record made on demand was not asked for.
        mutable std::unique_ptr<DSI::DSIColumnMetadata> m_colMetadata;

        /// The record, or the defaults while there is none.
        const DSI::DSIColumnMetadata& ColumnAttributes() const
        {
            return m_colMetadata ? *m_colMetadata : DefaultColumnMetadata();
        }

    private:
        /// The column record of an expression that makes it at once.
        void MakeColumnRecord();

        // The flags share one byte after the pointers, and a derived class's first members
        // may take the rest of that word: a literal is then 72 bytes, an 80-byte heap chunk.
        bool m_hasParameter : 1 = false;
        bool m_isNullValue : 1 = false;
        bool m_isColumnRecordOnDemand : 1 = false;
        /// Whether the process's table of execution links holds one for this expression. The
        /// link is set by materialization only, and a statement holds an expression per
        /// literal: it is kept beside the expressions rather than in each of them.
        bool m_hasExecutionNode : 1 = false;
    };

    using AEValueExprPtr = Support::SharedPtr<AEValueExpr>;
}
