#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "DSI/DSIDataEngine.h"
#include "Support/AttributeData.h"
#include "Support/SharedPtr.h"

namespace Kelvo::Support
{
    class SqlTypeMetadata;
}

namespace Kelvo::SQLEngine
{
    class DSIExtCustomAggregateFunction;
    class DSIExtCustomBehaviorProvider;
    class DSIExtCustomScalarFunction;
    class DSIExtNativeResultSet;
    class DSIExtNativeValue;
    class DSIExtDataEngineContext;
    class DSIExtProcedure;
    class DSIExtResultSet;
    class TableSpecification;

    /// A sort specification of a catalog result or of a sort handed to the data engine: a 0-based column and the direction.
    struct DSIExtSortSpec
    {
        std::uint16_t m_column;
        bool m_ascending;

        bool operator==(const DSIExtSortSpec&) const = default;
    };

    /// Data-engine properties by id, in id order. The values are never written once stored,
    /// so a list can be shared: a statement's engine context keeps the list of the moment it
    /// was made instead of copying every value.
    using DSIExtPropertyList = std::vector<std::pair<std::int32_t, std::shared_ptr<const Support::AttributeData>>>;

    /// The value of the id in the list, or null.
    inline const Support::AttributeData* DSIExtFindProperty(const DSIExtPropertyList& in_list, std::int32_t in_key)
    {
        // Data-engine ids are small and each is listed once, in order, so an id's entry stands
        // at the id's own index or a little before it (a list of the defaults holds each within
        // two steps): those places are looked at first, the search below only for the rest.
        if ((in_key >= 0) && !in_list.empty())
        {
            std::size_t at = std::min(static_cast<std::size_t>(in_key), in_list.size() - 1);
            for (int step = 0; (step < 3) && (in_list[at].first >= in_key); ++step, --at)
            {
                if (in_list[at].first == in_key)
                {
                    return in_list[at].second.get();
                }
                if (0 == at)
                {
                    break;
                }
            }
        }
        const auto found = std::lower_bound(in_list.begin(), in_list.end(), in_key,
                                            [](const auto& in_entry, std::int32_t in_id) { return in_entry.first < in_id; });
        return ((in_list.end() != found) && (found->first == in_key)) ? found->second.get() : nullptr;
    }

    /// SE_ERR_INVALID_DATAENGINE_PROP with the id: for a look-up that found none. Apart from
    /// the look-ups, which then save no registers for it.
    [[noreturn, gnu::noinline, gnu::cold]] void DSIExtThrowInvalidProperty(std::int32_t in_key);

    /// The data engine as the algebraic-tree builder, the execution tree and the catalog
    /// sources see it: the data-engine properties, the statement's engine context and the
    /// objects of the data source (tables, procedures, functions, native SQL, table creation).
    /// They need the data engine's objects, not the road a statement takes through the
    /// engine; that road (parse, build, optimise, execute) is DSIExtSqlDataEngine's, which
    /// derives from this class and stands above the builder and the executor.
    ///
    /// Used by the thread that runs its statement's calls, one call at a time.
    class DSIExtDataEngineFrame : public DSI::DSIDataEngine
    {
    public:
        /// A null statement raises SEInvalidArgumentException. With the flag set the
        /// defaults of the data-engine properties are stored (SetDefaultPropertyValues).
        DSIExtDataEngineFrame(DSI::IStatement* in_statement, bool in_setDefaultProperties);

        ~DSIExtDataEngineFrame() override;

        /// Table creation and removal: "FuncNotSupported" unless a driver supplies them.
        virtual void BeginCreateTable(TableSpecification* in_specification);
        virtual void CreateTable(TableSpecification* in_specification);
        virtual void DropTable(
            const Support::kelvo_wstring& in_catalogName,
            const Support::kelvo_wstring& in_schemaName,
            const Support::kelvo_wstring& in_tableName);

        /// Whether OpenTable finds the table (read-only); the table is released again.
        virtual bool DoesTableExist(
            const Support::kelvo_wstring& in_catalogName,
            const Support::kelvo_wstring& in_schemaName,
            const Support::kelvo_wstring& in_tableName);

        /// The stored value; an id without one raises SE_ERR_INVALID_DATAENGINE_PROP.
        virtual const Support::AttributeData* GetProperty(std::int32_t in_key) const;

        /// The stored values as they stand; a later SetProperty leaves this list as it is.
        std::shared_ptr<const DSIExtPropertyList> GetProperties() const;

        /// The stored list itself, or null while none is stored: to tell whether a list held
        /// from GetProperties is still the one stored (a held list is never written).
        const DSIExtPropertyList* PeekProperties() const
        {
            return m_properties.get();
        }

        /// Takes ownership; a previous value of the id is released (a context that holds it
        /// keeps it).
        virtual void SetProperty(std::int32_t in_key, std::unique_ptr<Support::AttributeData> in_value);

        /// A stored procedure of the data source, or empty (the base has none).
        virtual Support::SharedPtr<DSIExtProcedure> OpenProcedure(
            const Support::kelvo_wstring& in_catalogName,
            const Support::kelvo_wstring& in_schemaName,
            const Support::kelvo_wstring& in_procedureName);

