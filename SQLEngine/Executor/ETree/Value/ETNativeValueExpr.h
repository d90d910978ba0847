#pragma once

#include <memory>
#include <vector>

#include "SQLEngine/DSIExt/DSIExtNativeResultSet.h"
#include "SQLEngine/Executor/ETree/Value/ETValueExpr.h"
#include "SQLEngine/Executor/ETree/Value/ETValueList.h"
#include "Support/SharedPtr.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::SQLEngine
{
    /// A value the data engine computes itself from the statement's parameter values: each
    /// Open hands the current values to a new evaluator.
    class ETNativeValueExpr : public ETValueExpr
    {
    public:
        /// in_metadata: one type per parameter (not owned; they outlive the node); the names
        /// are as many as the parameters. SEInvalidArgumentException otherwise.
        ETNativeValueExpr(
            const Support::SharedPtr<DSIExtNativeValue>& in_nativeValue,
            std::vector<Support::SqlTypeMetadata*> in_metadata,
            ETValueListPtr in_arguments,
            std::vector<Support::kelvo_wstring> in_names);

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_NATIVE_VALUE_EXPR;
        }

        std::size_t GetChildCount() const override
        {
            return m_arguments->GetChildCount();
        }

        ETNode* GetChild(std::size_t in_index) override
        {
            return m_arguments->GetChild(in_index);
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETNativeValueExpr");
        }

        /// SELogicErrorException when already open.
        void Open() override;

        void Close() override
        {
            m_arguments->Close();
            m_isOpen = false;
        }

        bool IsOpen() const override
        {
            return m_isOpen;
        }

        void Reset() override
        {
            m_arguments->Reset();
        }

        bool RetrieveData(ETDataRequest& io_request) override;

        const ETNativeValueExpr* GetAsNativeValueExpr() const override
        {
            return this;
        }

        ETNativeValueExpr* GetAsNativeValueExpr() override
        {
            return this;
        }

        /// Whether the native value can deliver in_expected; the type it will deliver is kept.
        bool NegotiateMetadata(const Support::SqlTypeMetadata& in_expected);

        /// The type the value is delivered in, as the last NegotiateMetadata settled it; null
        /// before.
        Support::SqlTypeMetadata* GetDeliveredMetadata() const
        {
            return m_delivered.get();
        }

    private:
        Support::SharedPtr<DSIExtNativeValue> m_nativeValue;
        std::vector<Support::SqlTypeMetadata*> m_metadata;
        ETValueListPtr m_arguments;
        std::vector<Support::kelvo_wstring> m_names;
        std::unique_ptr<DSIExtNativeValueEvaluator> m_evaluator;
        std::unique_ptr<Support::SqlTypeMetadata> m_delivered;
        bool m_isOpen = false;
    };
}
