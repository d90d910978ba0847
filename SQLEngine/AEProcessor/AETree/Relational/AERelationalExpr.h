#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DSI/IColumn.h"
#include "SQLEngine/AEProcessor/AETree/AENode.h"
#include "SQLEngine/DSIExt/DSIExtIndexMetadataList.h"

namespace Kelvo::DSI
{
    class DSIResultSetColumns;
    class IIndexMetadataList;
}

namespace Kelvo::SQLEngine
{
    class AEColumnInfo;
    class AEColumnNameIndex;
    class AEBinaryRelationalExpr;
    class AEUnaryRelationalExpr;
    class AEMaterializedRelation;
    class ETRelationalExpr;
    struct AEQColumnName;

    /// The largest number of result columns a relation has; column numbers are 16-bit.
    inline constexpr std::uint32_t AE_MAX_COLUMN_COUNT = 65535;

    /// The column number that names no column.
    inline constexpr std::uint16_t SE_INVALID_COLUMN_NUMBER = 65535;

    /// A column another owner keeps, handed to a result-column list that deletes its entries:
    /// every operation goes to the wrapped column; the holder never deletes it.
    class AEColumnHolder : public DSI::IColumn
    {
    public:
        /// Assertion failure ("in_column") for null.
        explicit AEColumnHolder(DSI::IColumn* in_column);

        /// Wraps another column; assertion failure ("in_column") for null.
        void Reset(DSI::IColumn* in_column);

        DSI::IColumn* GetWrappedColumn() const
        {
            return m_column;
        }

        std::int32_t GetSearchable() const override;
        Support::kelvo_wstring GetLabel() const override;
        Support::kelvo_wstring GetBaseColumnName() const override;
        Support::kelvo_wstring GetName() const override;
        Support::kelvo_wstring GetBaseTableName() const override;
        Support::kelvo_wstring GetTableName() const override;
        Support::kelvo_wstring GetCatalogName() const override;
        Support::kelvo_wstring GetSchemaName() const override;
        Support::SqlTypeMetadata* GetMetadata() const override;
        DSI::DSIColumnMetadata* GetColumnMetadata() const override;
        std::int32_t GetUpdatable() const override;
        void LogColumn(Support::ILogger* in_log) const override;
        bool IsAutoUnique() const override;
        bool IsCaseSensitive() const override;
        std::int32_t IsNullable() const override;
        bool IsUnnamed() const override;
        bool IsSortable() const override;
        std::int32_t GetCollatingCoercibility() const override;
        Support::SharedPtr<DSI::ICollation> GetCollation() const override;

    private:
        DSI::IColumn* m_column;
    };

    /// Anything that stands as the body of a query: it has result columns.
    class AEQueryOperation : public AENode
    {
    public:
        bool IsQueryOperation() const override
        {
            return true;
        }

        AE_OVERRIDE_CAST(QueryOperation)

        virtual std::uint16_t GetColumnCount() const = 0;

        /// The result column at the position (not owned).
        virtual DSI::IColumn* GetColumn(std::uint16_t in_column) const = 0;

        AE_DECLARE_CAST(Sort)
        AE_DECLARE_CAST(TopNSort)

        /// The position of the result column of the name: exactly with in_caseSensitive,
        /// otherwise folding case alike under every locale. False (and out_column untouched)
        /// when none has it; SEInvalidArgumentException for an empty name; NonUniqueColRef
        /// when two columns have it.
        bool FindColumn(const Support::kelvo_wstring& in_name, std::uint16_t& out_column, bool in_caseSensitive) const;

        /// The index FindColumn searches by, read from the current columns; null where the
        /// columns are still being made, which FindColumn then compares one by one.
        virtual const AEColumnNameIndex* GetColumnNameIndex() const
        {
            return nullptr;
        }

        /// A new owning list of holders over every result column, in order.
        std::unique_ptr<DSI::DSIResultSetColumns> CreateResultColumns() const;

        /// The same over the listed positions, in list order.
        std::unique_ptr<DSI::DSIResultSetColumns> CreateResultColumns(const std::vector<std::uint16_t>& in_columns) const;

    protected:
        AEQueryOperation() = default;
        AEQueryOperation(const AEQueryOperation&) = default;
    };

    /// The relational casts, each answered by its own class.
#define AE_RELATIONAL_CASTS(X)                                                                   \
    X(Aggregate)                                                                                 \
    X(CrossJoin)                                                                                 \
    X(Distinct)                                                                                  \
    X(DummyTable)                                                                                \
    X(Except)                                                                                    \
    X(Intersect)                                                                                 \
    X(Join)                                                                                      \
    X(Procedure)                                                                                 \
    X(Project)                                                                                   \
    X(Select)                                                                                    \
    X(SubQuery)                                                                                  \
    X(Table)                                                                                     \
    X(TableConstructor)                                                                          \
    X(Top)                                                                                       \
    X(Union)                                                                                     \
    X(Unpivot)                                                                                   \
    X(Pivot)                                                                                     \
    X(InsertionTable)                                                                            \
    X(NativeRelationalExpr)

    /// A node of the relational algebra: it yields rows. It keeps the column references that
    /// name it (not owned) so that it can tell them when it goes away, the rescan and
    /// outer-join marks, and the execution node built from it (not owned).
    class AERelationalExpr : public AEQueryOperation
    {
    public:
        /// Tells every registered column that the relation is gone. In line: a relation's
        /// class folds it into its own deleting destructor.
        ~AERelationalExpr() override
        {
            if (!m_registeredColumns.empty())
            {
                NotifyRegisteredColumns();
            }
        }

