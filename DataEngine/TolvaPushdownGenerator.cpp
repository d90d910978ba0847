#include "DataEngine/TolvaPushdownGenerator.h"

#include <cstddef>
#include <memory>
#include <new>
#include <tuple>
#include <utility>

#include "DriverCommon/TolvaSettings.h"
#include "DataEngine/SQLizer/TolvaSQLizer.h"
#include "SQLEngine/Parser/PSRootParseNode.h"
#include "Support/SanitizerBuild.h"
#include "Support/ThreadKept.h"

namespace Kelvo::Tolva
{
    namespace
    {
        /// The server's dialect generator as the road uses it: a handle on the dialect
        /// generator its thread keeps from statement to statement, bound to this one.
        class TolvaDialectGenerator final : public TolvaPushdownGenerator
        {
        public:
            // A thread makes and drops one generator per statement: the memory of the last one
            // dropped is kept by its thread for the next, not given back to the allocator and
            // asked for again. Under AddressSanitizer every generator goes to the allocator, so
            // that a use after its drop is still seen.
            static void* operator new(std::size_t in_size)
            {
                KeptBlock* const kept = KEEP_MEMORY ? Support::ThreadKept<KeptBlock>::Get() : nullptr;
                if ((nullptr != kept) && (nullptr != kept->m_block) && (sizeof(TolvaDialectGenerator) == in_size))
                {
                    void* const block = kept->m_block;
                    kept->m_block = nullptr;
                    return block;
                }
                return ::operator new(in_size);
            }

            static void operator delete(void* in_block, std::size_t in_size) noexcept
            {
                KeptBlock* const kept = KEEP_MEMORY ? Support::ThreadKept<KeptBlock>::Get() : nullptr;
                if ((nullptr != kept) && (nullptr == kept->m_block) && (sizeof(TolvaDialectGenerator) == in_size))
                {
                    kept->m_block = in_block;
                    return;
                }
                ::operator delete(in_block, in_size);
            }

            // Taken by reference: the statement's parts are moved once, into the generator.
            explicit TolvaDialectGenerator(TolvaPushdownStatement&& in_statement) :
                m_sqlizer(TakeSQLizer(std::move(in_statement)))
            {
            }

            // The dialect generator is kept by the thread for its next statement, released
            // of this one, unless a call of it raised (it may stand half way through a walk)
            // or another generator of the thread is kept already.
            ~TolvaDialectGenerator() override
            {
                std::unique_ptr<TolvaSQLizer>* const kept = (KEEP_MEMORY && !m_hasRaised) ? KeptSQLizer() : nullptr;
                if ((nullptr != kept) && !*kept && m_sqlizer->Release())
                {
                    *kept = std::move(m_sqlizer);
                }
            }

            void Generate(std::string& out_text) override
            {
                Call([&]() { m_sqlizer->Generate(out_text); });
            }

            bool IsSysEnvTableQuery() override
            {
                return m_sqlizer->IsSysEnvTableQuery();
            }

            bool IsInsertValues() override
            {
                return m_sqlizer->IsInsertValues();
            }

            void SetParamSources(const std::vector<DSI::IParameterSource*>& in_sources) override
            {
                Call([&]() { m_sqlizer->SetParamSources(in_sources); });
            }

            void GenerateInsertValues(DSI::IParameterSetIter* in_parameterSets, std::vector<std::string>& out_statements) override
            {
                Call([&]() { out_statements = m_sqlizer->GenerateInsertValues(in_parameterSets); });
            }

        private:
            static constexpr bool KEEP_MEMORY = (0 == KELVO_ADDRESS_SANITIZED);

            /// The memory of a dropped generator its thread keeps (given back when the thread
            /// ends).
            struct KeptBlock
            {
                void* m_block = nullptr;

                ~KeptBlock()
                {
                    ::operator delete(m_block, sizeof(TolvaDialectGenerator));
                }
            };

            /// The dialect generator its thread keeps between statements (deleted when the
            /// thread ends).
            static std::unique_ptr<TolvaSQLizer>* KeptSQLizer()
            {
                return Support::ThreadKept<std::unique_ptr<TolvaSQLizer>, TolvaDialectGenerator>::Get();
            }

            /// The thread's kept dialect generator bound to the statement, or a new one. One
            /// whose binding raises is deleted.
            static std::unique_ptr<TolvaSQLizer> TakeSQLizer(TolvaPushdownStatement&& in_statement)
            {
                std::unique_ptr<TolvaSQLizer>* const kept = KEEP_MEMORY ? KeptSQLizer() : nullptr;
                std::unique_ptr<TolvaSQLizer> sqlizer = ((nullptr != kept) && *kept) ? std::move(*kept) : nullptr;
                // What the constructor takes, and a kept generator is bound to.
                auto arguments = std::forward_as_tuple(in_statement.m_dataEngine,
                                                       in_statement.m_statement,
                                                       std::move(in_statement.m_parseTree),
                                                       in_statement.m_logger,
                                                       in_statement.m_metadataCache,
                                                       *in_statement.m_settings,
                                                       std::move(in_statement.m_insertClause),
                                                       std::move(in_statement.m_catalog));
                if (!sqlizer)
                {
                    return std::apply(
                        [](auto&&... in_arguments) {
                            return std::make_unique<TolvaSQLizer>(std::forward<decltype(in_arguments)>(in_arguments)...);
                        },
                        std::move(arguments));
                }
                std::apply([&](auto&&... in_arguments) { sqlizer->Rebind(std::forward<decltype(in_arguments)>(in_arguments)...); },
                           std::move(arguments));
                return sqlizer;
            }

            /// Runs a call of the dialect generator; one that raises leaves it never kept.
            template <typename TCall>
            void Call(const TCall& in_call)
            {
                try
                {
                    in_call();
                }
                catch (...)
                {
                    m_hasRaised = true;
                    throw;
                }
            }

            std::unique_ptr<TolvaSQLizer> m_sqlizer;
            bool m_hasRaised = false;
        };

        // A thread's first generator, or one made while the thread's kept one is in use, is
        // allocated: one that fits the allocator's small per-thread cache costs some tens of
        // instructions to allocate, a larger one some thousands. Members a plain statement
        // never uses are made on first use instead.
        static_assert(sizeof(TolvaSQLizer) <= 1024, "the per-statement generator outgrew a quick allocation");
        static_assert(alignof(TolvaDialectGenerator) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "a kept block is the plain allocator's");
    }

    std::unique_ptr<TolvaPushdownGenerator> CreatePushdownGenerator(TolvaPushdownStatement&& in_statement)
    {
        return std::make_unique<TolvaDialectGenerator>(std::move(in_statement));
    }
}
