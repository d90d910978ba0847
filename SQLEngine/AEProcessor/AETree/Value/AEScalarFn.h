#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "SQLEngine/AEProcessor/AEBuilder/AEScalarFnMetadataFactory.h"
#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"

namespace Kelvo::SQLEngine
{
    class DSIExtCustomScalarFunction;

    /// A call of a function of the engine's own catalogue (the ODBC scalar functions, CAST,
    /// CONVERT, or a function known only by its name, id 92). It knows its result type and
    /// the type in which it expects each argument, and recomputes both when its arguments'
    /// types change (a parameter argument receiving its type).
    class AEScalarFn : public AEValueExpr
    {
    public:
        /// The argument list may be null; the argument types are moved out of
        /// io_argumentMetadata, or are those in_unmadeArguments makes from in_metadata when
        /// first read. The column metadata (supplied or not) ends unnamed, with a NULL name.
        AEScalarFn(
            const Support::kelvo_wstring& in_name,
            std::int32_t in_functionId,
            std::unique_ptr<Support::SqlTypeMetadata> in_metadata,
            std::unique_ptr<DSI::DSIColumnMetadata> in_colMetadata,
            std::unique_ptr<AEValueList> in_arguments,
            std::vector<std::unique_ptr<Support::SqlTypeMetadata>>& io_argumentMetadata,
            const AEScalarFnUnmadeArguments& in_unmadeArguments = AEScalarFnUnmadeArguments());

        ~AEScalarFn() override;

        void AcceptVisitor(AENodeVisitor& in_visitor) override;
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_VX_SCALAR_FN)

        /// "AEScalarFn: " and the function name.
        Support::kelvo_wstring GetLogString() const override;

        /// 1 with arguments, else 0.
        std::uint32_t GetChildCount() const override;

        /// Index 0 is the argument list: SEInvalidOperationException ("GetChild") without
        /// arguments; another index SEInvalidArgumentException.
        const AENode* GetChild(std::uint32_t in_index) const override;
        AENode* GetChild(std::uint32_t in_index) override;

        void GetDependencies(std::vector<AENode*>& io_dependencies) override;

        /// Same id; functions known by name only (76) are equal when their names are equal
        /// without regard to case. Arguments are compared by IsEquivalent.
        bool IsEqual(const AENode* in_another) const override;

        /// Types the call again through the scalar function catalogue; the node takes the new
        /// types only when the result differs in SQL type, signedness or length. Refusals of
        /// the catalogue pass through and leave the node as it was.
        void UpdateMetadata(AEMetadataContext* in_context) override;

        AE_OVERRIDE_CAST(ScalarFn)

        /// SEInvalidOperationException on a plain scalar function; a cast returns itself.
        virtual const AECastFn* GetAsCastFn() const;
        virtual AECastFn* GetAsCastFn();

        /// SEInvalidArgumentException for null, SEInvalidOperationException ("SetArguments")
        /// when the node has arguments already.
        void SetArguments(std::unique_ptr<AEValueList> in_arguments);

        /// The name as written (the column name of the call stays NULL).
        const Support::kelvo_wstring& GetFunctionName() const
        {
            return m_functionName;
        }

        std::int32_t GetScalarFnId() const
        {
            return m_functionId;
        }

        /// Null for a call without arguments.
        AEValueList* GetArguments() const
        {
            return m_arguments.get();
        }

        /// The type in which the function expects each argument, in argument order.
        std::vector<const Support::SqlTypeMetadata*> GetArgumentMetadata() const;

        /// The result type, which may be changed through the pointer: the argument types still
        /// unmade are made first, from the result type as the catalogue made it.
        Support::SqlTypeMetadata* GetMetadata() const override;

        /// The result type where only read; makes no argument type. As GetMetadata while the
        /// type is not known.
        const Support::SqlTypeMetadata& ReadResultType() const
        {
            return m_typeMetadata ? *m_typeMetadata : *AEValueExpr::GetMetadata();
        }

        bool HasMoreThanTwoArgs() const
        {
            return m_hasMoreThanTwoArgs;
        }

        /// The record once made, else the unnamed defaults it would be made from.
        const DSI::DSIColumnMetadata& ReadColumnMetadata() const override
        {
            return ColumnAttributes();
        }

    protected:
        AEScalarFn(const AEScalarFn& in_other);

        /// Unnamed, with a NULL name: a call keeps no record of its own until one is asked for
        /// or the catalogue gives it one.
        const DSI::DSIColumnMetadata& DefaultColumnMetadata() const override;

