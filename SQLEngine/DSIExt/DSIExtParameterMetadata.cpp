/*
 * Describes one procedure parameter in two halves: facts about the data type (length, precision,
 * scale, encoding, signedness) are forwarded to an owned type object, while name, kind,
 * nullability, position and case sensitivity are plain fields here. The type object is made in the
 * constructor, cloned on copy and handed over on move. A moved-from parameter therefore has none,
 * and the forwarding methods, which do not check for that, must not be called on it until a
 * parameter with a type is assigned to it.
 */
#include "SQLEngine/DSIExt/DSIExtParameterMetadata.h"

#include "Support/Assertions.h"
#include "Support/SingletonWrapperT.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"

namespace Kelvo::SQLEngine
{
    using Support::SqlTypeMetadata;
    using Support::SqlTypeMetadataFactory;

    // Index, kind and default flag are stored as given, without a range check. The index has no
    // setter, so it changes only when another parameter is assigned.
    DSIExtParameterMetadata::DSIExtParameterMetadata(
        std::uint16_t in_paramIndex,
        std::int32_t in_parameterType,
        std::int16_t in_sqlType,
        bool in_isUnsigned,
        bool in_hasDefaultValue) :
        m_hasDefaultValue(in_hasDefaultValue),
        m_paramIndex(in_paramIndex),
        m_metadata(Support::SingletonWrapperT<SqlTypeMetadataFactory>::GetInstance()->CreateNewSqlTypeMetadata(
            in_sqlType,
            in_isUnsigned)),
        m_parameterType(in_parameterType)
    {
    }

    // Clones the type so that setting the length on the copy, for instance, leaves the source as
    // it was. The null check lets a moved-from parameter be copied, which gives another one
    // without a type.
    DSIExtParameterMetadata::DSIExtParameterMetadata(const DSIExtParameterMetadata& in_other) :
        DSI::IParameterMetadata(in_other),
        m_hasDefaultValue(in_other.m_hasDefaultValue),
        m_paramIndex(in_other.m_paramIndex),
        m_metadata(in_other.m_metadata ? in_other.m_metadata->Clone() : nullptr),
        m_name(in_other.m_name),
        m_parameterType(in_other.m_parameterType),
        m_nullability(in_other.m_nullability),
        m_isCaseSensitive(in_other.m_isCaseSensitive)
    {
    }

    DSIExtParameterMetadata& DSIExtParameterMetadata::operator=(const DSIExtParameterMetadata& in_other)
    {
        if (this != &in_other)
        {
            // The copy is complete before this object is touched, so an exception from Clone
            // leaves it unchanged. The move then replaces the old type object, and pointers
            // obtained earlier from GetMetadata or GetTypeMetadata dangle.
            DSIExtParameterMetadata copy(in_other);
            *this = std::move(copy);
        }
        return *this;
    }

    DSIExtParameterMetadata::~DSIExtParameterMetadata() = default;

    std::int32_t DSIExtParameterMetadata::GetIntervalPrecision() const
    {
        return m_metadata->GetIntervalPrecision();
    }

    std::int64_t DSIExtParameterMetadata::GetLength() const
    {
        return m_metadata->GetLength();
    }

    const Support::kelvo_wstring& DSIExtParameterMetadata::GetName() const
    {
        return m_name;
    }

    std::int32_t DSIExtParameterMetadata::GetNumPrecRadix() const
    {
        return m_metadata->GetNumPrecRadix();
    }

    std::int64_t DSIExtParameterMetadata::GetOctetLength() const
    {
        return m_metadata->GetOctetLength();
    }

    std::int32_t DSIExtParameterMetadata::GetParameterType() const
    {
        // DSIExtProcedure::HasReturnValue compares this with SQL_RETURN_VALUE on the first
        // parameter.
        return m_parameterType;
    }

    std::int16_t DSIExtParameterMetadata::GetPrecision() const
    {
        return m_metadata->GetPrecision();
    }

