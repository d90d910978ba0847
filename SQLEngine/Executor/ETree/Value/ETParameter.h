/*
 * Puts a dynamic parameter into an expression tree as a leaf whose state lives in a shared
 * ETParameterData. Reading the value, the default flag, listener registration and the output data
 * all go through that one object, so nodes built over the same data see each other's changes.
 */
#pragma once

#include "SQLEngine/Common/ETParameterData.h"
#include "SQLEngine/Executor/ETree/ETCacheInvalidationListener.h"
#include "SQLEngine/Executor/ETree/Value/ETValueExpr.h"
#include "Support/SharedPtr.h"

namespace Kelvo::SQLEngine
{
    /// A dynamic parameter in a tree: reads the value that the statement's shared parameter
    /// data holds for this execution.
    class ETParameter : public ETValueExpr
    {
    public:
        /// Assertion failure "!m_data.IsNull()" for null data.
        explicit ETParameter(Support::SharedPtr<ETParameterData> in_data);

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_PARAMETER;
        }

        std::size_t GetChildCount() const override
        {
            return 0;
        }

        /// A leaf: SEInvalidArgumentException.
        ETNode* GetChild(std::size_t in_index) override;

        Support::kelvo_wstring GetLogString() const override;

        bool RetrieveData(ETDataRequest& io_request) override
        {
            return m_data->RetrieveData(io_request);
        }

        const ETParameter* GetAsParameter() const override
        {
            return this;
        }

        ETParameter* GetAsParameter() override
        {
            return this;
        }

        virtual bool IsDefault() const
        {
            return m_data->UseDefaultValue();
        }

        // Changes the shared data, not this node alone: any other holder of the same pointer then
        // reads the new flag.
        void SetIsDefault(bool in_isDefault)
        {
            m_data->SetIsDefault(in_isDefault);
        }

        void RegisterCacheInvalidationListener(ETCacheInvalidationListener* in_listener)
        {
            m_data->RegisterCacheInvalidationListener(in_listener);
        }

        Support::SqlData* GetOutputData() const
        {
            return m_data->GetOutputData();
        }

        const Support::SharedPtr<ETParameterData>& GetData() const
        {
            return m_data;
        }

    private:
        // Asserted non-null by the constructor and not reassigned here, which is why the methods
        // dereference it unchecked.
        Support::SharedPtr<ETParameterData> m_data;
    };
}
