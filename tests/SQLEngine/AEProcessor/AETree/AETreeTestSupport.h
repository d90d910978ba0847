/*
 * Gives tree tests ready-made values and control over the type coercions and conversions the
 * engine uses. The fixture's constructor installs a maker on the engine; when the context is first
 * asked for its provider, the maker builds a CountingProvider, which keeps raw pointers to the
 * handler and conversions it creates. Handler() and Conversions() trigger that request themselves,
 * so a test can call them without any setup. Tests then set the public fields of those objects to
 * choose their answers and read the call counts back.
 */
#pragma once

// Fixtures of the expression-tree node tests: a column-like value of a chosen type, a
// coercion handler that answers for one chosen pair of types and counts every call, the
// provider that installs it (and a conversion table that can refuse INTEGER to CHAR), and an
// engine fixture whose context has them.

#include <sqlext.h>

#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "SQLEngine/AEProcessor/AETree/AEExprTemplates.h"
#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Value/AELiteral.h"
#include "SQLEngine/DSIExt/DSIExtCustomBehaviorProvider.h"
#include "SQLEngine/DSIExt/DSIExtDefaultHandlers.h"
#include "SQLEngine/DSIExt/DSIExtSupportedConversions.h"
#include "SQLEngine/DSIExt/DSIExtTestSupport.h"
#include "SQLEngine/Parser/PSParseTypes.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"
#include "Support/TypedDataWrapper/ValueTestHelpers.h"

namespace KelvoTest
{
    namespace AE = Kelvo::SQLEngine;
    using Kelvo::Support::SqlTypeMetadata;

    /// A value standing for a table column: a name, a type and column attributes. Two are
    /// equal when their names are.
    class TestColumn : public AE::AETerminalExprT<AE::AEValueExpr>
    {
    public:
        // Name and label start out equal. The coercion hooks that mark their result change only
        // the label, so a test can tell an adjusted result from an untouched one.
        TestColumn(const char16_t* in_name, std::unique_ptr<SqlTypeMetadata> in_metadata)
        {
            SetTypeMetadata(std::move(in_metadata));
            m_colMetadata->m_name = kelvo_wstring(in_name);
            m_colMetadata->m_label = kelvo_wstring(in_name);
            m_colMetadata->m_unnamed = false;
        }

        // Goes to the visitor's default method, so visitors need no method for this test type.
        void AcceptVisitor(AE::AENodeVisitor& in_visitor) override
        {
            in_visitor.DefaultVisit(this);
        }

        // The caller owns the copy. The copy constructor is private, so code outside the class has
        // to copy through here.
        AE::AENode* Clone() const override
        {
            return new TestColumn(*this);
        }

        // The node reports the kind of a column although its class is not AEColumn, so code that
        // casts by kind must not be given one.
        AE_NODE_KIND_IS(AE::AE_NT_VX_COLUMN)

        kelvo_wstring GetLogString() const override
        {
            return kelvo_wstring(u"TestColumn: ") + GetName();
        }

        // The base comparison runs first, and the name is read only from a node that it accepted.
        // This override adds nothing but the name, so a difference in length or column attributes
        // is not looked at here.
        bool IsEqual(const AE::AENode* in_another) const override
        {
            return AE::AENode::IsEqual(in_another) && (in_another->GetAsValueExpr()->GetName() == GetName());
        }

        // Gives a test write access to the attributes after construction. The reference is valid
        // as long as the node is.
        Kelvo::DSI::DSIColumnMetadata& ColumnMetadata()
        {
            return *m_colMetadata;
        }

        SqlTypeMetadata& Metadata()
        {
            return *m_typeMetadata;
        }

        // Marks the node as containing a parameter without an AEParameter in the tree.
        void SetParameterFlag()
        {
            SetContainsParameter(true);
        }

    private:
        TestColumn(const TestColumn& in_other) = default;
    };

    inline Kelvo::Support::SqlTypeMetadataFactory& TypeFactory()
    {
        return Kelvo::Support::Testing::MetadataFactory();
    }

    /// A column of the type; character and binary types get the length, exact types the
    /// precision and scale.
    inline Kelvo::Support::SharedPtr<TestColumn> Column(
        const char16_t* in_name,
        std::int16_t in_sqlType,
        std::int64_t in_length = 10,
        std::int16_t in_precision = -1,
        std::int16_t in_scale = 0)
    {
        std::unique_ptr<SqlTypeMetadata> metadata = TypeFactory().CreateNewSqlTypeMetadata(in_sqlType);
        // The length is ignored for other types, so the default of 10 has no effect on an INTEGER
        // column.
        if (metadata->IsCharacterOrBinaryType())
        {
            metadata->SetLength(in_length);
        }
        // The default of -1 leaves the factory's precision and scale alone, and 0 counts as a
        // given precision. A scale is applied only together with a precision: SQL_DECIMAL with 5
        // and 2 sets both, while a scale of 2 with precision -1 is dropped.
        if (0 <= in_precision)
        {
            metadata->SetPrecision(in_precision);
            metadata->SetScale(in_scale);
        }
        return Kelvo::Support::SharedPtr<TestColumn>(new TestColumn(in_name, std::move(metadata)));
    }