    std::int16_t DSIExtParameterMetadata::GetScale() const
    {
        return m_metadata->GetScale();
    }

    Support::EncodingType DSIExtParameterMetadata::GetEncoding() const
    {
        return m_metadata->GetEncoding();
    }

    std::int16_t DSIExtParameterMetadata::GetSqlType() const
    {
        return m_metadata->GetSqlType();
    }

    std::int16_t DSIExtParameterMetadata::GetDataSourceType() const
    {
        return m_metadata->GetDataSourceType();
    }

    std::int32_t DSIExtParameterMetadata::GetNullability() const
    {
        // Starts as 1, which is SQL_NULLABLE in ODBC, until SetNullability changes it.
        return m_nullability;
    }

    bool DSIExtParameterMetadata::IsUnsigned() const
    {
        return m_metadata->IsUnsigned();
    }

    std::uint16_t DSIExtParameterMetadata::GetParameterIndex() const
    {
        return m_paramIndex;
    }

    bool DSIExtParameterMetadata::IsCaseSensitive() const
    {
        return m_isCaseSensitive;
    }

    bool DSIExtParameterMetadata::IsUnnamed() const
    {
        // Null is what marks a nameless parameter; the length is not looked at.
        return m_name.IsNull();
    }

    SqlTypeMetadata* DSIExtParameterMetadata::GetTypeMetadata() const
    {
        // The parameter keeps ownership, and changes made through the pointer show up in the
        // getters here. GetMetadata returns the same pointer.
        return m_metadata.get();
    }

    Support::AttributeData* DSIExtParameterMetadata::GetField(std::int32_t in_fieldId) const
    {
        return m_metadata->GetField(in_fieldId);
    }

    SqlTypeMetadata* DSIExtParameterMetadata::GetMetadata() const
    {
        return m_metadata.get();
    }

    void DSIExtParameterMetadata::SetCaseSensitive(bool in_isCaseSensitive)
    {
        m_isCaseSensitive = in_isCaseSensitive;
    }

    void DSIExtParameterMetadata::SetIntervalPrecision(std::int32_t in_precision)
    {
        m_metadata->SetIntervalPrecision(in_precision);
    }

    void DSIExtParameterMetadata::SetLength(std::int64_t in_length)
    {
        m_metadata->SetLength(in_length);
    }

    void DSIExtParameterMetadata::SetName(const Support::kelvo_wstring& in_name)
    {
        m_name = in_name;
    }

    void DSIExtParameterMetadata::SetParameterType(std::int32_t in_parameterType)
    {
        m_parameterType = in_parameterType;
    }

    void DSIExtParameterMetadata::SetPrecision(std::int16_t in_precision)
    {
        m_metadata->SetPrecision(in_precision);
    }

    void DSIExtParameterMetadata::SetScale(std::int16_t in_scale)
    {
        m_metadata->SetScale(in_scale);
    }

    void DSIExtParameterMetadata::SetEncoding(Support::EncodingType in_encoding)
    {
        m_metadata->SetEncoding(in_encoding);
    }

    void DSIExtParameterMetadata::SetNullability(std::int32_t in_nullability)
    {
        m_nullability = in_nullability;
    }

    void DSIExtParameterMetadata::SetSqlType(std::int16_t in_sqlType)
    {
        // The existing type object is passed to its factory and not replaced, so pointers handed
        // out before stay valid. Choose the type first and set length, precision or scale
        // afterwards, since the new type's defaults may overwrite them.
        m_metadata->GetFactory()->SetTypeDefaults(in_sqlType, *m_metadata);
    }

    void DSIExtParameterMetadata::SetUnnamed(bool in_isUnnamed)
    {
        // False changes nothing; a parameter gets its name through SetName. True stores a
        // default-constructed string, whose null state IsUnnamed looks for.
        if (in_isUnnamed)
        {
            m_name = Support::kelvo_wstring();
        }
    }
}
