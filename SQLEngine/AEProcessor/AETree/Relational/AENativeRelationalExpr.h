#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DSI/DSIResultSetColumns.h"
#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"
#include "Support/SharedPtr.h"

namespace Kelvo::SQLEngine
{
    class DSIExtNativeResultSet;
    class DSIExtNativeValue;

    /// The values passed to native text: bound as parameters with their types and names,
    /// never written into the text.
    struct AENativeParameters
    {
        /// The values; null for a node built without a passing clause at all.
        std::unique_ptr<AEValueList> m_values;
        /// One type per value (null while not known), in value order.
        std::vector<std::unique_ptr<Support::SqlTypeMetadata>> m_metadata;
        /// One name per value, empty for an unnamed one.
        std::vector<Support::kelvo_wstring> m_names;

        AENativeParameters() = default;
        AENativeParameters(AENativeParameters&&) = default;
        AENativeParameters& operator=(AENativeParameters&&) = default;

        /// Deep copies, the values parented by in_parent.
        AENativeParameters Copy(AENode* in_parent) const;

        /// The types as the null-metadata check reads them.
        std::vector<Support::SqlTypeMetadata*> GetMetadata() const;

        /// The value list as the one child: SEInvalidOperationException ("GetChild") without
        /// one, SEInvalidArgumentException for another index than 0.
        AENode* GetChild(std::uint32_t in_index, const char* in_unit) const;
    };

    /// A whole query in the data source's own dialect used as a table. Its columns are
    /// those the builder declared or, without declarations, those the data engine's native
    /// result set reports.
    class AENativeRelationalExpr : public AERelationalExpr
    {
    public:
        /// in_columns may be empty (the result set then gives the columns) but not null.
        AENativeRelationalExpr(
            const Support::SharedPtr<DSIExtNativeResultSet>& in_resultSet,
            AENativeParameters in_parameters,
            std::unique_ptr<DSI::DSIResultSetColumns> in_columns);

        ~AENativeRelationalExpr() override;

        void AcceptVisitor(AENodeVisitor& in_visitor) override;
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_RX_NATIVE)

        Support::kelvo_wstring GetLogString() const override;

        AE_OVERRIDE_CAST(NativeRelationalExpr)

        /// 1 with a parameter list, else 0.
        std::uint32_t GetChildCount() const override;
        const AENode* GetChild(std::uint32_t in_index) const override;
        AENode* GetChild(std::uint32_t in_index) override;
        void GetDependencies(std::vector<AENode*>& io_dependencies) override;

        /// InvalidAET without columns.
        std::uint16_t GetColumnCount() const override;
        DSI::IColumn* GetColumn(std::uint16_t in_column) const override;

        /// Assertion for a column past the flags.
        void SetDataNeeded(std::uint16_t in_column, bool in_isNeeded) override;

        /// The result set, the parameter list and the columns must be present (InvalidAET),
        /// and every parameter typed (InvalidSqlTypeSpecified).
        void Validate() override;

        /// SEInvalidOperationException ("GetNativeResultSet") without one.
        const Support::SharedPtr<DSIExtNativeResultSet>& GetNativeResultSet() const;

        bool HasParamList() const
        {
            return static_cast<bool>(m_parameters.m_values);
        }

        /// SEInvalidOperationException ("GetChild") without one.
        AEValueList* GetParamList() const;

        std::vector<Support::SqlTypeMetadata*> GetParamMetadata() const
        {
            return m_parameters.GetMetadata();
        }

        const std::vector<Support::kelvo_wstring>& GetParamNames() const
        {
            return m_parameters.m_names;
        }

        const std::vector<bool>& GetDataNeededColumns() const
        {
            return m_dataNeededCols;
        }

        bool AreColumnsFromResultSet() const
        {
            return m_columnsFromResultSet;
        }

        /// Asks the result set again for its columns when it gives them. The new collection
        /// is checked before the old one goes: none, or a count other than a known one
        /// before, raises SELogicErrorException and leaves the node as it was (a native
        /// query must not change its width between preparation and execution).
        void SetColumns();

        /// Before an execution: the result set completes the parameter types, then the
        /// columns are asked for again.
        void RefreshForExecution();

    private:
        AENativeRelationalExpr(const AENativeRelationalExpr& in_other);

        AENativeParameters m_parameters;
        Support::SharedPtr<DSIExtNativeResultSet> m_resultSet;
        std::unique_ptr<DSI::DSIResultSetColumns> m_columns;
        std::vector<bool> m_dataNeededCols;
        bool m_columnsFromResultSet;
    };

    /// An expression in the data source's own dialect used as a value.
    class AENativeValueExpr : public AEValueExpr
    {
    public:
        AENativeValueExpr(
            const Support::SharedPtr<DSIExtNativeValue>& in_value,
            const Support::SqlTypeMetadata& in_resultMetadata,
            AENativeParameters in_parameters);

        ~AENativeValueExpr() override;

        void AcceptVisitor(AENodeVisitor& in_visitor) override;
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_VX_NATIVE)

        Support::kelvo_wstring GetLogString() const override;

        std::uint32_t GetChildCount() const override;
        const AENode* GetChild(std::uint32_t in_index) const override;
        AENode* GetChild(std::uint32_t in_index) override;
        void GetDependencies(std::vector<AENode*>& io_dependencies) override;

        /// The value object, the parameter list and the result type must be present
        /// (InvalidAET), and every parameter typed.
        void Validate() override;

        /// SEInvalidOperationException ("GetNativeValue") without one.
        Support::SharedPtr<DSIExtNativeValue> GetNativeValue() const;

        bool HasParamList() const
        {
            return static_cast<bool>(m_parameters.m_values);
        }

        AEValueList* GetParamList() const;

        std::vector<Support::SqlTypeMetadata*> GetParamMetadata() const
        {
            return m_parameters.GetMetadata();
        }

        const std::vector<Support::kelvo_wstring>& GetParamNames() const
        {
            return m_parameters.m_names;
        }

        /// The native value fills in the parameter types still unknown (once the types of
        /// the dynamic parameters are); nothing without parameters.
        void DescribeParameterTypes();

    private:
        AENativeValueExpr(const AENativeValueExpr& in_other);

        AENativeParameters m_parameters;
        Support::SharedPtr<DSIExtNativeValue> m_value;
    };
}
