/*
 * Turns the parse tree of a data-changing statement (DELETE, INSERT, UPDATE, UPSERT, MERGE, or one
 * wrapped in a return escape) into a statement node held in m_nodePtr. Each builder opens a root
 * scope, builds the target table and registers it there, and then builds the assignments, source
 * or condition that resolve names through that scope. FinishStatement comes last: it runs an
 * optional callback while the scopes still have their parse tree links, clears those links and
 * hands the scope registry to the node. The return escape uses that callback to resolve its column
 * names against the target of the statement inside it.
 */
#include "SQLEngine/AEProcessor/AEBuilder/AEDmlStatementBuilder.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <set>
#include <vector>

#include "DSI/DSIConnProperties.h"
#include "DSI/DSIDirection.h"
#include "DSI/DSIResultSetColumns.h"
#include "DSI/DSITypeUtilities.h"
#include "DSI/IColumns.h"
#include "DSI/IConnection.h"
#include "DSI/IResult.h"
#include "DSI/IStatement.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEQueryScope.h"
#include "SQLEngine/AEProcessor/AEBuilder/Boolean/AEBooleanExprBuilder.h"
#include "SQLEngine/AEProcessor/AEBuilder/Relational/AEInsertionTableBuilder.h"
#include "SQLEngine/AEProcessor/AEBuilder/Relational/AEQuerySpecBuilder.h"
#include "SQLEngine/AEProcessor/AEBuilder/Relational/AERelationalExprBuilder.h"
#include "SQLEngine/AEProcessor/AEBuilder/Relational/AETableConstructorListBuilder.h"
#include "SQLEngine/AEProcessor/AEBuilder/Value/AEValueExprBuilder.h"
#include "SQLEngine/AEProcessor/AETree/AEInvalidAetException.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEBooleanTrue.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEInsert.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEMerge.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AESearchedStatements.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEWrappingStatements.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/DSIExt/DSIExtCustomBehaviorProvider.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/DSIExt/DSIExtSupportedConversions.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineFrame.h"
#include "SQLEngine/Common/SESqlError.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Parser/PSNonTerminalParseNode.h"
#include "SQLEngine/Parser/PSNonTerminalType.h"
#include "SQLEngine/Parser/PSParseNode.h"
#include "SQLEngine/Parser/PSParseTypes.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/Assertions.h"
#include "Support/AttributeData.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/Variant.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;
    using Support::SharedPtr;

    namespace
    {
        constexpr const char* DML_UNIT = "AEDmlStatementBuilder.cpp";

        /// The special-columns result and its column of column names.
        constexpr std::int32_t SPECIAL_COLUMNS_TABLE_ID = 9;
        // Counted from zero, so the result must have at least two columns; GetBestRowID asserts
        // this before it reads the column's metadata.
        constexpr std::uint16_t SPECIAL_COLUMNS_NAME_COLUMN = 1;

        // Callers pass their own __LINE__, so the exception carries the place where the tree was
        // found wrong and not this helper's line.
        [[noreturn]] void ThrowInvalidAet(int in_line)
        {
            AEThrowInvalidAet(AEInvalidAetException(SEMakeSourceParams(DML_UNIT, in_line)));
        }

        /// The table node of a built target; anything else is InvalidAET.
        std::unique_ptr<AETable> AsTable(AERelationalExprPtr in_node, int in_line)
        {
            // The type is tested before the downcast below, which is valid only for a table node.
            // On a mismatch in_node still owns the node and frees it as the exception leaves.
            if (!in_node || (AE_NT_RX_TABLE != in_node->GetNodeType()))
            {
                ThrowInvalidAet(in_line);
            }
            // Ownership passes from the general pointer to the typed one without a gap: release
            // gives up the node and the new pointer takes it in the same expression.
            return std::unique_ptr<AETable>(static_cast<AETable*>(in_node.release()));
        }

        /// The column numbers of the assignment targets.
        std::set<std::uint16_t> GetAssignedColumns(const AESetClauseList& in_clauses)
        {
            // A set, so the result is in ascending order and without repeats whatever the order of
            // the clauses: assignments to columns 2 and 0 give {0, 2}.
            std::set<std::uint16_t> columns;
            for (std::uint32_t i = 0; i < in_clauses.GetChildCount(); ++i)
            {
                const auto* clause = static_cast<const AESetClause*>(in_clauses.GetChild(i));
                columns.insert(clause->GetColumn()->GetColumnNum());
            }
            return columns;
        }

        /// The INSERT's target columns in the order they are filled: the written list, or
        /// every column of the table.
        std::unique_ptr<DSI::IColumns> GetTargetColumns(AETable& in_table, const AEValueList& in_insertColumns)
        {
            auto columns = std::make_unique<DSI::DSIResultSetColumns>(true);
            // An empty list means that the statement wrote no column names, because
            // BuildColumnList returns an empty list for a null node. The columns are then taken in
            // table order.
            if (0 == in_insertColumns.GetChildCount())
            {
                for (std::uint16_t i = 0; i < in_table.GetColumnCount(); ++i)
                {
                    columns->AddColumn(std::make_unique<AEColumnHolder>(in_table.GetBaseColumn(i)));
                }
                return columns;
            }
            for (std::uint32_t i = 0; i < in_insertColumns.GetChildCount(); ++i)
            {
                const auto* column = static_cast<const AEColumn*>(in_insertColumns.GetChild(i));
                // The position in the result is the position in the written list, while the column
                // number picks the table's column. With columns 2 and 0 written in that order,
                // entry 0 describes column 2 and entry 1 describes column 0.
                columns->AddColumn(std::make_unique<AEColumnHolder>(in_table.GetBaseColumn(column->GetColumnNum())));
            }
            return columns;
        }

        /// The WHERE condition of a searched statement, built in the target scope; true when
        /// the statement has none. An UPSERT's condition must be a WHERE clause as well.
        AEBooleanExprPtr BuildCondition(PSParseNode* in_where, const SharedPtr<AEQueryScope>& in_scope, bool in_isUpsert)
        {
            KELVO_ASSERT(in_where);
            // A missing WHERE becomes a constant true condition, so the statement nodes get a
            // condition in either case and need no null check for it.
            if (IsNull(in_where))
            {
                return std::make_unique<AEBooleanTrue>();
            }
            if (!IsParentOfKind(*in_where, PS_NT_WHERE_CLAUSE))
            {
                PS_THROW_INVALID_PT(DML_UNIT);
            }
            // The scope must know its clause before the builder resolves the first name in it. For
            // an UPDATE this comes after the assignments, which are therefore built while the
            // scope is still outside the WHERE clause.
            in_scope->SetCurrentClause(AE_QS_WHERE);
            in_scope->SetUpsertCondition(in_isUpsert);
            return AEWhereSearchCondBuilder(in_scope).Build(in_where);
        }

        /// Resolves the returned names of the escape in the scope the statement registered its
        /// target in, once the statement is built.
        struct ReturnedColumnsFunctor
        {
            explicit ReturnedColumnsFunctor(PSParseNode* in_names) : m_names(in_names)
            {
            }

            void operator()(const SharedPtr<AEQueryScope>& in_scope)
            {
                Columns = AEDmlStatementBuilder::BuildColumnList(m_names, in_scope);
            }

            // Null until the callback has run. BuildModifiedRows asserts that it is set before it
            // moves the list into the result.
            std::unique_ptr<AEValueList> Columns;
            // Borrowed from the parse tree, which must outlive the call of this functor.
            PSParseNode* m_names;
        };

        // True when every bit of in_mask is set in in_bits; other bits of in_bits do not matter.
        // Mask 6 against bits 7 is true, but against bits 4 it is false, since 6 & 4 is 4. A mask
        // made of several bits thus needs all of them.
        bool BitmaskIsSubset(std::uint32_t in_mask, std::uint32_t in_bits)
        {
            return in_mask == (in_mask & in_bits);
        }

        /// The names of the table's best-row-identifier columns, as the data source spells
        /// them.
        std::set<kelvo_wstring> GetBestRowID(DSIExtDataEngineFrame& in_dataEngine, AETable& in_table)
        {
            kelvo_wstring catalog;
            kelvo_wstring schema;
            kelvo_wstring name;
            in_table.GetCatalogName(catalog);
            in_table.GetSchemaName(schema);
            in_table.GetTableName(name);
            const std::vector<Support::Variant> restrictions{
                Support::Variant(std::uint16_t{1}),
                Support::Variant(catalog),
                Support::Variant(schema),
                Support::Variant(name),
                Support::Variant(std::uint16_t{0}),
                Support::Variant(std::uint16_t{1})};
            std::unique_ptr<DSI::IResult> specialColumns = in_dataEngine.MakeNewMetadataResult(
                SPECIAL_COLUMNS_TABLE_ID, restrictions, kelvo_wstring(u"\\"), kelvo_wstring(u"\""), true);
            KELVO_ASSERT(specialColumns);
            DSI::IColumns* columns = specialColumns->GetSelectColumns();
            KELVO_ASSERT(columns);
            const std::uint16_t numColumns = columns->GetColumnCount();
            KELVO_ASSERT(numColumns > SPECIAL_COLUMNS_NAME_COLUMN);
            Support::SqlTypeMetadata* nameMetadata = columns->GetColumn(SPECIAL_COLUMNS_NAME_COLUMN)->GetMetadata();
            KELVO_ASSERT(nameMetadata->IsAnyCharacterType());
            const std::unique_ptr<Support::SqlData> nameData =
                in_dataEngine.GetStatement()->GetParentConnection()->GetSqlDataFactory()->CreateNewSqlData(nameMetadata);
            KELVO_ASSERT(nameData);
            for (std::uint16_t i = 0; i < numColumns; ++i)
            {
                // Asks for the data of the name column alone, as no other column of the result is
                // read below.
                specialColumns->SetDataNeeded(i, SPECIAL_COLUMNS_NAME_COLUMN == i);
            }
            specialColumns->SetCursorType(0);
            std::set<kelvo_wstring> names;
            while (specialColumns->Move(DSI::DSI_DIR_NEXT, 0))
            {
                const std::int64_t length = specialColumns->RetrieveData(
                    SPECIAL_COLUMNS_NAME_COLUMN, nameData.get(), std::uint64_t{0}, DSI::DSITypeUtilities::RETRIEVE_ALL_DATA);
                KELVO_ASSERT(-4 != length);
                // A row without a name adds nothing. A result with no rows gives an empty set, and
                // CheckColumnsInBestRowID then rejects every requested column.
                if (!nameData->IsNull())
                {
                    names.insert(kelvo_wstring(nameData.get()));
                }
            }
            return names;
        }

        /// RECInvalidColumns naming, in order, the returned columns outside the best row
        /// identifier; names compare exactly.
        void CheckColumnsInBestRowID(DSIExtDataEngineFrame& in_dataEngine, const AEValueList& in_columns, AETable& in_table)
        {
            std::set<kelvo_wstring> requested;
            for (std::uint32_t i = 0; i < in_columns.GetChildCount(); ++i)
            {
                const auto* column = static_cast<const AEColumn*>(in_columns.GetChild(i));
                // Goes through the column number to the table's own column, so that the label
                // compared is the table's and not the text written in the statement. A column
                // returned twice is kept once.
                requested.insert(in_table.GetBaseColumn(column->GetColumnNum())->GetLabel());
            }
            const std::set<kelvo_wstring> allowed = GetBestRowID(in_dataEngine, in_table);
            std::vector<kelvo_wstring> rejected;
            // set_difference needs both ranges sorted by the same order, which the two sets
            // provide. Requested {A, B, C} against allowed {B} leaves A and C, and the error text
            // reads "A, C": sorted order, not the order in which the statement listed them.
            std::set_difference(requested.begin(), requested.end(), allowed.begin(), allowed.end(), std::back_inserter(rejected));
            if (rejected.empty())
            {
                return;
            }
            kelvo_wstring joined;
            for (const kelvo_wstring& rejectedName : rejected)
            {
                if (0 != joined.GetLength())
                {
                    joined += kelvo_wstring(u", ");
                }
                joined += rejectedName;
            }
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_REC_INVALID_COLUMNS), AEMakeTextParams({joined}));
        }
    }

    // Entry point for a whole statement. State is reset here and not in the single builders,
    // because the return escape calls BuildDelete, BuildInsert or BuildUpdate directly and so
    // stays within one reset. A node of another type is refused as an invalid parse tree.
    void AEDmlStatementBuilder::VisitNonTerminalParseNode(PSNonTerminalParseNode* in_node)
    {
        KELVO_ASSERT(in_node);
        // Nothing of a statement that failed earlier carries over.
        m_rootScopes.clear();
        m_registry.reset();
        switch (in_node->GetNonTerminalType())
        {
            case PS_NT_DELETE_STATEMENT_SEARCHED:
                BuildDelete(in_node);
                break;
            case PS_NT_INSERT_STATEMENT:
                BuildInsert(in_node);
                break;
            case PS_NT_MERGE_STATEMENT:
                BuildMerge(in_node);
                break;
            case PS_NT_RETURN_ESCAPE:
                BuildModifiedRows(in_node);
                break;
            case PS_NT_UPDATE_STATEMENT_SEARCHED:
                BuildUpdate(in_node);
                break;
            case PS_NT_UPSERT_STATEMENT_SEARCHED:
                BuildUpsert(in_node);
                break;
            default:
                PS_THROW_INVALID_PT(DML_UNIT);
        }
        KELVO_ASSERT(m_nodePtr);
    }

    // Opens a scope with no parent and records it in m_rootScopes, so that FinishStatement can
    // clear its parse tree links. The registry is made on the first call and shared by the later
    // ones: an INSERT with a source opens two root scopes that belong to one registry. in_openType
    // applies to the tables built in the scope from then on, until it is set again.
    SharedPtr<AEQueryScope> AEDmlStatementBuilder::MakeRootScope(std::int32_t in_openType)
    {
        if (!m_registry)
        {
            m_registry = std::make_shared<AEQueryScopeRegistry>();
        }
        SharedPtr<AEQueryScope> scope(new AEQueryScope(*m_dataEngine));
        AEQueryScopeRegistry::Register(m_registry, scope);
        scope->SetTableOpenType(in_openType);
        scope->SetCurrentClause(AE_QS_NONE);
        m_rootScopes.push_back(scope);
        return scope;
    }

    // Must be the last step of each builder, after m_nodePtr is set. The callback has to run
    // first, since it still builds columns from parse nodes in the target scope, and the links are
    // cleared right after it.
    void AEDmlStatementBuilder::FinishStatement(const SharedPtr<AEQueryScope>& in_targetScope, const ScopeCallback& in_callback)
    {
        KELVO_ASSERT(m_nodePtr);
        if (in_callback)
        {
            try
            {
                in_callback(in_targetScope);
            }
            catch (...)
            {
                // The builder keeps nothing of a statement that failed.
                m_nodePtr.reset();
                throw;
            }
        }
        for (const SharedPtr<AEQueryScope>& scope : m_rootScopes)
        {
            // The parse tree goes once the statement is built; the scopes live on in columns.
            scope->ClearParseTreeLinks();
        }
        m_rootScopes.clear();
        // The registry moves into the node, so its lifetime no longer depends on this builder. The
        // reset that follows leaves the member empty, and the next statement makes a registry of
        // its own.
        m_nodePtr->RetainScopeRegistry(std::move(m_registry));
        m_registry.reset();
    }

    // Builds the table named by child 0 and makes it visible to later name lookups in the scope.
    // The scope is given a plain pointer while the caller owns the table. Moving the unique_ptr
    // into a statement node later does not change the table's address, so that pointer stays good
    // as long as the node keeps the table.
    std::unique_ptr<AETable> AEDmlStatementBuilder::BuildDmlTarget(PSParseNode& in_node, const SharedPtr<AEQueryScope>& in_scope)
    {
        PSParseNode* name = in_node.GetChild(0);
        KELVO_ASSERT(name);
        if (!IsParentOfKind(*name, PS_NT_TABLE_NAME))
        {
            PS_THROW_INVALID_PT(DML_UNIT);
        }
        std::unique_ptr<AETable> table = AsTable(AETableNameBuilder::Build(*name, in_scope), __LINE__);
        in_scope->AddTable(table.get());
        return table;
    }

    // The target is built before the condition because the condition's column names resolve
    // against it. in_callback may be empty; BuildModifiedRows passes one to resolve the returned
    // columns.
    void AEDmlStatementBuilder::BuildDelete(PSParseNode* in_node, const ScopeCallback& in_callback)
    {
        KELVO_ASSERT(in_node && (PS_NT_DELETE_STATEMENT_SEARCHED == in_node->GetNonTerminalType()));
        AEUtils::CheckReadOnly(m_dataEngine->GetContext().Get(), kelvo_wstring(u"DELETE"));
        CheckChildren(*in_node, 2, 1);
        const SharedPtr<AEQueryScope> scope = MakeRootScope(TABLE_OPEN_READ_WRITE);
        std::unique_ptr<AETable> table = BuildDmlTarget(*in_node, scope);
        AEBooleanExprPtr condition = BuildCondition(in_node->GetChild(1), scope, false);
        // The table is marked while it is still held here; the next statement moves it into the
        // node.
        table->SetDeleteTarget();
        m_nodePtr = std::make_unique<AESearchedDelete>(std::move(table), std::move(condition));
        FinishStatement(scope, in_callback);
    }

    // Builds one of two nodes: AEInsertDefaults when the insert list is the default form,
    // otherwise AEInsert with its columns and source. Both paths finish with the target scope, so
    // a callback sees the target's columns and not those of the source.
    void AEDmlStatementBuilder::BuildInsert(PSParseNode* in_node, const ScopeCallback& in_callback)
    {
        KELVO_ASSERT(in_node && (PS_NT_INSERT_STATEMENT == in_node->GetNonTerminalType()));
        AEUtils::CheckReadOnly(m_dataEngine->GetContext().Get(), kelvo_wstring(u"INSERT"));
        CheckChildren(*in_node, 2, 2);
        const SharedPtr<AEQueryScope> targetScope = MakeRootScope(TABLE_OPEN_READ_WRITE);
        std::unique_ptr<AETable> table = BuildDmlTarget(*in_node, targetScope);
        PSParseNode* insertList = in_node->GetChild(1);
        if (PS_NT_INSERT_LIST != insertList->GetNonTerminalType())
        {
            PS_THROW_INVALID_PT(DML_UNIT);
        }
        // The default form has no children and is known by its flag alone. It must be handled
        // before the check below, which demands exactly two children: the column list and the
        // source.
        if ((0 == insertList->GetChildCount()) && (PS_FLAG_DEFAULT == insertList->GetFlagValue()))
        {
            m_nodePtr = std::make_unique<AEInsertDefaults>(std::move(table));
            FinishStatement(targetScope, in_callback);
            return;
        }
        if ((PS_DT_PARENT != insertList->GetDataType()) || (2 != insertList->GetChildCount()))
        {
            PS_THROW_INVALID_PT(DML_UNIT);
        }
        std::unique_ptr<AEValueList> insertColumns = BuildColumnList(insertList->GetChild(0), targetScope);
        // Must come before table and insertColumns are moved into the node, as it reads both.
        std::unique_ptr<DSI::IColumns> targetColumns = GetTargetColumns(*table, *insertColumns);

        // The source is built in a root scope of its own: it cannot name the target's columns.
        const SharedPtr<AEQueryScope> sourceScope = MakeRootScope(TABLE_OPEN_READ_ONLY);
        PSParseNode* sourceNode = insertList->GetChild(1);
        KELVO_ASSERT(sourceNode);
        AERelationalExprPtr source;
        // A list of row values is built against the target columns, in the order in which they are
        // filled. Any other source is built as a relational expression in the source scope.
        if (IsParentOfKind(*sourceNode, PS_NT_TABLE_VALUE_LIST))
        {
            source = AEInsertionTableBuilder(sourceScope, std::move(targetColumns)).Build(sourceNode);
        }
        else
        {
            source = AERelationalExprBuilder(sourceScope, true).Build(sourceNode);
        }
        KELVO_ASSERT(source);
        m_nodePtr = std::make_unique<AEInsert>(std::move(table), std::move(insertColumns), std::move(source), m_dataEngine->GetContext().Get());
        FinishStatement(targetScope, in_callback);
    }

    // Checks the node type and leaves the work to BuildSearchedSet. The callback is passed through
    // for an UPDATE inside a return escape.
    void AEDmlStatementBuilder::BuildUpdate(PSParseNode* in_node, const ScopeCallback& in_callback)
    {
        KELVO_ASSERT(in_node && (PS_NT_UPDATE_STATEMENT_SEARCHED == in_node->GetNonTerminalType()));
        BuildSearchedSet(in_node, false, in_callback);
    }

    // Shares BuildSearchedSet with UPDATE. There is no callback because BuildModifiedRows does not
    // accept an UPSERT.
    void AEDmlStatementBuilder::BuildUpsert(PSParseNode* in_node)
    {
        KELVO_ASSERT(in_node && (PS_NT_UPSERT_STATEMENT_SEARCHED == in_node->GetNonTerminalType()));
        BuildSearchedSet(in_node, true, ScopeCallback());
    }

    // Common path of UPDATE and UPSERT. Children 0, 1 and 2 are the target, the assignments and
    // the condition, and the last may be null. in_isUpsert selects the name given to the read-only
    // check, the condition's mode, the mark on the table and the type of the node.
    void AEDmlStatementBuilder::BuildSearchedSet(PSParseNode* in_node, bool in_isUpsert, const ScopeCallback& in_callback)
    {
        AEUtils::CheckReadOnly(m_dataEngine->GetContext().Get(), kelvo_wstring(in_isUpsert ? u"UPSERT" : u"UPDATE"));
        CheckChildren(*in_node, 3, 2);
        const SharedPtr<AEQueryScope> scope = MakeRootScope(TABLE_OPEN_READ_WRITE);
        std::unique_ptr<AETable> table = BuildDmlTarget(*in_node, scope);
        // The same scope serves both sides here, as the assigned columns and the values both come
        // from the target. MERGE passes two different scopes.
        std::unique_ptr<AESetClauseList> setClauses = BuildSetClauseList(in_node->GetChild(1), scope, scope);
        AEBooleanExprPtr condition = BuildCondition(in_node->GetChild(2), scope, in_isUpsert);
        if (in_isUpsert)
        {
            table->SetUpsertTarget();
        }
        else
        {
            table->SetUpdateTarget();
        }
        // Tells the table which columns the statement changes. It has to be done before setClauses
        // is moved into the node below.
        table->SetUpdatedColumnIndexes(GetAssignedColumns(*setClauses));
        if (in_isUpsert)
        {
            m_nodePtr = std::make_unique<AESearchedUpsert>(std::move(table), std::move(setClauses), std::move(condition));
        }
        else
        {
            m_nodePtr = std::make_unique<AESearchedUpdate>(std::move(table), std::move(setClauses), std::move(condition));
        }
        // An UPSERT takes no callback.
        FinishStatement(scope, in_isUpsert ? ScopeCallback() : in_callback);
    }

    // Builds one AESetClause for each "column = value" node, in written order. The left side
    // resolves in in_columnScope and the right side in in_valueScope, which lets MERGE keep its
    // target columns apart from values that may read the source. An absent or empty list is an
    // invalid parse tree, so the returned list has at least one clause.
    std::unique_ptr<AESetClauseList> AEDmlStatementBuilder::BuildSetClauseList(
        PSParseNode* in_node,
        const SharedPtr<AEQueryScope>& in_columnScope,
        const SharedPtr<AEQueryScope>& in_valueScope)
    {
        KELVO_ASSERT(in_node);
        if (IsNull(in_node) || (0 == in_node->GetChildCount()))
        {
            PS_THROW_INVALID_PT(DML_UNIT);
        }
        auto list = std::make_unique<AESetClauseList>();
        AEColumnBuilder columnBuilder(in_columnScope);
        AEValueExprBuilder valueBuilder(in_valueScope);
        for (std::uint32_t i = 0; i < in_node->GetChildCount(); ++i)
        {
            PSParseNode* clause = in_node->GetChild(i);
            KELVO_ASSERT(clause && (PS_NT_EQUALS_OP == clause->GetNonTerminalType()) && (2 == clause->GetChildCount()));
            AEValueExprPtr column = columnBuilder.Build(clause->GetChild(0));
            // The column builder returns a general value expression. The check makes the cast
            // below valid and refuses a left side that resolved to something other than a column.
            if (AE_NT_VX_COLUMN != column->GetNodeType())
            {
                ThrowInvalidAet(__LINE__);
            }
            SharedPtr<AEColumn> target(static_cast<AEColumn*>(column.Get()));
            list->AddNode(AESetClausePtr(new AESetClause(std::move(target), valueBuilder.Build(clause->GetChild(1)))));
        }
        // Runs once all the clauses are in, so the list is validated as a whole.
        list->Validate();
        return list;
    }

    // Resolves a list of column names in the given scope, keeping order and repeats. A null node
    // is not an error: it yields an empty list, which for an INSERT stands for every column of the
    // table. Each child must be a plain identifier.
    std::unique_ptr<AEValueList> AEDmlStatementBuilder::BuildColumnList(PSParseNode* in_node, const SharedPtr<AEQueryScope>& in_scope)
    {
        auto list = std::make_unique<AEValueList>();
        KELVO_ASSERT(in_node);
        if (IsNull(in_node))
        {
            return list;
        }
        KELVO_ASSERT(PS_NT_COLUMN_NAME_LIST == in_node->GetNonTerminalType());
        AEColumnBuilder builder(in_scope);
        for (std::uint32_t i = 0; i < in_node->GetChildCount(); ++i)
        {
            PSParseNode* name = in_node->GetChild(i);
            if ((nullptr == name) || (PS_DT_IDENTIFIER != name->GetDataType()))
            {
                PS_THROW_INVALID_PT(DML_UNIT);
            }
            list->AddValue(builder.Build(name));
        }
        return list;
    }

    // MERGE's counterpart of BuildDmlTarget: it also takes the optional correlation name in child
    // 1. Without one the table is registered directly; with one, AddCorrName receives both the
    // table and the scope. The caller owns the table returned.
    std::unique_ptr<AETable> AEDmlStatementBuilder::BuildTargetTable(PSParseNode& in_node, const SharedPtr<AEQueryScope>& in_scope)
    {
        PSParseNode* name = in_node.GetChild(0);
        PSParseNode* correlation = in_node.GetChild(1);
        KELVO_ASSERT(name && correlation);
        if (!IsParentOfKind(*name, PS_NT_TABLE_NAME))
        {
            PS_THROW_INVALID_PT(DML_UNIT);
        }
        std::unique_ptr<AETable> table = AsTable(AETableNameBuilder::Build(*name, in_scope), __LINE__);
        if (IsNull(correlation))
        {
            in_scope->AddTable(table.get());
        }
        else
        {
            AETableRefBuilder::AddCorrName(*table, *correlation, *in_scope);
        }
        table->SetUpdateTarget();
        // Marks all columns as updated, whichever the assignments name: a table of three columns
        // gets {0, 1, 2}. This happens before the assignments are built, so their columns are not
        // known yet.
        std::set<std::uint16_t> every;
        for (std::uint16_t i = 0; i < table->GetColumnCount(); ++i)
        {
            every.insert(i);
        }
        table->SetUpdatedColumnIndexes(every);
        return table;
    }

    // The order of the steps matters. The target is registered first, then the source joins it in
    // the statement scope, and only then is the condition built, since it may name columns of
    // both. The assignments and the inserted values follow, and everything moves into the AEMerge
    // node at the end.
    void AEDmlStatementBuilder::BuildMerge(PSParseNode* in_node)
    {
        KELVO_ASSERT(in_node && (PS_NT_MERGE_STATEMENT == in_node->GetNonTerminalType()));
        AEUtils::CheckReadOnly(m_dataEngine->GetContext().Get(), kelvo_wstring(u"MERGE"));
        if (5 != in_node->GetChildCount())
        {
            PS_THROW_INVALID_PT(DML_UNIT);
        }
        // Child 1, the target's correlation name, is left out because it is the one child that may
        // be null.
        for (std::uint32_t i : {0U, 2U, 3U, 4U})
        {
            KELVO_ASSERT(in_node->GetChild(i));
            if (IsNull(in_node->GetChild(i)))
            {
                PS_THROW_INVALID_PT(DML_UNIT);
            }
        }
        const SharedPtr<AEQueryScope> statementScope = MakeRootScope(TABLE_OPEN_READ_WRITE);
        std::unique_ptr<AETable> target = BuildTargetTable(*in_node, statementScope);
        // No table lives in the assignment scope: its names resolve in the statement scope.
        const SharedPtr<AEQueryScope> assignmentScope(new AEQueryScope(statementScope));
        assignmentScope->SetCurrentClause(AE_QS_FROM);

        PSParseNode* sourceNode = in_node->GetChild(2);
        if (!IsParentOfKind(*sourceNode, PS_NT_TABLE_REFERENCE))
        {
            PS_THROW_INVALID_PT(DML_UNIT);
        }
        // The source is read, never changed.
        statementScope->SetTableOpenType(TABLE_OPEN_READ_ONLY);
        AERelationalExprPtr source = AETableRefBuilder::Build(*sourceNode, statementScope);
        // Read-only was meant for the source alone. The scope returns to read-write before the
        // condition and the values are built in it.
        statementScope->SetTableOpenType(TABLE_OPEN_READ_WRITE);
        AEBooleanExprPtr condition = AEBooleanExprBuilder(statementScope).Build(in_node->GetChild(3));

        PSParseNode* operations = in_node->GetChild(4);
        if (!IsParentOfKind(*operations, PS_NT_MERGE_OPERATION_SPECIFICATION) || (2 != operations->GetChildCount()))
        {
            PS_THROW_INVALID_PT(DML_UNIT);
        }
        PSParseNode* matched = operations->GetChild(0);
        PSParseNode* notMatched = operations->GetChild(1);
        KELVO_ASSERT(matched && notMatched);
        // One of the two WHEN clauses may be missing, but a MERGE with neither has nothing to do
        // and is refused.
        if (IsNull(matched) && IsNull(notMatched))
        {
            PS_THROW_INVALID_PT(DML_UNIT);
        }
        // Starts as an empty list and not as null, so a MERGE without WHEN MATCHED still gives the
        // node a valid list. The two insert lists below follow the same rule.
        auto assignments = std::make_unique<AESetClauseList>();
        if (!IsNull(matched))
        {
            if (!IsParentOfKind(*matched, PS_NT_MERGE_WHEN_MATCHED_CLAUSE) || (1 != matched->GetChildCount()))
            {
                PS_THROW_INVALID_PT(DML_UNIT);
            }
            assignments = BuildSetClauseList(matched->GetChild(0), assignmentScope, statementScope);
        }
        auto insertColumns = std::make_unique<AEValueList>();
        auto insertValues = std::make_unique<AEValueList>();
        BuildWhenNotMatchedClause(notMatched, assignmentScope, statementScope, *target, insertColumns, insertValues);
        ISupportedConversions* conversions = m_dataEngine->GetContext()->GetCustomBehaviorProvider()->GetSupportedConversions();
        m_nodePtr = std::make_unique<AEMerge>(
            std::move(target),
            std::move(source),
            std::move(condition),
            std::move(assignments),
            std::move(insertValues),
            std::move(insertColumns),
            conversions);
        // This scope was made without MakeRootScope, so it is not in m_rootScopes and
        // FinishStatement would not clear its links.
        assignmentScope->ClearParseTreeLinks();
        FinishStatement(statementScope, ScopeCallback());
    }

    // Fills the column and value lists of the insert branch. When the clause is absent it returns
    // at once and leaves the caller's empty lists in place. Columns resolve in the assignment
    // scope, values in the statement scope, where both target and source are visible; hence the
    // check at the end, which reports a value that is a column of the target as a column not
    // found.
    void AEDmlStatementBuilder::BuildWhenNotMatchedClause(
        PSParseNode* in_node,
        const SharedPtr<AEQueryScope>& in_assignmentScope,
        const SharedPtr<AEQueryScope>& in_statementScope,
        const AETable& in_targetTable,
        std::unique_ptr<AEValueList>& io_insertColumns,
        std::unique_ptr<AEValueList>& io_insertValues)
    {
        KELVO_ASSERT(in_node);
        if (IsNull(in_node))
        {
            return;
        }
        // Child 0, the column list, may be null and then gives an empty list. Child 1, the row of
        // values, is required.
        if (!IsParentOfKind(*in_node, PS_NT_MERGE_WHEN_NOT_MATCHED_CLAUSE) || (2 != in_node->GetChildCount()) ||
            (nullptr == in_node->GetChild(1)) || IsNull(in_node->GetChild(1)))
        {
            PS_THROW_INVALID_PT(DML_UNIT);
        }
        io_insertColumns = BuildColumnList(in_node->GetChild(0), in_assignmentScope);
        io_insertValues = AERowValueListBuilder::Build(*in_node->GetChild(1), in_statementScope);
        // The values are of the source row: the target has no row to read when none matched.
        for (std::uint32_t i = 0; i < io_insertValues->GetChildCount(); ++i)
        {
            const AENode* value = io_insertValues->GetChild(i);
            if (AE_NT_VX_COLUMN != value->GetNodeType())
            {
                continue;
            }
            const auto* column = static_cast<const AEColumn*>(value);
            if (in_targetTable.IsEqual(column->GetNamedRelationalExpr()))
            {
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_COLUMN_NOT_FOUND), AEMakeTextParams({AEUtils::GetQColString(column)}));
            }
        }
    }

    // Builds the statement inside the escape with a callback that resolves the returned names,
    // then wraps both in AEModifiedRows. The connection property says, per kind of statement,
    // whether any column may be returned or only those of the row identifier. DELETE, INSERT and
    // UPDATE are the kinds accepted.
    void AEDmlStatementBuilder::BuildModifiedRows(PSParseNode* in_node)
    {
        KELVO_ASSERT(in_node && (PS_NT_RETURN_ESCAPE == in_node->GetNonTerminalType()) && (2 == in_node->GetChildCount()));
        PSParseNode* names = in_node->GetChild(0);
        PSParseNode* statement = in_node->GetChild(1);
        KELVO_ASSERT(names && (PS_NT_COLUMN_NAME_LIST == names->GetNonTerminalType()) && statement);

        ReturnedColumnsFunctor functor(names);
        // std::ref makes the callback work on the local functor itself, so the columns it builds
        // can be read from functor afterwards. A copy is not possible in any case, as the functor
        // holds a unique_ptr. The functor must outlive the build calls below, which it does as a
        // local of this method.
        const ScopeCallback resolveReturned = std::ref(functor);

        const Support::AttributeData* property = m_dataEngine->GetContext()->GetConnectionProperty(DSI::DSI_CONN_RETURN_ESCAPE_CLAUSE);
        // An absent property counts as no bits set, so none of the asserted capabilities would
        // hold.
        const std::uint32_t bits = (nullptr == property) ? 0U : property->GetUInt32Value();
        bool checkRowId = false;
        AETable* updatedTable = nullptr;
        switch (statement->GetNonTerminalType())
        {
            case PS_NT_DELETE_STATEMENT_SEARCHED:
                KELVO_ASSERT(BitmaskIsSubset(DSI::DSI_RC_DELETE_ANY, bits) || BitmaskIsSubset(DSI::DSI_RC_DELETE_ROWID, bits));
                BuildDelete(statement, resolveReturned);
                updatedTable = m_nodePtr->GetAsSearchedDelete()->GetTable();
                // The row identifier check is needed only where the data source cannot return any
                // column. If the bits hold both the ANY and the ROWID mask, ANY wins and the check
                // is skipped.
                checkRowId = !BitmaskIsSubset(DSI::DSI_RC_DELETE_ANY, bits);
                break;
            case PS_NT_INSERT_STATEMENT:
                KELVO_ASSERT(
                    BitmaskIsSubset(DSI::DSI_RC_INSERT_SINGLE_ROWID, bits) || BitmaskIsSubset(DSI::DSI_RC_INSERT_SINGLE_ANY, bits) ||
                    BitmaskIsSubset(DSI::DSI_RC_INSERT_MULTIPLE_ROWID, bits) || BitmaskIsSubset(DSI::DSI_RC_INSERT_MULTIPLE_ANY, bits) ||
                    BitmaskIsSubset(DSI::DSI_RC_INSERT_SELECT_ROWID, bits) || BitmaskIsSubset(DSI::DSI_RC_INSERT_SELECT_ANY, bits));
                BuildInsert(statement, resolveReturned);
                KELVO_ASSERT(m_nodePtr);
                // BuildInsert can leave either of two node types, and each gives access to its
                // target table in its own way.
                if (AE_NT_STMT_INSERT == m_nodePtr->GetNodeType())
                {
                    updatedTable = m_nodePtr->GetAsInsert()->GetLeftOperand();
                }
                else if (AE_NT_STMT_INSERTDEFAULTS == m_nodePtr->GetNodeType())
                {
                    updatedTable = m_nodePtr->GetAsInsertDefaults()->GetOperand();
                }
                else
                {
                    PS_THROW_INVALID_PT(DML_UNIT);
                }
                // Any one of the three ANY masks lifts the check, whichever form the INSERT has.
                // With only ROWID masks present, the returned columns are checked.
                checkRowId = !BitmaskIsSubset(DSI::DSI_RC_INSERT_SINGLE_ANY, bits) && !BitmaskIsSubset(DSI::DSI_RC_INSERT_MULTIPLE_ANY, bits) &&
                             !BitmaskIsSubset(DSI::DSI_RC_INSERT_SELECT_ANY, bits);
                break;
            case PS_NT_UPDATE_STATEMENT_SEARCHED:
                KELVO_ASSERT(BitmaskIsSubset(DSI::DSI_RC_UPDATE_ANY, bits) || BitmaskIsSubset(DSI::DSI_RC_UPDATE_ROWID, bits));
                BuildUpdate(statement, resolveReturned);
                updatedTable = m_nodePtr->GetAsSearchedUpdate()->GetTable();
                checkRowId = !BitmaskIsSubset(DSI::DSI_RC_UPDATE_ANY, bits);
                break;
            default:
                PS_THROW_INVALID_PT(DML_UNIT);
        }
        KELVO_ASSERT(m_nodePtr);
        KELVO_ASSERT(functor.Columns);
        KELVO_ASSERT(updatedTable);
        // Ownership goes from m_nodePtr to rowCount under the row count type, and m_nodePtr is
        // null from here until the last line. The statement object itself does not move, so
        // updatedTable still points at its table.
        std::unique_ptr<AERowCountStatement> rowCount(m_nodePtr.release()->GetAsRowCountStatement());
        auto modified = std::make_unique<AEModifiedRows>(std::move(functor.Columns), std::move(rowCount));
        if (checkRowId)
        {
            // Done before m_nodePtr is set again: if a column is rejected, the exception frees the
            // wrapped statement and the builder is left without a node.
            CheckColumnsInBestRowID(*m_dataEngine, *modified->GetLeftOperand(), *updatedTable);
        }
        m_nodePtr = std::move(modified);
    }
}
