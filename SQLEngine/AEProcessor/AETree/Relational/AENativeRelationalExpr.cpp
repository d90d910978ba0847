/*
 * Implements two tree nodes for native text of the data source, one used as a table and one as a
 * value, with the parameter bundle they share. Each node takes over the bundle at construction and
 * becomes the parent of its value list, which is its single child when present. The table node
 * keeps columns and data-needed flags in step: either the builder declares the columns, or
 * SetColumns takes them from the native result set, at construction and again in
 * RefreshForExecution. Clones copy values, types and columns deeply but share the native object.
 */
#include "SQLEngine/AEProcessor/AETree/Relational/AENativeRelationalExpr.h"

#include "DSI/DSIColumnMetadata.h"
#include "DSI/DSIResultSetColumn.h"
#include "SQLEngine/AEProcessor/AETree/AEInvalidAetException.h"
#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/Common/SELogicErrorException.h"
#include "SQLEngine/DSIExt/DSIExtNativeResultSet.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;
    using Support::SqlTypeMetadata;

    namespace
    {
        // The unit names go into the errors raised here, so a failure in the shared
        // AENativeParameters code still tells which of the two nodes asked.
        constexpr const char* NATIVE_RELATION_UNIT = "AENativeRelationalExpr";
        constexpr const char* NATIVE_VALUE_UNIT = "AENativeValueExpr";

        // Callers pass their own __LINE__, because the macro used in here would report this line
        // for every failure. They also rely on the call not returning: code after a failed check
        // dereferences the pointer that was checked.
        [[noreturn]] void ThrowInvalidAet(const char* in_unit, int in_line)
        {
            AEThrowInvalidAet(AEInvalidAetException(SEMakeSourceParams(in_unit, in_line)));
        }

        // Each column is built anew over cloned type and column metadata, in the same order, so
        // positions stay valid in the copy and neither collection depends on the other's lifetime.
        // A null collection gives null.
        std::unique_ptr<DSI::DSIResultSetColumns> CopyColumns(const DSI::DSIResultSetColumns* in_columns)
        {
            if (nullptr == in_columns)
            {
                return nullptr;
            }
            auto copy = std::make_unique<DSI::DSIResultSetColumns>(true);
            for (std::uint16_t index = 0; index < in_columns->GetColumnCount(); ++index)
            {
                const DSI::IColumn& column = *in_columns->GetColumn(index);
                copy->AddColumn(std::make_unique<DSI::DSIResultSetColumn>(column.GetMetadata()->Clone(), column.GetColumnMetadata()->Clone()));
            }
            return copy;
        }
    }

    AENativeParameters AENativeParameters::Copy(AENode* in_parent) const
    {
        AENativeParameters copy;
        if (m_values)
        {
            // CloneList hands over a raw pointer that the unique_ptr takes at once. Without a list
            // the copy has none either, so HasParamList answers the same for a clone.
            copy.m_values.reset(m_values->CloneList());
            copy.m_values->SetParent(in_parent);
        }
        copy.m_metadata.reserve(m_metadata.size());
        for (const std::unique_ptr<SqlTypeMetadata>& metadata : m_metadata)
        {
            // Types not known yet are kept as null entries rather than skipped, otherwise the
            // following types would slide onto the wrong values.
            copy.m_metadata.push_back(metadata ? metadata->Clone() : nullptr);
        }
        copy.m_names = m_names;
        return copy;
    }

    // Gives borrowed pointers in value order, null entries included. They stay valid only while
    // m_metadata keeps the entries they come from, so they should not be held across a change of
    // the parameter types.
    std::vector<SqlTypeMetadata*> AENativeParameters::GetMetadata() const
    {
        std::vector<SqlTypeMetadata*> metadata;
        metadata.reserve(m_metadata.size());
        for (const std::unique_ptr<SqlTypeMetadata>& entry : m_metadata)
        {
            metadata.push_back(entry.get());
        }
        return metadata;
    }

    AENode* AENativeParameters::GetChild(std::uint32_t in_index, const char* in_unit) const
    {
        // The index is checked before the list, so without a list index 1 is still an invalid
        // argument, while index 0 is an invalid operation.
        if (0 != in_index)
        {
            PS_THROW_INVALID_ARG(in_unit);
        }
        if (!m_values)
        {
            PS_THROW_INVALID_OPR("GetChild", in_unit);
        }
        return m_values.get();
    }

    // The initializers build on each other in the order the members are declared. A null
    // in_columns becomes an empty collection, whose count then sizes the flags and decides who
    // owns the column layout: two declared columns give two false flags and m_columnsFromResultSet
    // false, none gives no flags and true.
    AENativeRelationalExpr::AENativeRelationalExpr(
        const Support::SharedPtr<DSIExtNativeResultSet>& in_resultSet,
        AENativeParameters in_parameters,
        std::unique_ptr<DSI::DSIResultSetColumns> in_columns)
        : m_parameters(std::move(in_parameters)),
          m_resultSet(in_resultSet),
          m_columns(in_columns ? std::move(in_columns) : std::make_unique<DSI::DSIResultSetColumns>(true)),
          m_dataNeededCols(m_columns->GetColumnCount(), false),
          m_columnsFromResultSet(0 == m_columns->GetColumnCount())
    {
        if (m_parameters.m_values)
        {
            m_parameters.m_values->SetParent(this);
        }
        // Without a result set the node can still be built, but no columns are fetched, and
        // Validate rejects it later.
        if (!m_resultSet.IsNull())
        {
            SetColumns();
        }
    }

    // Reached through Clone. The result set is shared with the source node, while the parameter
    // values are cloned and parented to the new node. Since m_columnsFromResultSet is copied too,
    // a clone refreshes its columns under the same rule as its source.
    AENativeRelationalExpr::AENativeRelationalExpr(const AENativeRelationalExpr& in_other)
        : AERelationalExpr(in_other),
          m_parameters(in_other.m_parameters.Copy(this)),
          m_resultSet(in_other.m_resultSet),
          m_columns(CopyColumns(in_other.m_columns.get())),
          m_dataNeededCols(in_other.m_dataNeededCols),
          m_columnsFromResultSet(in_other.m_columnsFromResultSet)
    {
    }

    AENativeRelationalExpr::~AENativeRelationalExpr() = default;

    void AENativeRelationalExpr::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitNativeRelationalExpr(this);
    }

    AENode* AENativeRelationalExpr::Clone() const
    {
        return new AENativeRelationalExpr(*this);
    }

    kelvo_wstring AENativeRelationalExpr::GetLogString() const
    {
        return kelvo_wstring(AEGetNodeLogText(AE_NT_RX_NATIVE));
    }

    std::uint32_t AENativeRelationalExpr::GetChildCount() const
    {
        // Has to agree with GetChild, which throws for index 0 when there is no list.
        return HasParamList() ? 1U : 0U;
    }

    const AENode* AENativeRelationalExpr::GetChild(std::uint32_t in_index) const
    {
        return m_parameters.GetChild(in_index, NATIVE_RELATION_UNIT);
    }

    AENode* AENativeRelationalExpr::GetChild(std::uint32_t in_index)
    {
        return m_parameters.GetChild(in_index, NATIVE_RELATION_UNIT);
    }

    void AENativeRelationalExpr::GetDependencies(std::vector<AENode*>& io_dependencies)
    {
        if (HasParamList())
        {
            io_dependencies.push_back(m_parameters.m_values.get());
        }
    }

    std::uint16_t AENativeRelationalExpr::GetColumnCount() const
    {
        if (!m_columns)
        {
            ThrowInvalidAet(NATIVE_RELATION_UNIT, __LINE__);
        }
        return m_columns->GetColumnCount();
    }

    DSI::IColumn* AENativeRelationalExpr::GetColumn(std::uint16_t in_column) const
    {
        if (!m_columns)
        {
            ThrowInvalidAet(NATIVE_RELATION_UNIT, __LINE__);
        }
        return m_columns->GetColumn(in_column);
    }

    void AENativeRelationalExpr::SetDataNeeded(std::uint16_t in_column, bool in_isNeeded)
    {
        // The flags are sized from the column count at construction and resized in SetColumns, so
        // this bound is the column count as well.
        KELVO_ASSERT_MSG(in_column < m_dataNeededCols.size(), "in_column < m_dataNeededCols.size()");
        m_dataNeededCols[in_column] = in_isNeeded;
    }

    void AENativeRelationalExpr::Validate()
    {
        // A node without a parameter list can be built but does not pass here; a list that is
        // present satisfies this test whatever its size.
        if (m_resultSet.IsNull() || !HasParamList() || !m_columns)
        {
            ThrowInvalidAet(NATIVE_RELATION_UNIT, __LINE__);
        }
        AEUtils::CheckNativeParameterForNullMetadata(m_parameters.GetMetadata());
        AENode::Validate();
    }

    const Support::SharedPtr<DSIExtNativeResultSet>& AENativeRelationalExpr::GetNativeResultSet() const
    {
        if (m_resultSet.IsNull())
        {
            PS_THROW_INVALID_OPR("GetNativeResultSet", NATIVE_RELATION_UNIT);
        }
        return m_resultSet;
    }

    AEValueList* AENativeRelationalExpr::GetParamList() const
    {
        // The cast holds because the single child is the value list itself. A missing list raises
        // the error of GetChild, so the result is not null.
        return static_cast<AEValueList*>(m_parameters.GetChild(0, NATIVE_RELATION_UNIT));
    }

    void AENativeRelationalExpr::SetColumns()
    {
        // Columns declared by the builder are final, and the result set is not asked at all.
        if (!m_columnsFromResultSet)
        {
            return;
        }
        const std::uint16_t before = m_columns->GetColumnCount();
        std::unique_ptr<DSI::DSIResultSetColumns> columns = GetNativeResultSet()->GetColumns(m_parameters.m_values.get());
        // A count of 0 before means that no width is known yet, so the first answer may have any
        // width. After an answer of 3 columns, a later answer of 4 raises the error, and the
        // members are still untouched at that point.
        if (!columns || ((0 != before) && (before != columns->GetColumnCount())))
        {
            KELVO_THROW(SELogicErrorException(SEMakeSourceParams(NATIVE_RELATION_UNIT, __LINE__)));
        }
        m_columns = std::move(columns);
        // Resizing keeps the flags already set. From 0 to 3 columns it adds three false flags; on
        // a refresh with the same width it changes nothing.
        m_dataNeededCols.resize(m_columns->GetColumnCount(), false);
    }

    void AENativeRelationalExpr::RefreshForExecution()
    {
        // Without a list the whole refresh is skipped, the columns included.
        if (!HasParamList())
        {
            return;
        }
        GetNativeResultSet()->UpdateParameterMetadata(m_parameters.m_metadata, false);
        SetColumns();
    }

    AENativeValueExpr::AENativeValueExpr(
        const Support::SharedPtr<DSIExtNativeValue>& in_value,
        const SqlTypeMetadata& in_resultMetadata,
        AENativeParameters in_parameters)
        : m_parameters(std::move(in_parameters)), m_value(in_value)
    {
        // The metadata is cloned because the argument is only a reference to the caller's object.
        SetTypeMetadata(in_resultMetadata.Clone());
        if (m_parameters.m_values)
        {
            m_parameters.m_values->SetParent(this);
            // The flag is taken from the list once, at construction. Without a list it is left as
            // the base class set it.
            SetContainsParameter(m_parameters.m_values->ContainsParameter());
        }
    }

    AENativeValueExpr::AENativeValueExpr(const AENativeValueExpr& in_other)
        : AEValueExpr(in_other), m_parameters(in_other.m_parameters.Copy(this)), m_value(in_other.m_value)
    {
    }

    AENativeValueExpr::~AENativeValueExpr() = default;

    void AENativeValueExpr::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitNativeValueExpr(this);
    }

    AENode* AENativeValueExpr::Clone() const
    {
        return new AENativeValueExpr(*this);
    }

    kelvo_wstring AENativeValueExpr::GetLogString() const
    {
        return kelvo_wstring(AEGetNodeLogText(AE_NT_VX_NATIVE));
    }

    std::uint32_t AENativeValueExpr::GetChildCount() const
    {
        return HasParamList() ? 1U : 0U;
    }

    const AENode* AENativeValueExpr::GetChild(std::uint32_t in_index) const
    {
        return m_parameters.GetChild(in_index, NATIVE_VALUE_UNIT);
    }

    AENode* AENativeValueExpr::GetChild(std::uint32_t in_index)
    {
        return m_parameters.GetChild(in_index, NATIVE_VALUE_UNIT);
    }

    void AENativeValueExpr::GetDependencies(std::vector<AENode*>& io_dependencies)
    {
        if (HasParamList())
        {
            io_dependencies.push_back(m_parameters.m_values.get());
        }
    }

    void AENativeValueExpr::Validate()
    {
        // Unlike the table node, this one needs a result type in place of columns.
        if (m_value.IsNull() || !HasParamList() || !m_typeMetadata)
        {
            ThrowInvalidAet(NATIVE_VALUE_UNIT, __LINE__);
        }
        AEUtils::CheckNativeParameterForNullMetadata(m_parameters.GetMetadata());
        AENode::Validate();
    }

    Support::SharedPtr<DSIExtNativeValue> AENativeValueExpr::GetNativeValue() const
    {
        if (m_value.IsNull())
        {
            PS_THROW_INVALID_OPR("GetNativeValue", NATIVE_VALUE_UNIT);
        }
        return m_value;
    }

    AEValueList* AENativeValueExpr::GetParamList() const
    {
        return static_cast<AEValueList*>(m_parameters.GetChild(0, NATIVE_VALUE_UNIT));
    }

    void AENativeValueExpr::DescribeParameterTypes()
    {
        // Testing the list first matters: GetNativeValue throws without a value object, and a node
        // without parameters should not get that far.
        if (HasParamList())
        {
            GetNativeValue()->UpdateParameterMetadata(m_parameters.m_metadata, false);
        }
    }
}
