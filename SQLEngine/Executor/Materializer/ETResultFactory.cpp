/*
 * Supplies the steps that result factories share for running a statement: it guards against two
 * open executions, loads bound types and values into the statement's parameters, and turns a
 * statement copy into an executable tree. UpdateParameters settles the default markers first, then
 * loads values, and renews node metadata when types were refreshed. MaterializeCopy optimizes and
 * materializes a copy, then pours the parameters' state into the copy's own parameter data. The
 * two meet in the data-engine context behind m_executorContext, so UpdateParameters has to run
 * first for a copy to receive current values.
 */
#include "SQLEngine/Executor/Materializer/ETResultFactory.h"

#include <sql.h>
#include <sqlext.h>

#include <limits>
#include <string>
#include <unordered_map>

#include "DSI/DSIException.h"
#include "DSI/IParameterSource.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEMetadataContext.h"
#include "SQLEngine/AEProcessor/AEOptimizer/AEKelvoOptimizer.h"
#include "SQLEngine/AEProcessor/AETree/AEInvalidAetException.h"
#include "SQLEngine/AEProcessor/AETree/AEStatement.h"
#include "SQLEngine/AEProcessor/AETree/AETreeWalker.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AENamedRelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEQuery.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEParameter.h"
#include "SQLEngine/Common/ETParameterData.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineFrame.h"
#include "SQLEngine/DSIExt/DSIExtExecutorContext.h"
#include "SQLEngine/DSIExt/DataEnginePropertyKey.h"
#include "SQLEngine/Executor/ETree/ETTreeLog.h"
#include "SQLEngine/Executor/ETree/Statement/ETStatement.h"
#include "SQLEngine/Executor/Materializer/ETKelvoMaterializer.h"
#include "SQLEngine/Parser/ParseTreeLog.h"
#include "Support/Assertions.h"
#include "Support/AttributeData.h"
#include "Support/PlatformAbstraction/KelvoSettingReader.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr const char* FACTORY_NAMESPACE = "Kelvo::SQLEngine";
        constexpr const char* ETREE_LOG_RULE = "==========================================================";

        /// A return value is an output as far as matching directions goes.
        std::int32_t NormalizedDirection(std::int32_t in_direction)
        {
            return (DSI::PARAMETER_TYPE_RETURN_VALUE == in_direction) ? DSI::PARAMETER_TYPE_OUTPUT : in_direction;
        }

        std::vector<Support::LocalizableString> DecimalParameter(std::uint64_t in_value)
        {
            return {Support::LocalizableString(Support::kelvo_wstring(std::to_string(in_value)))};
        }

        /// The 0-based index of the parameter, as the default-marker errors name it.
        std::vector<Support::LocalizableString> ZeroBasedIndex(const AEParameter& in_parameter)
        {
            // Parameter numbers count from 1, so parameter 3 is named 2 in the error.
            return DecimalParameter(static_cast<std::uint16_t>(in_parameter.GetParameterNumber() - 1));
        }

        /// The one piece of a pushed value (the pieces were joined when pushing ended).
        const DSIExtParameterChunk* FindPushedValue(const DSIExtParameterChunks* in_pushedData, std::uint16_t in_number)
        {
            if (nullptr == in_pushedData)
            {
                return nullptr;
            }
            const auto found = in_pushedData->find(in_number);
            // A number without an entry and an entry without pieces both count as not pushed.
            if ((in_pushedData->end() == found) || found->second.empty())
            {
                return nullptr;
            }
            return &found->second.front();
        }

        /// Every input source, then every output source, with the bound parameter of its
        /// number (0 and numbers past the bound ones go to in_onUnknown, which must throw).
        template <typename OnSource, typename OnUnknown>
        void ForEachBoundSource(
            const std::vector<DSI::IParameterSource*>& in_inputParameters,
            const std::vector<DSI::IParameterSource*>& in_outputParameters,
            const std::vector<AEParameter*>& in_bound,
            OnSource in_onSource,
            OnUnknown in_onUnknown)
        {
            // An input/output parameter is looked up in both lists elsewhere in this code, so with
            // a source in each the callback sees it twice, first for the input source and then for
            // the output source.
            for (const std::vector<DSI::IParameterSource*>* sources : {&in_inputParameters, &in_outputParameters})
            {
                for (DSI::IParameterSource* source : *sources)
                {
                    KELVO_ASSERT_MSG(nullptr != source, "in_paramSource");
                    const std::uint16_t number = source->GetParameterNumber();
                    // With three bound parameters, numbers 1 to 3 land on indexes 0 to 2, while 0
                    // and 4 go to in_onUnknown. The subtraction below relies on 0 having been
                    // turned away here.
                    if ((0 == number) || (number > in_bound.size()))
                    {
                        in_onUnknown();
                    }
                    in_onSource(source, in_bound[number - 1]);
                }
            }
        }

        void SetInputData(AEParameter& io_parameter, const void* in_data, std::uint32_t in_length)
        {
            // The parameter keeps a signed length: a longer value cannot be passed on.
            if (in_length > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
            {
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_PUSHED_PARAM_DATA_TOO_LARGE));
            }
            io_parameter.SetInputData(in_data, static_cast<std::int32_t>(in_length));
        }
    }

    ETResultFactory::Execution::Execution(ETResultFactory& io_parent, std::uint32_t in_numParameterSets) :
        m_parent(&io_parent),
        m_numParameterSets(in_numParameterSets)
    {
        // The slot is taken only when it is free, so a refused second execution leaves the first
        // one registered.
        if (nullptr != io_parent.m_currentExecution)
        {
            m_parent = nullptr;
            SETHROW_INVALID_OPR("Execution");
        }
        io_parent.m_currentExecution = this;
    }

    ETResultFactory::Execution::~Execution()
    {
        // Destroying the execution is what frees the factory for the next one. It writes to the
        // parent, so an execution must not outlive its factory. The comparison keeps it from
        // clearing a slot that another execution holds.
        if ((nullptr != m_parent) && (this == m_parent->m_currentExecution))
        {
            m_parent->m_currentExecution = nullptr;
        }
    }

    ETResultFactory::ETResultFactory(
        const Support::SharedPtr<DSIExtExecutorContext>& in_executorContext,
        bool in_rowCountCumulative,
        bool in_resultSetCumulative) :
        m_executorContext(in_executorContext),
        m_rowCountCumulative(in_rowCountCumulative),
        m_resultSetCumulative(in_resultSetCumulative)
    {
        KELVO_ASSERT_MSG(!m_executorContext.IsNull(), "in_executorContext");
    }

    ETResultFactory::~ETResultFactory() = default;

    Support::kelvo_wstring ETResultFactory::GetETreeLog()
    {
        SETHROW_INVALID_OPR("GetETreeLog");
    }

    // Orders the tree so that a node comes after the nodes it depends on, by a depth-first walk
    // with its own stack instead of recursion, so a deep tree does not use up the call stack. If A
    // depends on B and C, and B depends on C, the result is C, B, A.
    std::vector<AENode*> ETResultFactory::TopologicalSort(AENode* in_root)
    {
        KELVO_ASSERT_MSG(nullptr != in_root, "root");
        // IN_PROGRESS marks the nodes that are on the stack now, and DONE those already in the
        // result. Telling the two apart is what separates a cycle from a node shared by several
        // dependents.
        enum class Colour : std::uint8_t
        {
            UNVISITED,
            IN_PROGRESS,
            DONE
        };
        struct NodeState
        {
            std::vector<AENode*> m_operands;
            Colour m_colour = Colour::UNVISITED;
        };

        std::vector<AENode*> treeOrder;
        std::unordered_map<AENode*, NodeState> states;
        AETreeWalker walker(in_root);
        // The tree is walked once in full before sorting, so that the later lookup in states can
        // tell the nodes of this tree from operands outside it.
        while (walker.HasMore())
        {
            AENode* node = walker.GetNext();
            NodeState& state = states[node];
            node->GetDependencies(state.m_operands);
            treeOrder.push_back(node);
        }

        std::vector<AENode*> sorted;
        sorted.reserve(treeOrder.size());
        // One frame per node being visited: the node and the next operand to look at.
        std::vector<std::pair<AENode*, std::size_t>> frames;
        // Starting from the nodes in turn also reaches those that no earlier node names as a
        // dependency.
        for (AENode* start : treeOrder)
        {
            if (Colour::UNVISITED != states[start].m_colour)
            {
                continue;
            }
            states[start].m_colour = Colour::IN_PROGRESS;
            frames.emplace_back(start, 0);
            while (!frames.empty())
            {
                // Both names refer into the frames vector. The emplace_back further down may move
                // its storage, so the operand index has to be advanced before that call, and
                // neither name may be used after it.
                auto& [node, next] = frames.back();
                NodeState& state = states[node];
                if (next >= state.m_operands.size())
                {
                    state.m_colour = Colour::DONE;
                    sorted.push_back(node);
                    frames.pop_back();
                    continue;
                }
                AENode* operand = state.m_operands[next++];
                const auto found = states.find(operand);
                // An operand that the walk did not meet is not part of this tree; it is neither
                // ordered nor returned.
                if (states.end() == found)
                {
                    continue;
                }
                // The operand is still waiting for its own dependencies further down the stack, so
                // the dependencies form a cycle and no valid order exists.
                if (Colour::IN_PROGRESS == found->second.m_colour)
                {
                    AEThrowInvalidAet(AEInvalidAetException(SEMakeSourceParams(__FILE__, __LINE__)));
                }
                if (Colour::UNVISITED == found->second.m_colour)
                {
                    // The mark is set on pushing, not on first being processed, so the cycle test
                    // above sees the node as soon as it is on the stack.
                    found->second.m_colour = Colour::IN_PROGRESS;
                    frames.emplace_back(operand, 0);
                }
            }
        }
        return sorted;
    }

    void ETResultFactory::SetDataNeededAll(AEStatement* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        for (AENamedRelationalExpr* table : in_node->GetDataNeededRelations())
        {
            for (AEColumn* column : table->GetRegisteredColumns())
            {
                // The mark goes to the relation that the column itself names, under that column's
                // number, rather than to the loop's table directly.
                column->GetNamedRelationalExpr()->SetDataNeeded(column->GetColumnNum(), true);
            }
        }
        // When a query sits directly on a table, no operator in between picks out columns, so the
        // table's columns from 0 to count - 1 are marked whether or not they were registered.
        if (AE_NT_STMT_QUERY == in_node->GetNodeType())
        {
            AENode* operand = in_node->GetChild(0);
            if ((nullptr != operand) && (AE_NT_RX_TABLE == operand->GetNodeType()))
            {
                AERelationalExpr* table = operand->GetAsRelationalExpr();
                const std::uint16_t count = table->GetColumnCount();
                for (std::uint16_t column = 0; column < count; ++column)
                {
                    table->SetDataNeeded(column, true);
                }
            }
        }
    }

    void ETResultFactory::SetParameterVariabilty(const std::vector<AEParameter*>& in_parameters, bool in_isVariable)
    {
        for (AEParameter* param : in_parameters)
        {
            KELVO_ASSERT_MSG(nullptr != param, "param");
            param->SetVariability(in_isVariable);
        }
    }

    DSI::IParameterSource* ETResultFactory::GetParameterSource(
        const std::vector<DSI::IParameterSource*>& in_sources,
        std::uint16_t in_paramNumber)
    {
        // The first source with the number wins and null entries are passed over. A missing number
        // raises instead of giving null, so callers use the result without a check.
        for (DSI::IParameterSource* source : in_sources)
        {
            if ((nullptr != source) && (in_paramNumber == source->GetParameterNumber()))
            {
                return source;
            }
        }
        SETHROW_INVALID_ARG();
    }

    void ETResultFactory::UpdateParameters(
        const std::vector<DSI::IParameterSource*>& in_inputParameters,
        const std::vector<DSI::IParameterSource*>& in_outputParameters,
        const DSIExtParameterChunks* in_pushedData,
        bool in_isFirstTime,
        bool in_wasExecutedBefore,
        AEStatement* in_statement)
    {
        KELVO_ASSERT_MSG(nullptr != in_statement, "in_statement");
        // Both branches bring the default markers up to date, as ValidateParameterType also resets
        // them. This has to come before UpdateAEParameters, which reads the markers to decide
        // whether to load a value.
        if (in_isFirstTime)
        {
            ValidateParameterTypes(in_inputParameters, in_outputParameters);
        }
        else
        {
            CheckAndResetDefaultParameters(in_inputParameters, in_outputParameters);
        }
        // Types are taken again whenever the application described a parameter anew, not
        // only the first time: values arrive in the type the application bound.
        const bool refreshTypes = !in_wasExecutedBefore || m_hasDescriptorChanged;
        UpdateAEParameters(in_inputParameters, in_outputParameters, in_pushedData, refreshTypes);

        DSIExtDataEngineContext& context = *m_executorContext->GetDataEngineContext();
        // If no types were taken anew, or the statement has no parameters, the metadata derived
        // earlier still holds and the costlier sort of the tree is spared.
        if (!refreshTypes || context.GetParameters().empty())
        {
            return;
        }
        const std::vector<AENode*> ordered = TopologicalSort(in_statement);
        bool isAfterParameter = false;
        AEDataEngineMetadataContext metadataContext(context);
        for (AENode* node : ordered)
        {
            // Nodes sorted ahead of the first parameter cannot depend on one, so they keep their
            // metadata. For the order constant, parameter, sum, the constant is skipped and the
            // other two are updated; the sum comes last and can build on the parameter's new type.
            isAfterParameter = isAfterParameter || (AE_NT_VX_PARAMETER == node->GetNodeType());
            if (isAfterParameter)
            {
                node->UpdateMetadata(&metadataContext);
            }
        }
    }

    void ETResultFactory::ValidateParameterTypes(
        const std::vector<DSI::IParameterSource*>& in_inputParameters,
        const std::vector<DSI::IParameterSource*>& in_outputParameters)
    {
        const std::vector<AEParameter*>& bound = m_executorContext->GetDataEngineContext()->GetNonDefaultParameters();
        // A source numbered 3 for a statement with two bound parameters raises the error, with 2
        // as the number it reports.
        ForEachBoundSource(in_inputParameters, in_outputParameters, bound, &ValidateParameterType, [&bound] {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_INVALID_NUM_PARAMS), DecimalParameter(bound.size()));
        });
    }

    void ETResultFactory::ValidateParameterType(DSI::IParameterSource* in_paramSource, AEParameter* in_aeParameter)
    {
        KELVO_ASSERT_MSG(nullptr != in_paramSource, "in_paramSource");
        KELVO_ASSERT_MSG(nullptr != in_aeParameter, "!in_dsiParameter.IsNull()");
        const std::int32_t aeDirection = NormalizedDirection(in_aeParameter->GetParameterType());
        const std::int32_t sourceDirection = NormalizedDirection(in_paramSource->GetParameterType());
        // This runs before the directions are compared, so a wrong default is reported ahead of a
        // wrong direction, and the marker may already have changed when a direction mismatch
        // raises.
        CheckAndResetDefaultParameter(in_paramSource, in_aeParameter);
        // An input/output source suits a parameter of any direction. Otherwise the two must agree
        // once normalized: an output source fits a return value, while an input source for it
        // raises.
        if ((sourceDirection == aeDirection) || (DSI::PARAMETER_TYPE_INPUT_OUTPUT == sourceDirection))
        {
            return;
        }
        KELVO_THROW(DSI::DSIException(
            Support::DIAG_INVALID_PARAM_TYPE,
            Support::kelvo_wstring(u"IncompatibleParameterTypes"),
            {Support::kelvo_wstring(std::to_string(in_paramSource->GetParameterNumber()))}));
    }

    void ETResultFactory::CheckAndResetDefaultParameter(DSI::IParameterSource* in_paramSource, AEParameter* in_aeParameter)
    {
        KELVO_ASSERT_MSG(nullptr != in_paramSource, "in_paramSource");
        KELVO_ASSERT_MSG(nullptr != in_aeParameter, "in_aeParameter");
        bool useDefault = in_paramSource->IsInputDefaultValue();
        const std::int32_t direction = in_aeParameter->GetParameterType();
        // An input/output parameter that already uses its default keeps doing so, whatever this
        // source says. It can come up once for its input and once for its output source, and the
        // second could otherwise clear the marker that the first had set.
        if ((DSI::PARAMETER_TYPE_INPUT_OUTPUT == direction) && in_aeParameter->UseDefaultValue())
        {
            useDefault = true;
        }
        else if (useDefault && (DSI::PARAMETER_TYPE_OUTPUT == direction))
        {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_INVALID_DEFAULT_PARAM), ZeroBasedIndex(*in_aeParameter));
        }
        // Both refusals come before the marker is written, so a parameter that raises here keeps
        // its former state.
        if (useDefault && !in_aeParameter->HasDefaultValue())
        {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_PARAM_HAS_NO_DEFAULT), ZeroBasedIndex(*in_aeParameter));
        }
        in_aeParameter->SetUseDefaultValue(useDefault);
        // Execution data, where the parameter has it, carries a marker of its own, which must
        // agree with the parameter's.
        if (ETParameterData* data = in_aeParameter->GetExecutionParameterData())
        {
            data->SetIsDefault(useDefault);
        }
    }

    void ETResultFactory::CheckAndResetDefaultParameters(
        const std::vector<DSI::IParameterSource*>& in_inputParameters,
        const std::vector<DSI::IParameterSource*>& in_outputParameters)
    {
        const std::vector<AEParameter*>& bound = m_executorContext->GetDataEngineContext()->GetNonDefaultParameters();
        // An unknown number is an assertion here rather than an SQL error: UpdateParameters takes
        // this path only after the first time, and the first-time path checks the numbers.
        ForEachBoundSource(in_inputParameters, in_outputParameters, bound, &CheckAndResetDefaultParameter, [] {
            KELVO_ASSERT_MSG(false, "in_aeParameter");
        });
    }

    void ETResultFactory::UpdateAEParameters(
        const std::vector<DSI::IParameterSource*>& in_inputParameters,
        const std::vector<DSI::IParameterSource*>& in_outputParameters,
        const DSIExtParameterChunks* in_pushedData,
        bool in_refreshTypes)
    {
        for (AEParameter* parameter : m_executorContext->GetDataEngineContext()->GetNonDefaultParameters())
        {
            const std::int32_t direction = parameter->GetParameterType();
            const std::uint16_t number = parameter->GetParameterNumber();
            if ((DSI::PARAMETER_TYPE_INPUT == direction) || (DSI::PARAMETER_TYPE_INPUT_OUTPUT == direction))
            {
                DSI::IParameterSource* source = GetParameterSource(in_inputParameters, number);
                if (in_refreshTypes && (nullptr != source->GetMetadata()))
                {
                    // The parameter gets a clone, so it does not share the metadata object that
                    // belongs to the source.
                    parameter->SetMetadata(source->GetMetadata()->Clone());
                }
                const bool isPushed = source->IsPushedValue();
                // A parameter standing as a condition takes only SQL_BIT, so an integer source
                // raises. Nulls, pushed values and sources without metadata are not judged here.
                if (parameter->StandsAsCondition() && !isPushed && !source->IsNull() && (nullptr != source->GetMetadata()) &&
                    (SQL_BIT != source->GetMetadata()->GetSqlType()))
                {
                    // As the server refuses the condition the value makes of it.
                    SETHROW_SQL_ERROR(SESqlError(SE_ERR_INCOMP_TYPE_IN_PREDICATE));
                }
                // No value is loaded when the source asks for the default, or when a pushed source
                // belongs to a parameter that uses its default. The parameter's earlier input data
                // then stays in place, and PourParameterValues does not read it while the default
                // marker is set.
                if (!(isPushed && parameter->UseDefaultValue()) && !source->IsInputDefaultValue())
                {
                    const DSIExtParameterChunk* pushed = FindPushedValue(in_pushedData, number);
                    // A value comes either from the pushed pieces or from the source's own buffer.
                    // The assertions hold the source to the same answer: a piece without the
                    // pushed mark, or the mark without a piece, means the two sides disagree.
                    if (nullptr != pushed)
                    {
                        KELVO_ASSERT_MSG(isPushed, "paramSource->IsPushedValue()");
                        SetInputData(*parameter, pushed->m_data.get(), pushed->m_length);
                    }
                    else
                    {
                        KELVO_ASSERT_MSG(!isPushed, "!paramSource->IsPushedValue()");
                        std::uint32_t length = 0;
                        const void* data = source->IsNull() ? nullptr : source->GetInputData(length);
                        // A null value is passed as a null pointer with length 0, even if
                        // GetInputData wrote some other length.
                        SetInputData(*parameter, data, (nullptr == data) ? 0 : length);
                    }
                }
            }
            // An input/output parameter passes through both blocks, so it needs a source of its
            // number in each list; a missing one raises in GetParameterSource.
            if ((DSI::PARAMETER_TYPE_INPUT_OUTPUT == direction) || (DSI::PARAMETER_TYPE_OUTPUT == direction) ||
                (DSI::PARAMETER_TYPE_RETURN_VALUE == direction))
            {
                DSI::IParameterSource* source = GetParameterSource(in_outputParameters, number);
                // An input/output parameter took its type from the input source above, and the
                // output source must not replace it.
                if (in_refreshTypes && (DSI::PARAMETER_TYPE_INPUT_OUTPUT != direction) && (nullptr != source->GetMetadata()))
                {
                    parameter->SetMetadata(source->GetMetadata()->Clone());
                }
                // The output target is set on every call, not only when types are refreshed, since
                // the source may offer a different one for the next execution.
                parameter->SetOutputData(source->GetSqlDataForOutput());
            }
        }
    }

    void ETResultFactory::CheckParameterSetCount(std::uint32_t in_paramSetCount)
    {
        if (0 == in_paramSetCount)
        {
            SETHROW_INVALID_ARG();
        }
    }

    void ETResultFactory::CheckExecutionToFinish(const Execution* in_execution, bool in_isOfKind)
    {
        if (nullptr == in_execution)
        {
            SETHROW_INVALID_OPR("GetResults");
        }
        KELVO_ASSERT_MSG(in_isOfKind, "execution");
    }

    Support::kelvo_wstring ETResultFactory::TreeLogOf(ETStatement* in_tree)
    {
        if (nullptr == in_tree)
        {
            SETHROW_INVALID_OPR("GetETreeLog");
        }
        return ETTreeLog::GetTreeLog(in_tree);
    }

    std::unique_ptr<ETStatement> ETResultFactory::MaterializeCopy(AEStatement& io_copy, ETKelvoMaterializer& io_materializer) const
    {
        SetDataNeededAll(&io_copy);
        AEKelvoOptimizer(m_executorContext.Get(), 1).Optimize(&io_copy);
        io_copy.Validate();
        // The optimizer may have reshaped the tree, so the marks set before it cannot be relied on
        // to cover the result. The materializer has to see the needs of the final tree.
        SetDataNeededAll(&io_copy);
        std::unique_ptr<ETStatement> materialized = io_materializer.Materialize(&io_copy);
        KELVO_ASSERT_MSG(nullptr != materialized, "!materializedStmt.IsNull()");
        // Values go in last, into the parameter data that the copy holds once it has been
        // materialized.
        PourParameterValues(io_copy);
        return materialized;
    }

    void ETResultFactory::PourParameterValues(AEStatement& io_materialized) const
    {
        const DSIExtDataEngineContext& context = *m_executorContext->GetDataEngineContext();
        for (const auto& [number, data] : io_materialized.GetParameterData())
        {
            const AEParameter* parameter = nullptr;
            // Both lists are searched, the non-default one first, and the first match is kept
            // because later candidates are taken only while parameter is null.
            for (const std::vector<AEParameter*>* list : {&context.GetNonDefaultParameters(), &context.GetDefaultParameters()})
            {
                for (const AEParameter* candidate : *list)
                {
                    if ((nullptr == parameter) && (number == candidate->GetParameterNumber()))
                    {
                        parameter = candidate;
                    }
                }
            }
            KELVO_ASSERT_MSG(nullptr != parameter, "parameter");
            const bool useDefault = parameter->UseDefaultValue();
            data->SetIsDefault(useDefault);
            data->SetOutputData(static_cast<Support::SqlData*>(parameter->GetOutputData()));
            // With the default in use only the marker and the output target are handed over, and
            // the input value in the data is left untouched.
            if (!useDefault)
            {
                std::int32_t length = 0;
                const void* input = parameter->GetInputData(length);
                // The cast keeps the value of lengths stored through SetInputData, which refuses
                // any above 2147483647. A null input is given length 0 whatever GetInputData
                // reported.
                data->SetData(input, (nullptr == input) ? 0 : static_cast<std::uint32_t>(length));
            }
        }
    }

    void ETResultFactory::LogETree(ETStatement* in_node) const
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        const Support::AttributeData* attribute = m_executorContext->GetDataEngineContext()->GetProperty(DEP_LOG_EXECUTION_TREE);
        KELVO_ASSERT_MSG(nullptr != attribute, "attribute");
        // Any setting other than Y ends the method before the tree's text is built, so ordinary
        // runs do not pay for it. The lookup stands outside the try block, so a failure there
        // still reaches the caller.
        if (Support::kelvo_wstring(u"Y") != attribute->GetWStringValue())
        {
            return;
        }
        try
        {
            // Without a log folder the file would land in the application's working folder.
            if (Support::KelvoSettingReader::ReadSetting("LogPath").empty())
            {
                return;
            }
            const kelvo_string text = ETTreeLog::GetTreeLog(in_node).GetAsAnsiString();
            ParseTreeLog log(Support::kelvo_wstring(u"ETree.log"));
            log.LogTrace(FACTORY_NAMESPACE, "ETResultFactory", "LogETree", "ETree %s", ETREE_LOG_RULE);
            std::size_t start = 0;
            // The bound includes text.size() so that the piece after a final line break is logged
            // too. For "a\n" the first pass logs "a" and sets start to 2, the second finds no
            // break, logs an empty line and leaves the loop. An empty text gives one empty line.
            while (start <= text.size())
            {
                const std::size_t end = text.find('\n', start);
                const kelvo_string line = text.substr(start, (kelvo_string::npos == end) ? kelvo_string::npos : end - start);
                // The line is passed as an argument and not as the format, so a percent sign in
                // the tree's text is not read as a conversion.
                log.LogDebug(FACTORY_NAMESPACE, "ETResultFactory", "LogETree", "%s", line.c_str());
                if (kelvo_string::npos == end)
                {
                    break;
                }
                start = end + 1;
            }
        }
        catch (...)
        {
            // A debugging dump must never fail the statement it shows.
        }
    }

    bool ETResultFactory::HasParameters() const
    {
        // Parameters found only in the default list do not count here.
        return !m_executorContext->GetDataEngineContext()->GetNonDefaultParameters().empty();
    }

    bool ETResultFactory::IsDirectExecution() const
    {
        const DSIExtDataEngineFrame* engine = m_executorContext->GetDataEngineContext()->GetDataEngine();
        // A context without a data engine counts as not directly executed.
        return (nullptr != engine) && engine->IsDirectExecute();
    }
}
