#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "SQLEngine/AEProcessor/AETree/AEExprTemplates.h"
#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"

namespace Kelvo::Support
{
    class SqlTypeMetadata;
}

namespace Kelvo::SQLEngine
{
    class DSIExtDataEngineContext;
    class ETParameterData;

    /// The parameter number of a placeholder that stands for a procedure parameter's
    /// default value.
    inline constexpr std::uint16_t AE_DEFAULT_VALUE_PARAMETER_NUMBER = 65535;

    /// A dynamic parameter ("?") of a statement or a procedure call. Its type is not written:
    /// it is inferred, on first use, from where it stands (comparison operand, IN list,
    /// INSERT value, procedure argument, TOP count ...). The executor gives it the input data
    /// of each execution and, for output parameters, the target of the value.
    class AEParameter : public AETerminalExprT<AEValueExpr>
    {
    public:
        /// Reads the literal length limits of the connection and the widening property of
        /// the data engine. SEInvalidArgumentException for number 0, and for 65535 unless it
        /// stands for a default value. The context must be present (assertion).
        AEParameter(std::uint16_t in_paramNumber, bool in_useDefaultValue, DSIExtDataEngineContext* in_context);

        ~AEParameter() override;

        void AcceptVisitor(AENodeVisitor& in_visitor) override;

        /// An exact copy, the executor's data and flags included.
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_VX_PARAMETER)

        Support::kelvo_wstring GetLogString() const override;

        /// The same number and direction.
        bool IsEqual(const AENode* in_another) const override;

        AE_OVERRIDE_CAST(Parameter)

        /// The inferred type, computed on first use.
        Support::SqlTypeMetadata* GetMetadata() const override;

        /// Replaces the type (the application's parameter types override the inferred
        /// ones); SEInvalidArgumentException for null.
        void SetMetadata(std::unique_ptr<Support::SqlTypeMetadata> in_metadata);

        /// 1-based, in the order the parser numbered the markers.
        std::uint16_t GetParameterNumber() const
        {
            return m_paramNumber;
        }

        /// The ODBC direction: 1 input, 2 input/output, 4 output, 5 return value.
        std::int32_t GetParameterType() const
        {
            return m_parameterType;
        }

        /// The nullability the parameter's description reports: 1 (nullable) unless an
        /// INSERT column says otherwise.
        std::int32_t GetNullable() const
        {
            return m_nullable;
        }

        /// Overrides the reported nullability (the application's description of the
        /// parameter).
        void SetNullable(std::int32_t in_nullable)
        {
            m_nullable = in_nullable;
        }

        /// Whether the marker stands alone as a condition: a truth value, which the server
        /// takes bound as one (or NULL) and refuses bound as any other type.
        bool StandsAsCondition() const
        {
            return m_standsAsCondition;
        }

        void SetStandsAsCondition()
        {
            m_standsAsCondition = true;
        }

        bool IsDefaultValuePlaceholder() const
        {
            return AE_DEFAULT_VALUE_PARAMETER_NUMBER == m_paramNumber;
        }

        /// Whether a declared procedure parameter gave the parameter a name.
        bool IsNamed() const
        {
            return !IsUnnamed();
        }

        bool HasDefaultValue() const
        {
            return m_hasDefault;
        }

        void SetHasDefaultValue(bool in_hasDefault)
        {
            m_hasDefault = in_hasDefault;
        }

        /// The application's input value (not owned) for the current execution.
        void SetInputData(const void* in_data, std::int32_t in_length);

        /// CannotQueryParameterValueDuringPassdown while operations are passed down.
        const void* GetInputData(std::int32_t& out_length) const;

        void SetOutputData(void* in_target)
        {
            m_outputData = in_target;
        }

        void* GetOutputData() const
        {
            return m_outputData;
        }

        void SetUseDefaultValue(bool in_useDefault)
        {
            m_useDefaultValue = in_useDefault;
        }

        /// CannotQueryParameterValueDuringPassdown while operations are passed down.
        bool UseDefaultValue() const;

        void SetVariability(bool in_isVariable)
        {
            m_isVariable = in_isVariable;
        }

        /// The execution datum of the parameter's number (the statement's, shared with every
        /// execution parameter of that number), attached by the materializer; null before.
        /// Cached expressions over the parameter register with it. A copy keeps it.
        ETParameterData* GetExecutionParameterData() const
        {
            return m_executionParameterData.Get();
        }

        void SetExecutionParameterData(Support::SharedPtr<ETParameterData> in_data);

    private:
        /// What a neighbouring operand tells the parameter.
        struct Sibling
        {
            const Support::SqlTypeMetadata* m_metadata;
            std::int32_t m_nullable;
            bool m_isCaseSensitive;
        };

        AEParameter(const AEParameter& in_other);

        void InitializeMetadata();

        /// The type, nullability and case-sensitivity of the operand next to the parameter;
        /// nothing when none has a type to give. The walk up the tree is a loop.
        std::optional<Sibling> GetSiblingMetadata(const AENode* in_node, const AENode* in_from) const;

        /// The rule of a value list reached from in_from.
        std::optional<Sibling> GetListSiblingMetadata(const AENode* in_list, const AENode* in_from, const AENode*& io_nextNode, const AENode*& io_nextFrom) const;

        void AdoptProcedureArgument(const AENode& in_procedure);
        void AdoptInsertValue(const AENode& in_insert);

        /// The expected type of the argument position the parameter holds; INTEGER when the
        /// function does not give one.
        void AdoptFunctionArgument(const AENode& in_function);

        /// The first THEN result that is not a parameter, else the ELSE result unless it is
        /// one (or absent).
        std::optional<Sibling> GetCaseResultMetadata(const AENode& in_whenClauses, const AEValueExpr* in_elseClause) const;

        /// A copy of the type, widened to the connection's literal limits when asked.
        void Adopt(const Support::SqlTypeMetadata& in_type);

        std::int32_t m_parameterType = 1;
        const void* m_inputData = nullptr;
        void* m_outputData = nullptr;
        std::uint16_t m_paramNumber;
        std::int32_t m_inputLength = 0;
        std::uint32_t m_maxCharLength = 0;
        std::uint32_t m_maxBinaryLength = 0;
        std::int32_t m_nullable = 1;
        bool m_hasDefault = false;
        bool m_useDefaultValue;
        bool m_isVariable = false;
        bool m_widenToMaximum = false;
        bool m_standsAsCondition = false;
        Support::SharedPtr<ETParameterData> m_executionParameterData;
    };

    using AEParameterPtr = Support::SharedPtr<AEParameter>;
}