    private:
        /// Keeps the catalogue's record if it gave one, and leaves the record kept unnamed.
        /// (In line: the constructor's common road.)
        void TakeColumnRecord(std::unique_ptr<DSI::DSIColumnMetadata> in_record)
        {
            if (in_record)
            {
                m_colMetadata = std::move(in_record);
            }
            if (m_colMetadata)
            {
                m_colMetadata->m_unnamed = true;
                m_colMetadata->m_name = Support::kelvo_wstring();
            }
        }

        /// Makes the argument types left unmade.
        void MakeArgumentTypes() const;

        Support::kelvo_wstring m_functionName;
        std::int32_t m_functionId;
        std::unique_ptr<AEValueList> m_arguments;
        /// Made when first read, or when the result type is handed out for change.
        mutable std::vector<std::unique_ptr<Support::SqlTypeMetadata>> m_argumentMetadata;
        mutable AEScalarFnUnmadeArguments m_unmadeArguments;
        bool m_hasMoreThanTwoArgs;
    };

    /// CAST: a scalar function that also carries a format text (empty when none was given).
    class AECastFn : public AEScalarFn
    {
    public:
        AECastFn(
            const Support::kelvo_wstring& in_name,
            std::int32_t in_functionId,
            std::unique_ptr<Support::SqlTypeMetadata> in_metadata,
            std::unique_ptr<DSI::DSIColumnMetadata> in_colMetadata,
            std::unique_ptr<AEValueList> in_arguments,
            std::vector<std::unique_ptr<Support::SqlTypeMetadata>>& io_argumentMetadata,
            const Support::kelvo_wstring& in_format);

        void AcceptVisitor(AENodeVisitor& in_visitor) override;
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_VX_CAST_FN)

        /// "AECastFn: ", then, with a format, FORMAT: and the format quoted with its double
        /// quotes doubled.
        Support::kelvo_wstring GetLogString() const override;

        /// The scalar-function equality and the same format, compared case-sensitively.
        bool IsEqual(const AENode* in_another) const override;

        const AECastFn* GetAsCastFn() const override
        {
            return this;
        }

        AECastFn* GetAsCastFn() override
        {
            return this;
        }

        const Support::kelvo_wstring& GetFormat() const
        {
            return m_format;
        }

        virtual void SetFormat(const Support::kelvo_wstring& in_format);

    private:
        AECastFn(const AECastFn& in_other) = default;

        Support::kelvo_wstring m_format;
    };

    /// A call of a scalar function the data engine supplies; the function object names and
    /// types it.
    class AECustomScalarFn : public AEValueExpr
    {
    public:
        /// The arguments may be null. The node keeps a reference to the function.
        AECustomScalarFn(const Support::SharedPtr<DSIExtCustomScalarFunction>& in_function, std::unique_ptr<AEValueList> in_arguments);

        ~AECustomScalarFn() override;

        void AcceptVisitor(AENodeVisitor& in_visitor) override;
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_VX_CUSTOM_SCALAR_FN)

        /// "AECustomScalarFn: " and the function name.
        Support::kelvo_wstring GetLogString() const override;

        std::uint32_t GetChildCount() const override;
        const AENode* GetChild(std::uint32_t in_index) const override;
        AENode* GetChild(std::uint32_t in_index) override;
        void GetDependencies(std::vector<AENode*>& io_dependencies) override;

        /// The same name, exactly, and functions expecting the same number of arguments.
        bool IsEqual(const AENode* in_another) const override;

        /// Gives the function its arguments' current types; a changed result type is taken.
        void UpdateMetadata(AEMetadataContext* in_context) override;

        AE_OVERRIDE_CAST(CustomScalarFn)

        void SetArguments(std::unique_ptr<AEValueList> in_arguments);

        const Support::kelvo_wstring& GetFunctionName() const
        {
            return m_functionName;
        }

        AEValueList* GetArguments() const
        {
            return m_arguments.get();
        }

        const Support::SharedPtr<DSIExtCustomScalarFunction>& GetFunction() const
        {
            return m_function;
        }

        /// The function's expected argument types.
        std::vector<const Support::SqlTypeMetadata*> GetArgumentMetadata() const;

    private:
        AECustomScalarFn(const AECustomScalarFn& in_other);

        Support::kelvo_wstring m_functionName;
        Support::SharedPtr<DSIExtCustomScalarFunction> m_function;
        std::unique_ptr<AEValueList> m_arguments;
    };
}
