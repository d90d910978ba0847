#pragma once

namespace Kelvo::Support
{
    class ISqlToSqlConverter;
    class IWarningListener;
    class SqlData;
}

namespace Kelvo::SQLEngine
{
    /// The face of a conversion node that its consumers use to go the other way: a holder of
    /// the node's target type and a converter from that type back to the operand's.
    class ETConvertBase
    {
    public:
        virtual ~ETConvertBase() = default;

        /// A holder of the target type, made once and kept by the node.
        virtual Support::SqlData* GetSqlData() = 0;

        /// The converter from the target type to the operand's type, made once, kept by the
        /// node.
        virtual Support::ISqlToSqlConverter* GetInputConverter() = 0;

        virtual Support::IWarningListener* GetWarningListener() = 0;
    };
}