        bool IsRelationalExpr() const override
        {
            return true;
        }

        AE_OVERRIDE_CAST(RelationalExpr)

        virtual bool IsBinaryRelationalExpr() const
        {
            return false;
        }

        AE_DECLARE_CAST(BinaryRelationalExpr)

        virtual bool IsUnaryRelationalExpr() const
        {
            return false;
        }

        AE_DECLARE_CAST(UnaryRelationalExpr)

        virtual bool IsNamedRelationalExpr() const
        {
            return false;
        }

        AE_DECLARE_CAST(NamedRelationalExpr)

        virtual void SetIsOuterJoinOperand(bool in_isOuterJoinOperand)
        {
            m_isOuterJoinOperand = in_isOuterJoinOperand;
        }

        virtual bool IsOuterJoinOperand() const
        {
            return m_isOuterJoinOperand;
        }

        /// Marks the operands this node reads again for every row of another; nothing here.
        virtual void MarkRescannedOperands();

        /// Resolves a qualified column reference into io_columnInfo; refused here
        /// (SEInvalidOperationException "FindQColumn").
        virtual bool FindQColumn(
            const AEQColumnName& in_name,
            bool in_plainCaseSensitive,
            bool in_quotedCaseSensitive,
            AEColumnInfo& io_columnInfo) const;

        /// An empty list here, made when first asked: most relations of a statement are never
        /// asked for their indexes.
        virtual DSI::IIndexMetadataList& GetIndexes();

        AE_RELATIONAL_CASTS(AE_DECLARE_CAST)

        /// Each reference to a column of the relation registers once it is made. (Forced in
        /// line: every reference made passes here, and the call cost more than the append.)
        [[gnu::always_inline]] inline void RegisterColumn(AEColumn* in_column)
        {
            if ((nullptr == in_column) || (m_registeredColumns.size() == m_registeredColumns.capacity()))
            {
                RegisterFirstColumn(in_column);
                return;
            }
            // There is room: the append's growing (and the registers it takes) stays out of
            // every reference's constructor.
            if (m_registeredColumns.size() >= m_registeredColumns.capacity())
            {
                __builtin_unreachable();
            }
            m_registeredColumns.push_back(in_column);
        }

        virtual std::vector<AEColumn*>& GetRegisteredColumns();

        /// Removes an entry of the column (the registry's order may change); an absent column
        /// is ignored.
        virtual void UnregisterColumn(AEColumn* in_column);

        /// Asks that the result column be fetched (or no longer); each class forwards the
        /// request towards the tables.
        virtual void SetDataNeeded(std::uint16_t in_column, bool in_isNeeded) = 0;

        /// Gives every registered column, then every relational child, the relation
        /// materialized for it.
        virtual void SetColumnsMaterializedRelation(AEMaterializedRelation* in_relation);

        /// Sets the mark on this node and on its whole relational subtree (value and boolean
        /// children are skipped); the walk is iterative.
        void SetIsRescanned(bool in_isRescanned);

        bool IsRescanned() const
        {
            return m_isRescanned;
        }

        /// The execution node built from this relation (not owned).
        void SetExecutionNode(ETRelationalExpr* in_node)
        {
            m_executionNode = in_node;
        }

        ETRelationalExpr* GetExecutionNode() const
        {
            return m_executionNode;
        }

        /// Asks that the rows be kept once read, for an operand read again for every row of
        /// another (the inner operand of a join): the rescan mark of this node and its
        /// relational subtree, which the optimizer's rescan marking sets too; a copy keeps it.
        void MarkInnerOperandForCaching()
        {
            SetIsRescanned(true);
        }

        /// The mark the table materializer reads: one flag with the rescan mark, so that the
        /// relations the optimizer marks are the ones read through row caches.
        bool IsMarkedForCaching() const
        {
            return m_isRescanned;
        }

        /// The relation this one was copied from; null for one built directly.
        AERelationalExpr* GetOrigin() const
        {
            return m_origin;
        }

    protected:
        AERelationalExpr() = default;

        /// Keeps the rescan and outer-join marks and records the source as origin; a fresh
        /// registry and index list.
        AERelationalExpr(const AERelationalExpr& in_other);

    private:
        /// RegisterColumn's rarer road: the registry's first room or more room, or the
        /// assertion of a null column.
        void RegisterFirstColumn(AEColumn* in_column);

        /// The teardown's telling of the registered columns, apart: most relations have none.
        [[gnu::noinline]] void NotifyRegisteredColumns() noexcept;

        std::unique_ptr<DSIExtIndexMetadataList> m_indexes;
        bool m_isRescanned = false;
        ETRelationalExpr* m_executionNode = nullptr;
        AERelationalExpr* m_origin = nullptr;
        std::vector<AEColumn*> m_registeredColumns;
        /// Where UnregisterColumn found its last entry: where it looks first next time.
        std::size_t m_lastUnregistered = 0;
        bool m_isOuterJoinOperand = false;
    };

    using AERelationalExprPtr = std::unique_ptr<AERelationalExpr>;

    /// The column count of two operands side by side; MaxColumnsInSelectExceeded (with the
    /// limit) when the sum does not fit a column number.
    std::uint16_t AESumColumnCounts(std::uint32_t in_left, std::uint32_t in_right);
}
