#pragma once
// ODBC scalar functions the engine has no built-in node for but the server has under the same
// name: they are built as the data engine's own functions and written into the server's text
// as they were called.

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "SQLEngine/DSIExt/DSIExtCustomFunctions.h"

namespace Kelvo::Tolva
{
    class TolvaServerScalarFunction : public SQLEngine::DSIExtCustomScalarFunction
    {
    public:
        /// One function the server shares: its name in capitals and its bit in SQLGetInfo's
        /// string-function mask.
        struct Row
        {
            std::string_view m_name;
            std::uint32_t m_stringFunctionBit;
        };

        /// Every function Open opens, each of one argument.
        static std::span<const Row> Rows();

        /// The function of that name (ASCII letters in any case) and argument count, or null
        /// for a name the server does not share: BIT_LENGTH, CHAR_LENGTH, CHARACTER_LENGTH and
        /// OCTET_LENGTH of one argument, each an INTEGER.
        static Support::SharedPtr<TolvaServerScalarFunction> Open(const Support::kelvo_wstring& in_name,
                                                                  std::size_t in_argumentCount);

        ~TolvaServerScalarFunction() override;

        /// The name in capitals, as the server's text writes it.
        void GetName(Support::kelvo_wstring& out_name) const override;

        const Support::SqlTypeMetadata* GetResultMetadata() const override;

        /// The arguments' own types: the server converts them itself.
        std::vector<const Support::SqlTypeMetadata*> GetArgumentMetadata() const override;

        bool UpdateMetadata(const std::vector<const Support::SqlTypeMetadata*>& in_argumentTypes, bool in_isFirstTime) override;

        /// The length of the current row's text, as the server counts it: characters (code
        /// points), octets of its UTF-8 form, or eight bits an octet; of a binary value its
        /// bytes. NULL for NULL; another argument type cannot be run here.
        void Execute(std::vector<SQLEngine::DSIExtParameterValue>& io_arguments) override;

        bool RetrieveData(Support::SqlData* io_data, std::int64_t in_offset, std::int64_t in_maxSize) override;

    private:
        explicit TolvaServerScalarFunction(std::string_view in_name);

        std::string_view m_name;
        std::unique_ptr<Support::SqlTypeMetadata> m_result;
        std::vector<std::unique_ptr<Support::SqlTypeMetadata>> m_arguments;
        std::int32_t m_length = 0;
        bool m_isNull = true;
    };
}
