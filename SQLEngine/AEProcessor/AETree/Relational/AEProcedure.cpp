/*
 * Represents a procedure call as a relation in the algebra tree, with the procedure's current
 * result supplying the columns. Construction takes over the arguments, then files a copy of each
 * declared parameter's metadata under its parameter number, and last checks the call against those
 * declarations; each step uses what the one before it stored. Argument positions and declared
 * positions can differ by one, depending on whether the call has a placeholder for a return value
 * and whether the procedure declares one. The column methods keep nothing of their own and ask the
 * procedure's results on every call.
 */
#include "SQLEngine/AEProcessor/AETree/Relational/AEProcedure.h"

#include <sqlext.h>

#include <string>

#include "DSI/DSIResults.h"
#include "DSI/IColumns.h"
#include "DSI/IResult.h"
#include "SQLEngine/AEProcessor/AETree/AEInvalidAetException.h"
#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEParameter.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/DSIExt/DSIExtParameterMetadata.h"
#include "SQLEngine/DSIExt/DSIExtProcedure.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;

    namespace
    {
        constexpr const char* PROCEDURE_UNIT = "AEProcedure";

        kelvo_wstring Decimal(std::uint64_t in_value)
        {
            return kelvo_wstring(std::to_string(in_value));
        }

        // SQL_PARAM_INPUT_OUTPUT does not count here, so an in/out parameter may have a default
        // and may be given an argument that is not a parameter node.
        bool IsOutputDirection(std::int32_t in_direction)
        {
            return (SQL_PARAM_OUTPUT == in_direction) || (SQL_RETURN_VALUE == in_direction);
        }
    }

    // A null argument list is accepted and leaves the node without children. A null procedure is
    // not: InitializeExpectedArgMetadata throws before Validate uses it.
    AEProcedure::AEProcedure(
        const Support::SharedPtr<DSIExtProcedure>& in_procedure,
        std::unique_ptr<AEValueList> in_arguments,
        bool in_hasReturnValuePlaceholder)
        : m_procedure(in_procedure), m_hasReturnValuePlaceholder(in_hasReturnValuePlaceholder)
    {
        if (in_arguments)
        {
            SetArguments(std::move(in_arguments));
        }
        InitializeExpectedArgMetadata();
        Validate();
    }

    // The copy shares the procedure but gets its own clone of the arguments, parented to the copy.
    // The expected metadata is rebuilt from the procedure rather than copied, and Validate is not
    // run again.
    AEProcedure::AEProcedure(const AEProcedure& in_other)
        : AERelationalExpr(in_other), m_procedure(in_other.m_procedure), m_hasReturnValuePlaceholder(in_other.m_hasReturnValuePlaceholder)
    {
        if (in_other.m_arguments)
        {
            SetArguments(std::unique_ptr<AEValueList>(in_other.m_arguments->CloneList()));
        }
        if (!m_procedure.IsNull())
        {
            InitializeExpectedArgMetadata();
        }
    }

    AEProcedure::~AEProcedure() = default;

    void AEProcedure::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitProcedure(this);
    }

    AENode* AEProcedure::Clone() const
    {
        return new AEProcedure(*this);
    }

    kelvo_wstring AEProcedure::GetLogString() const
    {
        return kelvo_wstring(AEGetNodeLogText(AE_NT_RX_PROCEDURE));
    }

    std::uint32_t AEProcedure::GetChildCount() const
    {
        return m_arguments ? 1 : 0;
    }

    // An index other than 0 is an invalid argument, while index 0 without an argument list is an
    // invalid operation, so GetChildCount has to be consulted first.
    const AENode* AEProcedure::GetChild(std::uint32_t in_index) const
    {
        if (0 != in_index)
        {
            PS_THROW_INVALID_ARG(PROCEDURE_UNIT);
        }
        if (!m_arguments)
        {
            PS_THROW_INVALID_OPR("GetChild", PROCEDURE_UNIT);
        }
        return m_arguments.get();
    }

    AENode* AEProcedure::GetChild(std::uint32_t in_index)
    {
        return const_cast<AENode*>(static_cast<const AEProcedure*>(this)->GetChild(in_index));
    }

    void AEProcedure::GetDependencies(std::vector<AENode*>& io_dependencies)
    {
        if (m_arguments)
        {
            io_dependencies.push_back(m_arguments.get());
        }
    }

    // Relies on Validate having accepted the procedure, which requires a results object holding
    // exactly one result.
    DSI::IResult* AEProcedure::GetCurrentResult() const
    {
        KELVO_ASSERT(!m_procedure.IsNull());
        DSI::DSIResults* results = m_procedure->GetResults();
        KELVO_ASSERT(results);
        return results->GetCurrentResult();
    }

    std::uint16_t AEProcedure::GetColumnCount() const
    {
        DSI::IColumns* columns = GetCurrentResult()->GetSelectColumns();
        // A result without select columns cannot act as a relation, so this throws instead of
        // reporting zero columns.
        if (nullptr == columns)
        {
            AEThrowInvalidAet(AEInvalidAetException(SEMakeSourceParams(PROCEDURE_UNIT, __LINE__)));
        }
        return columns->GetColumnCount();
    }

    DSI::IColumn* AEProcedure::GetColumn(std::uint16_t in_column) const
    {
        DSI::IColumns* columns = GetCurrentResult()->GetSelectColumns();
        if (nullptr == columns)
        {
            AEThrowInvalidAet(AEInvalidAetException(SEMakeSourceParams(PROCEDURE_UNIT, __LINE__)));
        }
        return columns->GetColumn(in_column);
    }

    // Requests for column data are ignored: nothing is recorded or passed on to the procedure.
    void AEProcedure::SetDataNeeded(std::uint16_t /* in_column */, bool /* in_isNeeded */)
    {
    }

    DSIExtProcedure* AEProcedure::GetProcedure() const
    {
        if (m_procedure.IsNull())
        {
            PS_THROW_INVALID_OPR("GetProcedure", PROCEDURE_UNIT);
        }
        return m_procedure.Get();
    }

    AEValueList* AEProcedure::GetArguments() const
    {
        if (!m_arguments)
        {
            PS_THROW_INVALID_OPR("GetArguments", PROCEDURE_UNIT);
        }
        return m_arguments.get();
    }

    // Works once per node: a second list is refused, even if equal to the first. The node owns the
    // list from here on and becomes its parent.
    void AEProcedure::SetArguments(std::unique_ptr<AEValueList> in_arguments)
    {
        if (!in_arguments)
        {
            PS_THROW_INVALID_ARG(PROCEDURE_UNIT);
        }
        if (HasArguments())
        {
            PS_THROW_INVALID_OPR("SetArguments", PROCEDURE_UNIT);
        }
        m_arguments = std::move(in_arguments);
        m_arguments->SetParent(this);
    }

    bool AEProcedure::HasReturnValuePlaceholder() const
    {
        return m_hasReturnValuePlaceholder;
    }

    // A return value counts only as the first entry of the parameter list; a null or empty list
    // means there is none.
    bool AEProcedure::DeclaresReturnValue() const
    {
        const std::vector<DSIExtParameterMetadata>* list = GetProcedure()->GetParameters();
        return (nullptr != list) && !list->empty() && (SQL_RETURN_VALUE == list->front().GetParameterType());
    }

    // Positions are declared parameter numbers, so a declared return value takes 0 and the first
    // real parameter is then 1. Past the end the result is null, not an error.
    const Support::SqlTypeMetadata* AEProcedure::GetExpectedArgumentMetadata(std::size_t in_position) const
    {
        return (in_position < m_expectedArgMetadata.size()) ? m_expectedArgMetadata[in_position].get() : nullptr;
    }

    // Searches by parameter number, not by place in the list. If no entry matches, or there is no
    // list, the caller gets a default-constructed AEDeclaredParameter.
    AEDeclaredParameter AEProcedure::GetDeclaredParameter(std::size_t in_position) const
    {
        AEDeclaredParameter declared;
        const std::vector<DSIExtParameterMetadata>* list = GetProcedure()->GetParameters();
        if (nullptr == list)
        {
            return declared;
        }
        for (const DSIExtParameterMetadata& parameter : *list)
        {
            if (parameter.GetParameterIndex() == in_position)
            {
                declared.m_hasDefault = parameter.m_hasDefaultValue;
                declared.m_parameterType = parameter.GetParameterType();
                declared.m_isCaseSensitive = parameter.IsCaseSensitive();
                if (!parameter.IsUnnamed())
                {
                    declared.m_name = parameter.GetName();
                }
                break;
            }
        }
        return declared;
    }

    // Checks the declarations themselves, independent of the call's arguments. A procedure with a
    // null parameter list leaves the metadata empty, which Validate then counts as zero expected
    // arguments.
    void AEProcedure::InitializeExpectedArgMetadata()
    {
        if (m_procedure.IsNull())
        {
            PS_THROW_INVALID_OPR("InitializeExpectedArgMetadata", PROCEDURE_UNIT);
        }
        const std::vector<DSIExtParameterMetadata>* list = m_procedure->GetParameters();
        if (nullptr == list)
        {
            return;
        }
        KELVO_ASSERT(m_expectedArgMetadata.empty());
        m_expectedArgMetadata.resize(list->size());
        for (const DSIExtParameterMetadata& parameter : *list)
        {
            const std::int32_t direction = parameter.GetParameterType();
            const std::uint16_t paramNumber = parameter.GetParameterIndex();
            if (IsOutputDirection(direction) && parameter.m_hasDefaultValue)
            {
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_INVALID_DEFAULT_PARAM), AEMakeTextParams({Decimal(paramNumber)}));
            }
            if ((SQL_RETURN_VALUE == direction) && (0 != paramNumber))
            {
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_INVALID_RETURN_VALUE_INDEX));
            }
            // Numbers start at 0 even without a return value: two parameters numbered 1 and 2 fail
            // at 2, since only slots 0 and 1 exist. Together with the duplicate check below, this
            // guarantees that every slot is filled when the loop ends.
            if (paramNumber >= list->size())
            {
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_INVALID_PARAM_INDEX), AEMakeTextParams({Decimal(paramNumber)}));
            }
            if (m_expectedArgMetadata[paramNumber])
            {
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_DUPLICATE_PARAM_INDEX), AEMakeTextParams({Decimal(paramNumber)}));
            }
            KELVO_ASSERT(parameter.GetMetadata());
            m_expectedArgMetadata[paramNumber] = parameter.GetMetadata()->Clone();
        }
    }

    void AEProcedure::Validate()
    {
        const bool declaresReturn = DeclaresReturnValue();
        // The subtraction cannot wrap: a declared return value means a non-empty list, and the
        // metadata was sized to that list.
        const std::size_t numExpectedArgs = m_expectedArgMetadata.size() - (declaresReturn ? 1 : 0);
        std::size_t numGivenArgs = m_arguments ? m_arguments->GetSize() : 0;
        // The placeholder is in the argument list but is no real argument, so "? = call p(x)"
        // gives 1, not 2. Testing for a non-empty list first keeps the unsigned count from
        // wrapping.
        if ((0 < numGivenArgs) && m_hasReturnValuePlaceholder)
        {
            --numGivenArgs;
        }
        if (numExpectedArgs != numGivenArgs)
        {
            kelvo_wstring name;
            m_procedure->GetProcedureName(name);
            SETHROW_SQL_ERROR(
                SESqlError(SE_ERR_INVALID_NUM_PROCEDURE_PARAMS), AEMakeTextParams({name, Decimal(numExpectedArgs), Decimal(numGivenArgs)}));
        }

        const std::vector<DSIExtParameterMetadata>* list = m_procedure->GetParameters();
        if (nullptr != list)
        {
            KELVO_ASSERT(list->size() <= UINT16_MAX);
            // Where a declared parameter's argument stands: the placeholder of a return value
            // the procedure lacks is skipped; a return value without placeholder has none.
            std::ptrdiff_t offset = 0;
            // Placeholder but no declared return value: declared entry 0 belongs to argument 1.
            // The last position then equals the list size, hence the stricter bound asserted here.
            if (m_hasReturnValuePlaceholder && !declaresReturn)
            {
                KELVO_ASSERT(list->size() < UINT16_MAX);
                offset = 1;
            }
            else if (!m_hasReturnValuePlaceholder && declaresReturn)
            {
                KELVO_ASSERT(!list->empty());
                offset = -1;
            }
            for (std::size_t index = 0; index < list->size(); ++index)
            {
                const DSIExtParameterMetadata& declared = (*list)[index];
                const std::int32_t direction = declared.GetParameterType();
                // Has to come before the position is computed: with offset -1, entry 0 would turn
                // into a huge unsigned index. Entry 1 then maps to argument 0.
                if ((SQL_RETURN_VALUE == direction) && !m_hasReturnValuePlaceholder)
                {
                    continue;
                }
                const std::size_t position = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(index) + offset);
                const AEValueExpr* argument = GetArguments()->GetElement(position);
                // A parameter node may stand for any direction; the only check is that one asking
                // for the default value, and not itself an output, has a declared default to use.
                if (AE_NT_VX_PARAMETER == argument->GetNodeType())
                {
                    const AEParameter& parameter = static_cast<const AEParameter&>(*argument);
                    if (!IsOutputDirection(parameter.GetParameterType()) && parameter.UseDefaultValue() && !declared.m_hasDefaultValue)
                    {
                        SETHROW_SQL_ERROR(SESqlError(SE_ERR_PARAM_HAS_NO_DEFAULT), AEMakeTextParams({Decimal(position + 1)}));
                    }
                }
                else if (IsOutputDirection(direction))
                {
                    SETHROW_SQL_ERROR(SESqlError(SE_ERR_INVALID_OUTPUT_PARAM), AEMakeTextParams({Decimal(position)}));
                }
            }
        }

        // The node exposes a single relation, so a procedure with no result or with several is
        // rejected here, before the column methods can be used.
        DSI::DSIResults* results = m_procedure->GetResults();
        if ((nullptr == results) || (1 != results->GetResultCount()))
        {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_INVALID_NUM_RESULT_SETS));
        }
        AERelationalExpr::Validate();
    }
}
