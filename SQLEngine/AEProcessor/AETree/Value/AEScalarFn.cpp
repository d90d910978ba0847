/*
 * Implements the expression-tree nodes for calls of the engine's own scalar functions, for CAST,
 * and for functions the data engine supplies. A node owns one argument list, which it shows to
 * tree walks as its single child and whose parent is the node itself. Catalogue calls get their
 * types from AEScalarFnMetadataFactory and can put off making the argument types until they are
 * read; custom calls ask the function object they share with their copies. When argument types
 * change, UpdateMetadata types the call again. The helpers in the unnamed namespace hold the rules
 * on argument lists that both class families follow.
 */
#include "SQLEngine/AEProcessor/AETree/Value/AEScalarFn.h"

#include "SQLEngine/AEProcessor/AEBuilder/AEScalarFnMetadataFactory.h"
#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/DSIExt/DSIExtCustomFunctions.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;
    using Support::SqlTypeMetadata;

    namespace
    {
        // The unit names go into the helpers below, so a refusal raised in shared code still names
        // the class it was raised for.
        constexpr const char* SCALAR_FN_UNIT = "AEScalarFn";
        constexpr const char* CUSTOM_SCALAR_FN_UNIT = "AECustomScalarFn";

        /// The one child of a function call: its argument list.
        const AENode* ArgumentChild(const std::unique_ptr<AEValueList>& in_arguments, std::uint32_t in_index, const char* in_unit)
        {
            // The index is checked before the list: index 1 on a node without arguments is an
            // invalid argument, while index 0 on the same node is an invalid operation.
            if (0 != in_index)
            {
                PS_THROW_INVALID_ARG(in_unit);
            }
            if (!in_arguments)
            {
                PS_THROW_INVALID_OPR("GetChild", in_unit);
            }
            return in_arguments.get();
        }

        /// Installs a first argument list, parented by in_owner.
        void InstallArguments(std::unique_ptr<AEValueList>& io_slot, std::unique_ptr<AEValueList> in_arguments, AENode* in_owner, const char* in_unit)
        {
            // Both refusals come before the parent is set, so a refused list never points at this
            // node. The list was passed by value and is destroyed with the exception.
            if (!in_arguments)
            {
                PS_THROW_INVALID_ARG(in_unit);
            }
            if (io_slot)
            {
                PS_THROW_INVALID_OPR("SetArguments", in_unit);
            }
            in_arguments->SetParent(in_owner);
            io_slot = std::move(in_arguments);
        }

        // Deep copy of an argument list for a copied node, null for null. The copy's parent is set
        // to the new node, so that walking up from the copied arguments does not lead elsewhere.
        std::unique_ptr<AEValueList> CloneArguments(const std::unique_ptr<AEValueList>& in_arguments, AENode* in_owner)
        {
            if (!in_arguments)
            {
                return nullptr;
            }
            std::unique_ptr<AEValueList> copy(in_arguments->CloneList());
            copy->SetParent(in_owner);
            return copy;
        }

        /// The types of the arguments as they stand, in argument order.
        std::vector<const SqlTypeMetadata*> ArgumentTypes(const AEValueList* in_arguments)
        {
            std::vector<const SqlTypeMetadata*> types;
            // A call without arguments gives an empty vector, not a refusal. The pointers are
            // borrowed from the argument nodes and must not outlive them.
            if (nullptr != in_arguments)
            {
                types.reserve(in_arguments->GetSize());
                for (std::size_t index = 0; index < in_arguments->GetSize(); ++index)
                {
                    types.push_back(in_arguments->GetElement(index)->GetMetadata());
                }
            }
            return types;
        }

        // Decides whether a retyped call takes its new types. With no current type the answer is
        // true, so a first typing is taken; after that a length going from 10 to 20 counts as a
        // change, and so does signed becoming unsigned at the same length.
        bool ResultTypeDiffers(const SqlTypeMetadata* in_current, const SqlTypeMetadata& in_new)
        {
            return (nullptr == in_current) || (in_current->GetSqlType() != in_new.GetSqlType()) ||
                   (in_current->IsUnsigned() != in_new.IsUnsigned()) || (in_current->GetLength() != in_new.GetLength());
        }
    }

    // m_hasMoreThanTwoArgs is read from in_arguments in the initializer list, before the body
    // moves the list away: two arguments give false, three give true.
    AEScalarFn::AEScalarFn(
        const kelvo_wstring& in_name,
        std::int32_t in_functionId,
        std::unique_ptr<SqlTypeMetadata> in_metadata,
        std::unique_ptr<DSI::DSIColumnMetadata> in_colMetadata,
        std::unique_ptr<AEValueList> in_arguments,
        std::vector<std::unique_ptr<SqlTypeMetadata>>& io_argumentMetadata,
        const AEScalarFnUnmadeArguments& in_unmadeArguments)
        : AEValueExpr(ColumnRecord::ON_DEMAND),
          m_functionName(in_name),
          m_functionId(in_functionId),
          m_unmadeArguments(in_unmadeArguments),
          m_hasMoreThanTwoArgs(in_arguments && (2 < in_arguments->GetSize()))
    {
        // Argument types come either ready made or as a recipe, not both. The recipe works from
        // the result type, so that type has to be present.
        KELVO_ASSERT((0 == m_unmadeArguments.m_count) || (in_metadata && io_argumentMetadata.empty()));
        if (in_arguments)
        {
            // SetArguments' work past its refusals: the list is there and the new node has none.
            in_arguments->SetParent(this);
            m_arguments = std::move(in_arguments);
            // Asked of m_arguments, because in_arguments is null after the move.
            SetContainsParameter(m_arguments->ContainsParameter());
        }
        SetTypeMetadata(std::move(in_metadata));
        TakeColumnRecord(std::move(in_colMetadata));
        // Nothing is in the new node's list yet: a swap takes the types and leaves the
        // caller's list empty, with no pass over either list.
        m_argumentMetadata.swap(io_argumentMetadata);
    }

    // The base copies the result type; the argument list and the argument types are cloned here,
    // so the two nodes can be retyped apart. Only the address of the new node is used while its
    // arguments are cloned, as their parent.
    AEScalarFn::AEScalarFn(const AEScalarFn& in_other)
        : AEValueExpr(in_other),
          m_functionName(in_other.m_functionName),
          m_functionId(in_other.m_functionId),
          m_arguments(CloneArguments(in_other.m_arguments, this)),
          m_unmadeArguments(in_other.m_unmadeArguments),
          m_hasMoreThanTwoArgs(in_other.m_hasMoreThanTwoArgs)
    {
        // Types still unmade are made from the copy's result type, a copy of the same one.
        m_argumentMetadata.reserve(in_other.m_argumentMetadata.size());
        for (const std::unique_ptr<SqlTypeMetadata>& metadata : in_other.m_argumentMetadata)
        {
            // A null entry stays a null entry, so that position i still answers for argument i.
            m_argumentMetadata.push_back(metadata ? metadata->Clone() : nullptr);
        }
    }

    AEScalarFn::~AEScalarFn() = default;

    const DSI::DSIColumnMetadata& AEScalarFn::DefaultColumnMetadata() const
    {
        // Never destroyed: nodes may outlive the statics of the process at exit.
        static const DSI::DSIColumnMetadata* const s_unnamed = [] {
            auto* record = new DSI::DSIColumnMetadata();
            record->m_unnamed = true;
            record->m_name = kelvo_wstring();
            return record;
        }();
        // One shared record serves the nodes that hold none of their own. It is built on the first
        // call, and the language makes that initialization happen once even with several threads.
        return *s_unnamed;
    }

    void AEScalarFn::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitScalarFn(this);
    }

    AENode* AEScalarFn::Clone() const
    {
        return new AEScalarFn(*this);
    }

    kelvo_wstring AEScalarFn::GetLogString() const
    {
        return kelvo_wstring(AEGetNodeLogText(AE_NT_VX_SCALAR_FN)) + m_functionName;
    }

    std::uint32_t AEScalarFn::GetChildCount() const
    {
        return m_arguments ? 1 : 0;
    }

    const AENode* AEScalarFn::GetChild(std::uint32_t in_index) const
    {
        return ArgumentChild(m_arguments, in_index, SCALAR_FN_UNIT);
    }

    AENode* AEScalarFn::GetChild(std::uint32_t in_index)
    {
        // The const is added by the helper alone: the node holds its list through a pointer to
        // non-const, so casting it away here is well defined.
        return const_cast<AENode*>(ArgumentChild(m_arguments, in_index, SCALAR_FN_UNIT));
    }

    void AEScalarFn::GetDependencies(std::vector<AENode*>& io_dependencies)
    {
        if (m_arguments)
        {
            io_dependencies.push_back(m_arguments.get());
        }
    }

    // GetNodeType is virtual, so a plain call and a cast differ here even under the same id. The
    // kind check also has to precede the casts below it.
    bool AEScalarFn::IsEqual(const AENode* in_another) const
    {
        KELVO_ASSERT_MSG(in_another, "in_another");
        if (GetNodeType() != in_another->GetNodeType())
        {
            return false;
        }
        const AEScalarFn& other = *in_another->GetAsValueExpr()->GetAsScalarFn();
        // A call known by name equals only another such call, with names compared without regard
        // to case. If just the other one is by name, the ids differ and the last line answers
        // false.
        if (AE_SCALAR_FN_BY_NAME == m_functionId)
        {
            return (AE_SCALAR_FN_BY_NAME == other.m_functionId) && AEUtils::NamesEqual(m_functionName, other.m_functionName, false);
        }
        return m_functionId == other.m_functionId;
    }

    void AEScalarFn::UpdateMetadata(AEMetadataContext* in_context)
    {
        // Making and validating both happen before a member is touched, so an exception from
        // either leaves the node with its old types.
        AEScalarFnTypes types = AEScalarFnMetadataFactory::MakeNodeMetadata(in_context, m_functionName, m_functionId, m_arguments.get());
        AEScalarFnMetadataFactory::ValidateMetadata(in_context, m_functionName, m_functionId, m_arguments.get());
        KELVO_ASSERT(types.m_result);
        // An unchanged result also keeps the present argument types and column record; the freshly
        // made ones are dropped.
        if (!ResultTypeDiffers(m_typeMetadata.get(), *types.m_result))
        {
            return;
        }
        // These are replaced together: argument types still unmade are made from the result type,
        // so a recipe must not be left beside a result type it was not meant for.
        SetTypeMetadata(std::move(types.m_result));
        TakeColumnRecord(std::move(types.m_column));
        m_argumentMetadata = std::move(types.m_arguments);
        m_unmadeArguments = types.m_unmadeArguments;
    }

    // Throws instead of returning null, so a caller has to know from the node type that it holds a
    // cast before asking.
    const AECastFn* AEScalarFn::GetAsCastFn() const
    {
        PS_THROW_INVALID_OPR("GetAsCastFn", SCALAR_FN_UNIT);
    }

    AECastFn* AEScalarFn::GetAsCastFn()
    {
        PS_THROW_INVALID_OPR("GetAsCastFn", SCALAR_FN_UNIT);
    }

    void AEScalarFn::SetArguments(std::unique_ptr<AEValueList> in_arguments)
    {
        InstallArguments(m_arguments, std::move(in_arguments), this, SCALAR_FN_UNIT);
        // Runs after the list is installed and reads it from the member. If InstallArguments
        // refuses, this flag keeps its earlier value.
        SetContainsParameter(m_arguments->ContainsParameter());
    }

    // Const, yet it fills the mutable list: the first read of a const node may write to it.
    void AEScalarFn::MakeArgumentTypes() const
    {
        if (0 != m_unmadeArguments.m_count)
        {
            // The result type is as the catalogue made it: it is handed out for change only
            // through GetMetadata, which makes these first, and replaced only with them.
            KELVO_ASSERT(m_typeMetadata);
            m_unmadeArguments.MakeAll(*m_typeMetadata, m_argumentMetadata);
        }
    }

    SqlTypeMetadata* AEScalarFn::GetMetadata() const
    {
        MakeArgumentTypes();
        return AEValueExpr::GetMetadata();
    }

    // The pointers belong to the node and stay good until UpdateMetadata replaces the list or the
    // node is destroyed. A null entry is passed on as null.
    std::vector<const SqlTypeMetadata*> AEScalarFn::GetArgumentMetadata() const
    {
        MakeArgumentTypes();
        std::vector<const SqlTypeMetadata*> metadata;
        metadata.reserve(m_argumentMetadata.size());
        for (const std::unique_ptr<SqlTypeMetadata>& entry : m_argumentMetadata)
        {
            metadata.push_back(entry.get());
        }
        return metadata;
    }

    // Gives the base no recipe for unmade arguments, so the types a cast expects for its arguments
    // have to come in through io_argumentMetadata.
    AECastFn::AECastFn(
        const kelvo_wstring& in_name,
        std::int32_t in_functionId,
        std::unique_ptr<SqlTypeMetadata> in_metadata,
        std::unique_ptr<DSI::DSIColumnMetadata> in_colMetadata,
        std::unique_ptr<AEValueList> in_arguments,
        std::vector<std::unique_ptr<SqlTypeMetadata>>& io_argumentMetadata,
        const kelvo_wstring& in_format)
        : AEScalarFn(in_name, in_functionId, std::move(in_metadata), std::move(in_colMetadata), std::move(in_arguments), io_argumentMetadata),
          m_format(in_format)
    {
    }

    void AECastFn::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitCastFn(this);
    }

    AENode* AECastFn::Clone() const
    {
        return new AECastFn(*this);
    }

    kelvo_wstring AECastFn::GetLogString() const
    {
        kelvo_wstring text(AEGetNodeLogText(AE_NT_VX_CAST_FN));
        // A null format and an empty one log alike, as the bare node text.
        if (m_format.IsNull() || (0 == m_format.GetLength()))
        {
            return text;
        }
        std::u16string quoted;
        const std::u16string format = m_format.GetAsPlatformWString();
        // Doubling the inner quotes keeps the end of the format recognizable: a"b is logged as
        // FORMAT: "a""b".
        for (char16_t unit : format)
        {
            quoted.push_back(unit);
            if (u'"' == unit)
            {
                quoted.push_back(unit);
            }
        }
        return text + kelvo_wstring(u"FORMAT: \"") + kelvo_wstring(quoted) + kelvo_wstring(u"\"");
    }

    bool AECastFn::IsEqual(const AENode* in_another) const
    {
        KELVO_ASSERT_MSG(in_another, "in_another");
        // Checked first because GetAsCastFn throws on a plain scalar function. The base comparison
        // afterwards covers the function id or name.
        if (AE_NT_VX_CAST_FN != in_another->GetNodeType())
        {
            return false;
        }
        const AECastFn& other = *in_another->GetAsValueExpr()->GetAsScalarFn()->GetAsCastFn();
        return AEScalarFn::IsEqual(in_another) && (m_format == other.m_format);
    }

    // Changes the text alone; the types of the cast are not worked out again.
    void AECastFn::SetFormat(const kelvo_wstring& in_format)
    {
        m_format = in_format;
    }

    AECustomScalarFn::AECustomScalarFn(const Support::SharedPtr<DSIExtCustomScalarFunction>& in_function, std::unique_ptr<AEValueList> in_arguments)
        : m_function(in_function)
    {
        // Has to come first, since the name and the result type are both read from the function
        // object.
        if (m_function.IsNull())
        {
            PS_THROW_INVALID_ARG(CUSTOM_SCALAR_FN_UNIT);
        }
        m_function->GetName(m_functionName);
        // SetArguments refuses null, so a call without arguments skips it and keeps a null list.
        if (in_arguments)
        {
            SetArguments(std::move(in_arguments));
        }
        // The node takes its own clone, so a change made through the node's type does not reach
        // the function's result type.
        SetTypeMetadata(m_function->GetResultMetadata()->Clone());
        // The base is built without ColumnRecord::ON_DEMAND, unlike in AEScalarFn, and this line
        // relies on the column record being there already.
        m_colMetadata->m_collatingCoercibility = 0;
    }

    // The function object is shared with the source node, while the arguments are cloned and
    // parented to the copy.
    AECustomScalarFn::AECustomScalarFn(const AECustomScalarFn& in_other)
        : AEValueExpr(in_other),
          m_functionName(in_other.m_functionName),
          m_function(in_other.m_function),
          m_arguments(CloneArguments(in_other.m_arguments, this))
    {
        // Replaces the type the base copied with the function's result type as it stands now.
        SetTypeMetadata(m_function->GetResultMetadata()->Clone());
    }

    AECustomScalarFn::~AECustomScalarFn() = default;

    void AECustomScalarFn::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitCustomScalarFn(this);
    }

    AENode* AECustomScalarFn::Clone() const
    {
        return new AECustomScalarFn(*this);
    }

    kelvo_wstring AECustomScalarFn::GetLogString() const
    {
        return kelvo_wstring(AEGetNodeLogText(AE_NT_VX_CUSTOM_SCALAR_FN)) + m_functionName;
    }

    std::uint32_t AECustomScalarFn::GetChildCount() const
    {
        return m_arguments ? 1 : 0;
    }

    const AENode* AECustomScalarFn::GetChild(std::uint32_t in_index) const
    {
        return ArgumentChild(m_arguments, in_index, CUSTOM_SCALAR_FN_UNIT);
    }

    AENode* AECustomScalarFn::GetChild(std::uint32_t in_index)
    {
        return const_cast<AENode*>(ArgumentChild(m_arguments, in_index, CUSTOM_SCALAR_FN_UNIT));
    }

    void AECustomScalarFn::GetDependencies(std::vector<AENode*>& io_dependencies)
    {
        if (m_arguments)
        {
            io_dependencies.push_back(m_arguments.get());
        }
    }

    bool AECustomScalarFn::IsEqual(const AENode* in_another) const
    {
        KELVO_ASSERT_MSG(in_another, "in_another");
        if (AE_NT_VX_CUSTOM_SCALAR_FN != in_another->GetNodeType())
        {
            return false;
        }
        const AECustomScalarFn& other = *in_another->GetAsValueExpr()->GetAsCustomScalarFn();
        // Compares the number of arguments the functions expect, not the sizes of the lists given
        // in the calls. The argument expressions themselves play no part.
        return (m_functionName == other.m_functionName) && (GetArgumentMetadata().size() == other.GetArgumentMetadata().size());
    }

    void AECustomScalarFn::UpdateMetadata(AEMetadataContext* /* in_context */)
    {
        // The function object does the typing and keeps the result; the node clones it when the
        // function answers true and otherwise keeps the type it has.
        if (m_function->UpdateMetadata(ArgumentTypes(m_arguments.get()), false))
        {
            SetTypeMetadata(m_function->GetResultMetadata()->Clone());
        }
    }

    void AECustomScalarFn::SetArguments(std::unique_ptr<AEValueList> in_arguments)
    {
        InstallArguments(m_arguments, std::move(in_arguments), this, CUSTOM_SCALAR_FN_UNIT);
        SetContainsParameter(m_arguments->ContainsParameter());
    }

    std::vector<const SqlTypeMetadata*> AECustomScalarFn::GetArgumentMetadata() const
    {
        // These types belong to the function object, not to the node, so nodes sharing one
        // function get the same answer.
        return m_function->GetArgumentMetadata();
    }
}
