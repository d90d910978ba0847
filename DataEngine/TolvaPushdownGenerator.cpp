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
        /// What the dialect generator's constructor takes.
        auto Arguments(TolvaPushdownStatement& io_statement)
        {
            return std::forward_as_tuple(io_statement.m_dataEngine,
                                         io_statement.m_statement,
                                         std::move(io_statement.m_parseTree),
                                         io_statement.m_logger,
                                         io_statement.m_metadataCache,
                                         *io_statement.m_settings,
                                         std::move(io_statement.m_insertClause),
                                         std::move(io_statement.m_catalog));
        }

        /// The server's dialect generator as the road uses it. A thread makes and drops one
        /// generator per statement: the one it dropped last is kept, released of its
        /// statement, and bound to the next, not destroyed and made again (nor its memory
        /// given back and asked for again).
        class TolvaDialectGenerator final : public TolvaPushdownGenerator
        {
        public:
            // Taken by reference: the statement's parts are moved once, into the generator.
            explicit TolvaDialectGenerator(TolvaPushdownStatement&& in_statement) :
                m_sqlizer(std::make_from_tuple<TolvaSQLizer>(Arguments(in_statement)))
            {
            }

            /// The thread's kept generator bound to the statement, or a new one. One whose
            /// binding raises is deleted.
            static std::unique_ptr<TolvaPushdownGenerator> Make(TolvaPushdownStatement&& in_statement)
            {
                Kept* const kept = Support::ThreadKept<Kept>::Get();
                if ((nullptr == kept) || (nullptr == kept->m_generator))
                {
                    return std::make_unique<TolvaDialectGenerator>(std::move(in_statement));
                }
                std::unique_ptr<TolvaDialectGenerator> generator(Unpoisoned(std::exchange(kept->m_generator, nullptr)));
                generator->Call([&]() { generator->m_sqlizer.Rebind(in_statement); });
                return generator;
            }

            // A dropped generator is kept by its thread for the next statement, released of
            // this one, unless a call of it raised (it may stand half way through a walk), the
            // thread keeps one already, or it grew too large to be kept. Under
            // AddressSanitizer a kept generator is poisoned until it is bound again, so that
            // a use after its drop is still seen.
            static void operator delete(TolvaDialectGenerator* in_generator, std::destroying_delete_t)
            {
                Kept* const kept = in_generator->m_hasRaised ? nullptr : Support::ThreadKept<Kept>::Get();
                if ((nullptr != kept) && (nullptr == kept->m_generator) && in_generator->m_sqlizer.Release())
                {
                    KELVO_POISON_BYTES(in_generator, sizeof(TolvaDialectGenerator));
                    kept->m_generator = in_generator;
                    return;
                }
                Destroy(in_generator);
            }

            void Generate(std::string& out_text) override
            {
                Call([&]() { m_sqlizer.Generate(out_text); });
            }

            bool IsSysEnvTableQuery() override
            {
                return m_sqlizer.IsSysEnvTableQuery();
            }

            bool IsInsertValues() override
            {
                return m_sqlizer.IsInsertValues();
            }

            void SetParamSources(const std::vector<DSI::IParameterSource*>& in_sources, std::uint32_t in_set) override
            {
                Call([&]() { m_sqlizer.SetParamSources(in_sources, in_set); });
            }

            void SetPushedValueReader(TolvaPushedValueReader in_reader) override
            {
                m_sqlizer.SetPushedValueReader(std::move(in_reader));
            }

            void GenerateInsertValues(DSI::IParameterSetIter* in_parameterSets, std::vector<std::string>& out_statements) override
            {
                Call([&]() { out_statements = m_sqlizer.GenerateInsertValues(in_parameterSets); });
            }

        private:
            /// The generator a thread keeps (destroyed when the thread ends), poisoned.
            struct Kept
            {
                TolvaDialectGenerator* m_generator = nullptr;

                ~Kept()
                {
                    if (nullptr != m_generator)
                    {
                        Destroy(Unpoisoned(m_generator));
                    }
                }
            };

            static TolvaDialectGenerator* Unpoisoned(TolvaDialectGenerator* in_kept)
            {
                KELVO_UNPOISON_BYTES(in_kept, sizeof(TolvaDialectGenerator));
                return in_kept;
            }

            static void Destroy(TolvaDialectGenerator* in_generator)
            {
                in_generator->~TolvaDialectGenerator();
                ::operator delete(in_generator, sizeof(TolvaDialectGenerator));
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

            TolvaSQLizer m_sqlizer;
            bool m_hasRaised = false;
        };

        // A thread's first generator, or one made while the thread's kept one is in use, is
        // allocated: one that fits the allocator's small per-thread cache costs some tens of
        // instructions to allocate, a larger one some thousands. Members a plain statement
        // never uses are made on first use instead.
        static_assert(sizeof(TolvaDialectGenerator) <= 1024, "the per-statement generator outgrew a quick allocation");
    }

    std::unique_ptr<TolvaPushdownGenerator> CreatePushdownGenerator(TolvaPushdownStatement&& in_statement)
    {
        return TolvaDialectGenerator::Make(std::move(in_statement));
    }
}