        /// Opens a table of the data source for the engine, or empty when there is none.
        /// in_openType 0 opens for reading.
        virtual Support::SharedPtr<DSIExtResultSet> OpenTable(
            const Support::kelvo_wstring& in_catalogName,
            const Support::kelvo_wstring& in_schemaName,
            const Support::kelvo_wstring& in_tableName,
            std::int32_t in_openType) = 0;

        /// A provider with the default handlers over the statement's connection.
        virtual std::unique_ptr<DSIExtCustomBehaviorProvider> CreateCustomBehaviorProvider();

        /// Whether a provider that this engine's CreateCustomBehaviorProvider made, or that an
        /// engine of the same kind made for an earlier statement, serves this engine's statement
        /// as a new one would once rebound to this engine (RebindEngine), while none of its
        /// handlers made on first request exists. A statement's context keeps such a provider
        /// for the next statement that asks, instead of freeing it and making another. False in
        /// the base: a driver's provider may hold what its engine or its statement gave it.
        virtual bool IsCustomBehaviorProviderReusable(const DSIExtCustomBehaviorProvider& in_provider) const;

        /// The type a result column of a statement the engine runs itself is described with,
        /// where the data source describes that type otherwise (its sizes, or another
        /// character type); null keeps the engine's own type, as the base does. A described
        /// type other than the engine's must be one of the same kind of value (a character
        /// type for a character type, an integer type for an integer type): the column's
        /// values are read into it by conversion.
        virtual std::unique_ptr<Support::SqlTypeMetadata> DescribeResultColumn(const Support::SqlTypeMetadata& in_type) const;

        /// The SQL_DESC_NULLABLE a result column of a statement the engine runs itself is
        /// described with, where the engine's own is in_own: in_own in the base.
        virtual std::int32_t DescribeResultNullability(std::int32_t in_own) const;

        /// Native result sets and value expressions, given the text and the names of the
        /// values passed to it: "FuncNotSupported" in the base.
        virtual Support::SharedPtr<DSIExtNativeResultSet> CreateNativeResultSet(
            const Support::kelvo_wstring& in_nativeSql,
            const std::vector<Support::kelvo_wstring>& in_parameterNames);
        virtual Support::SharedPtr<DSIExtNativeValue> CreateNativeValueExpression(
            const Support::kelvo_wstring& in_nativeExpression,
            const std::vector<Support::kelvo_wstring>& in_parameterNames);

        /// A scalar function of the data engine with that name and argument count; none in
        /// the base.
        virtual Support::SharedPtr<DSIExtCustomScalarFunction> OpenScalarFunction(
            const Support::kelvo_wstring& in_name,
            std::size_t in_argumentCount);

        /// An aggregate function of the data engine; none in the base.
        virtual Support::SharedPtr<DSIExtCustomAggregateFunction> OpenAggregateFunction(
            const Support::kelvo_wstring& in_name,
            std::int32_t in_setQuantifier,
            std::size_t in_argumentCount);

        /// The statement's engine context, made on the first call. Defined with the context
        /// (DSIExtDataEngineContext.h), in line: every statement's scopes ask.
        inline Support::SharedPtr<DSIExtDataEngineContext> GetContext();

        /// GetContext's context as the engine's own holder (valid while the engine keeps it:
        /// until ForgetContext), without a call out once it is made.
        const Support::SharedPtr<DSIExtDataEngineContext>& GetContextHolder()
        {
            if (m_context.IsNull())
            {
                MakeContext();
            }
            return m_context;
        }

    protected:
        /// The names the engine's log lines give the data engine: the class drivers derive from.
        static constexpr const char* SQL_ENGINE_NAMESPACE = "Kelvo::SQLEngine";
        static constexpr const char* DATA_ENGINE_CLASS = "DSIExtSqlDataEngine";

        /// Stores the property defaults in the order 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 17, 18.
        void SetDefaultPropertyValues();

        /// The stored list, handed out for other engines to store (AdoptProperties): while a
        /// holder keeps the returned reference the list is shared, and a SetProperty of any
        /// engine that stores it writes to a copy.
        std::shared_ptr<DSIExtPropertyList> ShareProperties();

        /// Stores a list from ShareProperties as this engine's values, without copying them.
        void AdoptProperties(std::shared_ptr<DSIExtPropertyList> in_properties);

        /// Whether the context has been made (and not forgotten since).
        bool HasContext() const
        {
            return !m_context.IsNull();
        }

        /// Drops the engine's hold on the context: the next GetContext makes a new one.
        void ForgetContext();

    private:
        /// Makes the context GetContext hands out: called while the engine holds none.
        void MakeContext();

        /// Written in place only while nobody else holds it (contexts and the shared defaults
        /// do); otherwise a write goes to a copy.
        std::shared_ptr<DSIExtPropertyList> m_properties;
        Support::SharedPtr<DSIExtDataEngineContext> m_context;
    };
}
