/*
 * Runs a stored procedure as a node that yields rows. Open opens the argument list and calls
 * Execute, which pairs parameter positions with argument expressions, runs the procedure and
 * stores its current result in m_currentResult. That pointer is borrowed from the procedure's
 * results; column lookups, moves and data reads go through CurrentResult, which raises an error
 * while it is null. So Open has to come before them, and Close drops the pointer before closing
 * the procedure.
 */
#include "SQLEngine/Executor/ETree/Relational/ETProcedure.h"

#include <memory>

#include "DSI/DSIResults.h"
#include "DSI/IColumns.h"
#include "DSI/IResult.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Common/SELogicErrorException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/DSIExt/DSIExtParameterValue.h"
#include "SQLEngine/DSIExt/DSIExtProcedure.h"
#include "SQLEngine/DSIExt/DSIExtResultSet.h"
#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "SQLEngine/Executor/ETree/Relational/ETResultRetriever.h"
#include "SQLEngine/Executor/ETree/Value/ETParameter.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlData.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// Whether an argument leaves its parameter to the procedure's default: the DEFAULT
        /// keyword, or a parameter marker whose application value is DEFAULT.
        bool IsDefaultArgument(ETValueExpr& in_argument)
        {
            // The answer depends on the node type alone, except for a parameter marker, which is
            // asked for its state at the time of the call. Execute therefore evaluates this anew
            // for each run.
            switch (in_argument.GetNodeType())
            {
                case ET_NT_DEFAULT: return true;
                case ET_NT_PARAMETER: return in_argument.GetAsParameter()->IsDefault();
                // A value converted to its parameter's type is still the value it converts.
                case ET_NT_CONVERT:
                    // The recursion looks through nested conversions, so a conversion of a
                    // conversion of DEFAULT still counts as default. A conversion node with any
                    // other number of children counts as an ordinary value.
                    return (1 == in_argument.GetChildCount()) &&
                        IsDefaultArgument(*static_cast<ETValueExpr*>(in_argument.GetChild(0)));
                default: return false;
            }
        }
    }

    ETProcedure::ETProcedure(
        const Support::SharedPtr<DSIExtProcedure>& in_procedure,
        std::vector<Support::SqlTypeMetadata*> in_metadata,
        ETValueListPtr in_arguments,
        bool in_hasPlaceholder) :
        m_procedure(in_procedure),
        m_metadata(std::move(in_metadata)),
        m_arguments(std::move(in_arguments)),
        m_hasPlaceholder(in_hasPlaceholder)
    {
        // The members are tested because in_arguments has already been moved from. Later methods
        // use both pointers without checking them again.
        if (m_procedure.IsNull() || !m_arguments)
        {
            SETHROW_INVALID_ARG();
        }
    }

    ETProcedure::~ETProcedure()
    {
        try
        {
            // Within a destructor this binds to this class's Close, even for a derived object. It
            // does nothing when the operator is not open.
            Close();
        }
        catch (...)
        {
            // A destructor does not throw; the procedure keeps its results for its next use.
        }
    }

    void ETProcedure::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT_MSG(nullptr != in_visitor, "in_visitor");
        in_visitor->Visit(*this);
    }

    Support::kelvo_wstring ETProcedure::GetLogString() const
    {
        Support::kelvo_wstring catalog;
        Support::kelvo_wstring schema;
        Support::kelvo_wstring name;
        m_procedure->GetCatalogName(catalog);
        m_procedure->GetSchemaName(schema);
        m_procedure->GetProcedureName(name);
        KELVO_ASSERT_MSG(!name.IsNull() && (0 < name.GetLength()), "!procName.IsEmpty()");
        Support::kelvo_wstring text("ETProcedure: ");
        // Null and empty are treated alike, and each qualifier brings its own dot. With no
        // catalog, schema S and name P the text is "ETProcedure: S.P".
        if (!catalog.IsNull() && (0 < catalog.GetLength()))
        {
            text += catalog;
            text += Support::kelvo_wstring(".");
        }
        if (!schema.IsNull() && (0 < schema.GetLength()))
        {
            text += schema;
            text += Support::kelvo_wstring(".");
        }
        text += name;
        return text;
    }

    void ETProcedure::Open(const Context& /*in_context*/)
    {
        // A second Open without a Close in between must not run the procedure again, since the
        // call may write.
        if (m_isOpen)
        {
            return;
        }
        // The arguments are opened before Execute, which hands their expressions to the procedure
        // as the sources of its parameter values.
        m_arguments->Open();
        try
        {
            Execute();
        }
        catch (...)
        {
            // m_isOpen is still false here, so a later Close would return at once and leave the
            // arguments open. They are closed here instead, and the exception goes on to the
            // caller.
            m_currentResult = nullptr;
            m_arguments->Close();
            throw;
        }
        m_isOpen = true;
    }

    void ETProcedure::Close()
    {
        if (!m_isOpen)
        {
            return;
        }
        // The flag falls first, so if one of the calls below throws, a second Close, such as the
        // destructor's, does not repeat them.
        m_isOpen = false;
        // The result belongs to the procedure, so the pointer is dropped before the procedure
        // closes its results.
        m_currentResult = nullptr;
        m_arguments->Close();
        m_procedure->Close();
    }

    void ETProcedure::Reset()
    {
        // Fetched before anything is rewound: without a current result this raises
        // SELogicErrorException and the arguments stay as they were.
        DSI::IResult& result = CurrentResult(nullptr);
        m_arguments->Reset();
        // Rewinding is offered by DSIExtResultSet, not by the plain IResult interface, hence the
        // cast. A result of another class is judged by its result type below.
        if (auto* rewindable = dynamic_cast<DSIExtResultSet*>(&result))
        {
            rewindable->Reset();
            return;
        }
        // A row count has no rows to go back over.
        if (DSI::RESULT_SET == result.GetResultType())
        {
            SETHROW_INVALID_OPR("Reset");
        }
    }

    DSI::IResult* ETProcedure::GetCurrentResult() const
    {
        return &CurrentResult(nullptr);
    }

    DSI::IColumn* ETProcedure::GetColumn(std::uint16_t in_column) const
    {
        return GetColumns()->GetColumn(in_column);
    }

    DSI::IColumns* ETProcedure::GetColumns() const
    {
        DSI::IColumns* columns = CurrentResult(nullptr).GetSelectColumns();
        // A current result may have no select columns. The error raised here lets GetColumn and
        // GetColumnCount use the returned pointer without a check.
        if (nullptr == columns)
        {
            SETHROW_LOGIC_ERROR();
        }
        return columns;
    }

    std::uint16_t ETProcedure::GetColumnCount() const
    {
        return GetColumns()->GetColumnCount();
    }

    bool ETProcedure::GetDataNeeded(std::uint16_t in_column) const
    {
        return CurrentResult(nullptr).GetDataNeeded(in_column);
    }

    bool ETProcedure::GetRowCount(std::uint64_t& out_count)
    {
        return CurrentResult(nullptr).GetRowCount(out_count);
    }

    bool ETProcedure::RetrieveData(std::uint16_t in_column, ETDataRequest& io_request)
    {
        KELVO_ASSERT_MSG(nullptr != io_request.GetSqlData(), "io_dataRequest.GetSqlData()");
        return ETResultRetriever::Retrieve(CurrentResult("RetrieveData"), in_column, io_request);
    }

    bool ETProcedure::MarkCell(std::uint16_t in_column)
    {
        CurrentResult("MarkCell").MarkCell(&in_column);
        return true;
    }

    const void* ETProcedure::GetBookmark()
    {
        SETHROW_INVALID_OPR("GetBookmark");
    }

    bool ETProcedure::DoMove(const ETMoveRequest& in_request)
    {
        return CurrentResult("DoMove").Move(in_request.m_direction, in_request.m_offset);
    }

    // in_operation selects the error for a missing result: a name gives
    // SEInvalidOperationException carrying that name, null gives SELogicErrorException. A
    // procedure that returns no results leaves the operator open with no current result, so an
    // open operator can reach this too.
    DSI::IResult& ETProcedure::CurrentResult(const char* in_operation) const
    {
        if (nullptr == m_currentResult)
        {
            if (nullptr != in_operation)
            {
                SETHROW_INVALID_OPR(in_operation);
            }
            SETHROW_LOGIC_ERROR();
        }
        return *m_currentResult;
    }

    Support::SqlTypeMetadata* ETProcedure::TypeOf(std::size_t in_position) const
    {
        // Every position that passes a value is typed; only a placeholder's may be left out.
        if (nullptr == m_metadata.at(in_position))
        {
            SETHROW_LOGIC_ERROR();
        }
        return m_metadata[in_position];
    }

    // Builds one value per parameter the procedure takes, in position order, with the return value
    // first if there is one. The two flags, placeholder written and return value present, decide
    // how metadata positions map to arguments.
    void ETProcedure::Execute()
    {
        const bool hasReturnValue = m_procedure->HasReturnValue();
        const std::size_t argumentCount = m_arguments->GetChildCount();
        // Position 0 is the return value's; without a placeholder in the call it gets a value
        // of its own and the arguments shift one position on.
        const bool addsReturnValue = !m_hasPlaceholder && hasReturnValue;
        // With a return value, no placeholder and two arguments there are three types: position 0
        // is the return value, and positions 1 and 2 take arguments 0 and 1. In the other cases
        // position and argument index are equal.
        const std::size_t shift = addsReturnValue ? 1 : 0;
        std::size_t first = 0;
        std::vector<std::unique_ptr<DSIExtParameterValue>> values;
        values.reserve(m_metadata.size());
        // The first test keeps the unsigned subtraction in the second from wrapping when there are
        // no types but shift is 1. Once both pass, position - shift is a valid argument index
        // throughout the loop below.
        if ((m_metadata.size() < shift) || (m_metadata.size() - shift != argumentCount))
        {
            SETHROW_LOGIC_ERROR();
        }
        if (m_hasPlaceholder && !hasReturnValue)
        {
            // The placeholder receives nothing from a procedure without a return value.
            if (0 == argumentCount)
            {
                SETHROW_LOGIC_ERROR();
            }
            auto* placeholder = static_cast<ETValueExpr*>(m_arguments->GetChild(0));
            if (ET_NT_PARAMETER != placeholder->GetNodeType())
            {
                SETHROW_LOGIC_ERROR();
            }
            // The application's output, if the marker has one, is set to NULL before the procedure
            // runs.
            if (Support::SqlData* output = placeholder->GetAsParameter()->GetOutputData())
            {
                output->SetNull(true);
            }
            // The placeholder is skipped but shift stays 0: with three arguments, positions 1 and
            // 2 take arguments 1 and 2, and the procedure receives two values.
            first = 1;
        }
        else if (addsReturnValue)
        {
            // No expression in the call stands for this value, so it gets a null argument and is
            // flagged as default.
            values.push_back(std::make_unique<DSIExtParameterValue>(TypeOf(0), nullptr, true));
            first = 1;
        }
        for (std::size_t position = first; position < m_metadata.size(); ++position)
        {
            Support::SqlTypeMetadata* type = TypeOf(position);
            auto* argument = static_cast<ETValueExpr*>(m_arguments->GetChild(position - shift));
            values.push_back(std::make_unique<DSIExtParameterValue>(type, argument, IsDefaultArgument(*argument)));
        }
        // The procedure receives plain pointers, while the values vector keeps ownership. The
        // values are destroyed when this method returns, so they last through the run and the
        // fetching of its result.
        DSIExtProcedureArguments arguments;
        arguments.reserve(values.size());
        for (const auto& value : values)
        {
            arguments.push_back(value.get());
        }
        m_procedure->Execute(arguments);
        DSI::DSIResults* results = m_procedure->GetResults();
        // Null results are accepted here; the error comes later, when a caller asks for rows or
        // columns.
        m_currentResult = (nullptr == results) ? nullptr : results->GetCurrentResult();
    }
}
