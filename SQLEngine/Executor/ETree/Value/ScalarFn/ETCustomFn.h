#pragma once

#include <vector>

#include "SQLEngine/DSIExt/DSIExtCustomFunctions.h"
#include "SQLEngine/DSIExt/DSIExtParameterValue.h"
#include "SQLEngine/Executor/ETree/Value/ScalarFn/ETScalarFn.h"
#include "Support/SharedPtr.h"

namespace Kelvo::SQLEngine
{
    /// A scalar function the data engine supplies: executed once per row, at the first piece
    /// of the row's value; later pieces are served from that execution.
    class ETCustomFn : public ETScalarFn
    {
    public:
        /// The argument count must equal the function's input count.
        ETCustomFn(const Support::SharedPtr<DSIExtCustomScalarFunction>& in_scalarFn, ETValueListPtr in_arguments);

        std::size_t GetChildCount() const override
        {
            return m_arguments->GetChildCount();
        }

        ETNode* GetChild(std::size_t in_index) override
        {
            return m_arguments->GetChild(in_index);
        }

        Support::kelvo_wstring GetLogString() const override;

        void Open() override
        {
            m_arguments->Open();
        }

        void Close() override
        {
            m_arguments->Close();
        }

        bool IsOpen() const override
        {
            return m_arguments->IsOpen();
        }

        void Reset() override
        {
            m_arguments->Reset();
        }

        bool RetrieveData(ETDataRequest& io_request) override;

    private:
        Support::SharedPtr<DSIExtCustomScalarFunction> m_scalarFn;
        ETValueListPtr m_arguments;
        std::vector<DSIExtParameterValue> m_inputs;
    };
}