    inline AE::AEValueExprPtr Literal(std::int32_t in_kind, const char* in_text, bool in_isUnsigned = true)
    {
        return AE::AEValueExprPtr(new AE::AELiteral(in_kind, kelvo_wstring(in_text), false, in_isUnsigned));
    }

    // Keeps the order of the values. Empty braces give an empty list, not a null pointer.
    inline std::unique_ptr<AE::AEValueList> List(std::initializer_list<AE::AEValueExprPtr> in_values)
    {
        auto list = std::make_unique<AE::AEValueList>();
        for (const AE::AEValueExprPtr& value : in_values)
        {
            list->AddValue(value);
        }
        return list;
    }

    /// Answers the type hooks for one chosen pair of SQL types with a new metadata of the
    /// answer type; counts every call by hook name.
    class CountingCoercionHandler : public AE::DSIExtCoercionHandler
    {
    public:
        // The pair is ordered, left before right. While m_answer is 0, the type hooks return null
        // for all pairs.
        std::int16_t m_left = 0;
        std::int16_t m_right = 0;
        std::int16_t m_answer = 0;
        // Counts the type hooks and the column metadata hooks alike, under the name of the hook.
        std::map<std::string, int> m_calls;
        /// The last object a type hook answered (owned by whoever received it).
        const SqlTypeMetadata* m_lastAnswer = nullptr;

        // Looks the name up with find, so asking about a hook that was never called returns 0 and
        // adds no entry.
        int Calls(const std::string& in_hook) const
        {
            const auto found = m_calls.find(in_hook);
            return (m_calls.end() == found) ? 0 : found->second;
        }

        // Two calls of CoerceAddType and one of CoerceAddColumnMetadata make 3.
        int TotalCalls() const
        {
            int total = 0;
            for (const auto& entry : m_calls)
            {
                total += entry.second;
            }
            return total;
        }

        std::unique_ptr<SqlTypeMetadata> CoerceComparisonType(const SqlTypeMetadata* in_left, const SqlTypeMetadata* in_right) override
        {
            return Answer("CoerceComparisonType", in_left, in_right);
        }

        // Only the first list element is compared with the chosen pair. With a count of 0 the
        // array is not read, and the null passed on leads to no answer.
        std::unique_ptr<SqlTypeMetadata> CoerceInType(const SqlTypeMetadata* in_left, const SqlTypeMetadata* const* in_right, std::size_t in_count) override
        {
            return Answer("CoerceInType", in_left, (0 == in_count) ? nullptr : in_right[0]);
        }

        std::unique_ptr<SqlTypeMetadata> CoerceLikeType(const SqlTypeMetadata* in_left, const SqlTypeMetadata* in_right) override
        {
            return Answer("CoerceLikeType", in_left, in_right);
        }

        std::unique_ptr<SqlTypeMetadata> CoerceAddType(const SqlTypeMetadata* in_left, const SqlTypeMetadata* in_right) override
        {
            return Answer("CoerceAddType", in_left, in_right);
        }

        std::unique_ptr<SqlTypeMetadata> CoerceSubtractType(const SqlTypeMetadata* in_left, const SqlTypeMetadata* in_right) override
        {
            return Answer("CoerceSubtractType", in_left, in_right);
        }

        std::unique_ptr<SqlTypeMetadata> CoerceUnionType(const SqlTypeMetadata* in_left, const SqlTypeMetadata* in_right) override
        {
            return Answer("CoerceUnionType", in_left, in_right);
        }

        std::unique_ptr<SqlTypeMetadata> CoerceExceptType(const SqlTypeMetadata* in_left, const SqlTypeMetadata* in_right) override
        {
            return Answer("CoerceExceptType", in_left, in_right);
        }

        std::unique_ptr<SqlTypeMetadata> CoerceIntersectType(const SqlTypeMetadata* in_left, const SqlTypeMetadata* in_right) override
        {
            return Answer("CoerceIntersectType", in_left, in_right);
        }

        // Changes the result's label as a visible mark that the hook ran and that its change was
        // kept.
        void CoerceComparisonColumnMetadata(const Kelvo::DSI::DSIColumnMetadata*, const Kelvo::DSI::DSIColumnMetadata*, Kelvo::DSI::DSIColumnMetadata* io_result) override
        {
            ++m_calls["CoerceComparisonColumnMetadata"];
            io_result->m_label = kelvo_wstring(u"adjusted");
        }

        void CoerceLikeColumnMetadata(
            const Kelvo::DSI::DSIColumnMetadata*,
            const Kelvo::DSI::DSIColumnMetadata*,
            const Kelvo::DSI::DSIColumnMetadata* in_escape,
            Kelvo::DSI::DSIColumnMetadata* io_result) override
        {
            ++m_calls["CoerceLikeColumnMetadata"];
            // The escape's metadata is read without a check, so this hook must be called with one.
            m_lastEscapeName = in_escape->m_name;
            io_result->m_label = kelvo_wstring(u"adjusted");
        }

