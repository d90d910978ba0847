#pragma once

#include <cstdint>

#include "Support/TypedDataWrapper/DataRequest.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class SqlTypeMetadata;
}

namespace Kelvo::SQLEngine
{
    class ETValueExpr;

    /// One argument value handed from the execution tree to the data engine (procedure,
    /// native query, custom function): a request of the parameter's type, the expression
    /// that supplies it and the parameter's type index with the variable-length and long
    /// types folded onto their fixed base type.
    class DSIExtParameterValue
    {
    public:
        /// in_expression is not owned; null for a return value (which is a default).
        DSIExtParameterValue(Support::SqlTypeMetadata* in_type, ETValueExpr* in_expression, bool in_isDefault);

        virtual ~DSIExtParameterValue() = default;

        /// Reads the whole current value of the expression into the request; false when it
        /// is NULL or the parameter has no expression.
        bool Retrieve();

        Support::DataRequest& GetRequest()
        {
            return m_request;
        }

        ETValueExpr* GetExpression() const
        {
            return m_expression;
        }

        std::int32_t GetTypeIndex() const
        {
            return m_typeIndex;
        }

        bool IsDefault() const
        {
            return m_isDefault;
        }

        /// The type index of in_type with VARCHAR and LONGVARCHAR as CHAR, the wide and
        /// binary forms alike, DECIMAL as NUMERIC and FLOAT as DOUBLE.
        static std::int32_t NormalizedTypeIndex(const Support::SqlTypeMetadata& in_type);

    private:
        Support::DataRequest m_request;
        ETValueExpr* m_expression;
        std::int32_t m_typeIndex;
        bool m_isDefault;
    };

    /// A parameter value with the parameter's name.
    class DSIExtNamedParameterValue : public DSIExtParameterValue
    {
    public:
        DSIExtNamedParameterValue(Support::kelvo_wstring in_name, Support::SqlTypeMetadata* in_type, ETValueExpr* in_expression) :
            DSIExtParameterValue(in_type, in_expression, false),
            m_name(std::move(in_name))
        {
        }

        const Support::kelvo_wstring& GetName() const
        {
            return m_name;
        }

    private:
        Support::kelvo_wstring m_name;
    };
}
