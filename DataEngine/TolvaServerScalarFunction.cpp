#include "DataEngine/TolvaServerScalarFunction.h"

#include <sqlext.h>

#include "Support/SingletonWrapperT.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"

namespace Kelvo::Tolva
{
    namespace
    {
        /// The server's length functions, each of one argument and an INTEGER result.
        constexpr TolvaServerScalarFunction::Row SERVER_LENGTH_FUNCTIONS[] = {
            {"BIT_LENGTH", SQL_FN_STR_BIT_LENGTH},
            {"CHAR_LENGTH", SQL_FN_STR_CHAR_LENGTH},
            {"CHARACTER_LENGTH", SQL_FN_STR_CHARACTER_LENGTH},
            {"OCTET_LENGTH", SQL_FN_STR_OCTET_LENGTH},
        };

        /// Whether the name is the known one in any ASCII case, read unit by unit: the engine
        /// asks for every one-argument function it does not know, and a name outside ASCII is
        /// none of these.
        bool IsServerLengthFunction(const Support::kelvo_wstring& in_name, std::string_view in_known)
        {
            if (static_cast<std::size_t>(in_name.GetLength()) != in_known.size())
            {
                return false;
            }
            const char16_t* const units = in_name.GetConstBuffer();
            for (std::size_t i = 0; i < in_known.size(); ++i)
            {
                const char16_t unit = units[i];
                const char16_t upper = ((u'a' <= unit) && (unit <= u'z')) ? static_cast<char16_t>(unit - (u'a' - u'A')) : unit;
                if (upper != static_cast<char16_t>(in_known[i]))
                {
                    return false;
                }
            }
            return true;
        }

        std::unique_ptr<Support::SqlTypeMetadata> NewMetadata(std::int16_t in_sqlType, bool in_isUnsigned = false)
        {
            return Support::SingletonWrapperT<Support::SqlTypeMetadataFactory>::GetInstance()->CreateNewSqlTypeMetadata(
                in_sqlType, in_isUnsigned);
        }
    }

    Support::SharedPtr<TolvaServerScalarFunction> TolvaServerScalarFunction::Open(const Support::kelvo_wstring& in_name,
                                                                                  std::size_t in_argumentCount)
    {
        if (1 != in_argumentCount)
        {
            return nullptr;
        }
        for (const Row& known : SERVER_LENGTH_FUNCTIONS)
        {
            if (IsServerLengthFunction(in_name, known.m_name))
            {
                return Support::SharedPtr<TolvaServerScalarFunction>(new TolvaServerScalarFunction(known.m_name));
            }
        }
        return nullptr;
    }

    std::span<const TolvaServerScalarFunction::Row> TolvaServerScalarFunction::Rows()
    {
        return SERVER_LENGTH_FUNCTIONS;
    }

    TolvaServerScalarFunction::TolvaServerScalarFunction(std::string_view in_name) :
        m_name(in_name),
        m_result(NewMetadata(SQL_INTEGER))
    {
    }

    TolvaServerScalarFunction::~TolvaServerScalarFunction() = default;

    void TolvaServerScalarFunction::GetName(Support::kelvo_wstring& out_name) const
    {
        out_name = Support::kelvo_wstring::CreateFromUTF8(std::string(m_name));
    }

    const Support::SqlTypeMetadata* TolvaServerScalarFunction::GetResultMetadata() const
    {
        return m_result.get();
    }

    std::vector<const Support::SqlTypeMetadata*> TolvaServerScalarFunction::GetArgumentMetadata() const
    {
        std::vector<const Support::SqlTypeMetadata*> types;
        types.reserve(m_arguments.size());
        for (const auto& type : m_arguments)
        {
            types.push_back(type.get());
        }
        return types;
    }

    bool TolvaServerScalarFunction::UpdateMetadata(const std::vector<const Support::SqlTypeMetadata*>& in_argumentTypes,
                                                   bool /* in_isFirstTime */)
    {
        m_arguments.clear();
        for (const Support::SqlTypeMetadata* type : in_argumentTypes)
        {
            m_arguments.push_back((nullptr == type) ? NewMetadata(SQL_VARCHAR) : NewMetadata(type->GetSqlType(), type->IsUnsigned()));
        }
        // The result is an INTEGER whatever the arguments are.
        return false;
    }
}