        // Counts the call and leaves the result as it was, unlike the comparison and LIKE hooks.
        void CoerceInColumnMetadata(const Kelvo::DSI::DSIColumnMetadata*, const Kelvo::DSI::DSIColumnMetadata*, Kelvo::DSI::DSIColumnMetadata*) override
        {
            ++m_calls["CoerceInColumnMetadata"];
        }

        void CoerceAddColumnMetadata(const Kelvo::DSI::DSIColumnMetadata*, const Kelvo::DSI::DSIColumnMetadata*, Kelvo::DSI::DSIColumnMetadata*) override
        {
            ++m_calls["CoerceAddColumnMetadata"];
        }

        kelvo_wstring m_lastEscapeName;

    private:
        // Shared by all the type hooks. The call is counted before the pair is judged, so calls
        // that get no answer count too. With INTEGER on the left and CHAR on the right as the
        // chosen pair, CHAR on the left and INTEGER on the right gets null.
        std::unique_ptr<SqlTypeMetadata> Answer(const char* in_hook, const SqlTypeMetadata* in_left, const SqlTypeMetadata* in_right)
        {
            ++m_calls[in_hook];
            // The left type is read only once an answer is set and the right type is present; from
            // then on in_left must not be null.
            if ((0 == m_answer) || (nullptr == in_right) || (in_left->GetSqlType() != m_left) || (in_right->GetSqlType() != m_right))
            {
                return nullptr;
            }
            std::unique_ptr<SqlTypeMetadata> answer = TypeFactory().CreateNewSqlTypeMetadata(m_answer);
            // Noted before ownership passes to the caller. The receiver may destroy the object, so
            // the pointer is good for comparing identity and should not be dereferenced without
            // knowing that it still lives.
            m_lastAnswer = answer.get();
            return answer;
        }
    };

    /// The engine's conversions, but INTEGER does not convert to CHAR while refused.
    class ChoosyConversions : public AE::DSIExtSupportedConversions
    {
    public:
        bool m_refuseIntegerToChar = false;

        // Only this direction is refused; CHAR to INTEGER still goes to the base class, as does
        // everything else.
        bool IsSupportedConversion(std::int16_t in_source, std::int16_t in_target) override
        {
            if (m_refuseIntegerToChar && (SQL_INTEGER == in_source) && (SQL_CHAR == in_target))
            {
                return false;
            }
            return DSIExtSupportedConversions::IsSupportedConversion(in_source, in_target);
        }
    };

    /// The standard provider with the counting handler and the choosy conversions.
    class CountingProvider : public AE::DSIExtCustomBehaviorProvider
    {
    public:
        using DSIExtCustomBehaviorProvider::DSIExtCustomBehaviorProvider;

        // Neither pointer owns its object: the provider's base members do. Both are null until the
        // matching Create method has run.
        CountingCoercionHandler* m_handler = nullptr;
        ChoosyConversions* m_conversions = nullptr;

        void CreateSupportedConversions() override
        {
            auto conversions = std::make_unique<ChoosyConversions>();
            // Taken before the move, because the local unique_ptr is null afterwards.
            m_conversions = conversions.get();
            m_supportedConversions = std::move(conversions);
        }

    protected:
        void CreateCoercionHandler() override
        {
            auto handler = std::make_unique<CountingCoercionHandler>();
            m_handler = handler.get();
            m_coercionHandler = std::move(handler);
        }
    };

    /// An engine whose context carries the counting provider.
    class AETreeFixture : public EngineFixture
    {
    protected:
        // The maker runs later, so m_provider is still null when this constructor ends. It
        // captures this to store the provider, which means it must not run after the fixture is
        // gone.
        AETreeFixture()
        {
            Engine().m_providerMaker = [this](Kelvo::DSI::IConnection* in_connection) {
                auto provider = std::make_unique<CountingProvider>(in_connection);
                m_provider = provider.get();
                return provider;
            };
        }

        // Returns a plain pointer that adds no reference; it relies on the engine to keep the
        // context alive.
        AE::DSIExtDataEngineContext* Context()
        {
            return Engine().GetContext().Get();
        }

        // The context makes its provider when first asked for it.
        CountingCoercionHandler& Handler()
        {
            // Called for its effect, not its result: the first call runs the maker that sets
            // m_provider. Without it, a test that starts with Handler() would go through a null
            // pointer.
            Context()->GetCustomBehaviorProvider();
            return *m_provider->m_handler;
        }

        ChoosyConversions& Conversions()
        {
            // Needed for the same reason as in Handler(), since a test may ask for the conversions
            // first.
            Context()->GetCustomBehaviorProvider();
            return *m_provider->m_conversions;
        }

        // Not owned; the maker hands ownership to its caller and keeps only this pointer.
        CountingProvider* m_provider = nullptr;
    };
}
