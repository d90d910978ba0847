#pragma once

#include <cstddef>
#include <cstdint>

#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class SqlTypeMetadata;
}

namespace Kelvo::SQLEngine
{
    class AEValueList;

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

    /// A procedure call as a relation: its arguments (a value list, its child) and what the
    /// arguments' dynamic parameters learn from the declaration. The procedure node fills in
    /// the declaration and the result columns.
    class AEProcedure : public AERelationalExpr
    {
    public:
        AE_OVERRIDE_CAST(Procedure)

        /// The arguments as written (not owned by the caller).
        virtual AEValueList* GetArguments() const = 0;

        /// The call was written with a return-value placeholder ({? = CALL ...}).
        virtual bool HasReturnValuePlaceholder() const = 0;

        /// The procedure declares a return value (position 0 of its declaration).
        virtual bool DeclaresReturnValue() const = 0;

        /// The type an argument at the declared position is expected to have (not owned).
        virtual const Support::SqlTypeMetadata* GetExpectedArgumentMetadata(std::size_t in_position) const = 0;

        virtual AEDeclaredParameter GetDeclaredParameter(std::size_t in_position) const = 0;

    protected:
        AEProcedure() = default;
        AEProcedure(const AEProcedure&) = default;
    };
}
