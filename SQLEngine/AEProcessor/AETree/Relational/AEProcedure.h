#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"
#include "Support/SharedPtr.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::DSI
{
    class IResult;
}

namespace Kelvo::Support
{
    class SqlTypeMetadata;
}

namespace Kelvo::SQLEngine
{
    class DSIExtProcedure;

    /// What a declared parameter of a procedure tells the argument that feeds it.
    struct AEDeclaredParameter
    {
        bool m_hasDefault = false;
        /// The ODBC direction: 1 input, 2 input/output, 4 output, 5 return value.
        std::int32_t m_parameterType = 1;
        bool m_isCaseSensitive = false;
        /// NULL when the declaration has no name.
        Support::kelvo_wstring m_name;
    };

    /// A stored-procedure call as a relation: the data engine's procedure, the arguments as
    /// written (its one child, including the {? = ...} placeholder) and the columns of the
    /// procedure's current result set. The arguments are checked against the declaration
    /// while the node is built.
    class AEProcedure : public AERelationalExpr
    {
    public:
        /// The arguments may be null (a call without a list). DuplicateParameterIndex,
        /// InvalidParameterIndex, InvalidReturnValueIndex, InvalidDefaultParam for a bad
        /// declaration; InvalidNumberProcedureParameters, DefaultSpecForNonDefaultParam,
        /// InvalidOutputParameter, InvalidNumberStoredProcedureResults for a call that does
        /// not fit it.
        AEProcedure(
            const Support::SharedPtr<DSIExtProcedure>& in_procedure,
            std::unique_ptr<AEValueList> in_arguments,
            bool in_hasReturnValuePlaceholder);

        ~AEProcedure() override;

        void AcceptVisitor(AENodeVisitor& in_visitor) override;

        /// Shares the procedure; the copy is not validated again.
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_RX_PROCEDURE)

        Support::kelvo_wstring GetLogString() const override;

        AE_OVERRIDE_CAST(Procedure)

        /// 1 with an argument list (even an empty one), else 0.
        std::uint32_t GetChildCount() const override;
        const AENode* GetChild(std::uint32_t in_index) const override;
        AENode* GetChild(std::uint32_t in_index) override;
        void GetDependencies(std::vector<AENode*>& io_dependencies) override;

        /// The columns of the current result set; AEInvalidAetException for a row count.
        std::uint16_t GetColumnCount() const override;
        DSI::IColumn* GetColumn(std::uint16_t in_column) const override;

        /// A procedure fetches its whole result.
        void SetDataNeeded(std::uint16_t in_column, bool in_isNeeded) override;

        void Validate() override;

        /// SEInvalidOperationException ("GetProcedure") without one.
        DSIExtProcedure* GetProcedure() const;

        /// The arguments as written (not owned by the caller); SEInvalidOperationException
        /// ("GetArguments") without a list.
        virtual AEValueList* GetArguments() const;

        bool HasArguments() const
        {
            return m_arguments && (0 < m_arguments->GetSize());
        }

        /// SEInvalidArgumentException for null; SEInvalidOperationException ("SetArguments")
        /// over a list with entries. An empty list is replaced.
        void SetArguments(std::unique_ptr<AEValueList> in_arguments);

        /// One type per declared parameter, by parameter index (owned by the node).
        const std::vector<std::unique_ptr<Support::SqlTypeMetadata>>& GetExpectedArgMetadata() const
        {
            return m_expectedArgMetadata;
        }

        DSI::IResult* GetCurrentResult() const;

        /// The call was written with a return-value placeholder ({? = CALL ...}).
        virtual bool HasReturnValuePlaceholder() const;

        /// The procedure declares a return value (its first declared parameter).
        virtual bool DeclaresReturnValue() const;

        /// The type an argument for the declared parameter index is expected to have (not
        /// owned); null past the declaration.
        virtual const Support::SqlTypeMetadata* GetExpectedArgumentMetadata(std::size_t in_position) const;

        /// The declared parameter of the index; the defaults of an input parameter past the
        /// declaration.
        virtual AEDeclaredParameter GetDeclaredParameter(std::size_t in_position) const;

    protected:
        /// For stand-ins that answer the declaration themselves.
        AEProcedure() = default;

        AEProcedure(const AEProcedure& in_other);

    private:
        void InitializeExpectedArgMetadata();

        std::unique_ptr<AEValueList> m_arguments;
        Support::SharedPtr<DSIExtProcedure> m_procedure;
        std::vector<std::unique_ptr<Support::SqlTypeMetadata>> m_expectedArgMetadata;
        bool m_hasReturnValuePlaceholder = false;
    };
}
