#include "shared-driversupport/Source/GeneralUtils/DSStringResources.h"

#include "Support/TypedDataWrapper/NumberConverter.h"
#include "shared-driversupport/Source/GeneralUtils/DSSetupException.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"

namespace Kelvo::DriverSupport
{
    namespace
    {
        struct StringResource
        {
            std::uint32_t m_id;
            const char16_t* m_text;
        };

        constexpr StringResource STRING_TABLE[] = {
            {1088, u"\r\n\r\nODBC Version: "},
            {1089, u"\r\nDriver Version: "},
            {1090, u"\r\nBitness: 64-bit"},
            {1092, u"\r\nLocale: "},
            {1093, u"Test Results"},
            {1094, u"FAILED!\r\n\r\n"},
            {1095, u"SUCCESS! \r\n\r\nSuccessfully connected to data source!"},
            {1096, u"Import Configuration..."},
            {1097, u"Export Configuration..."},
            {1098, u"Choose Export Target File"},
            {1099, u"Choose Import Target File"},
            {9101, u"DSN Configuration Error"},
            {9102, u"Invalid window handle."},
            {9103, u"Invalid keyword-value pairs."},
            {9104, u"Invalid driver or translator name."},
            {9105, u"Invalid type of request."},
            {9106, u"Request failed."},
            {9107, u"Driver- or translator-specific error."},
            {9109, u"Data Source Name value cannot contain any of the following characters: []{}(),;?*=!@\\"},
            {9110, u"Error writing changes to registry, ensure proper permissions have been granted."},
            {9111, u"Invalid value for the maximum number of log files to use in rotation, valid values are [0, 4294967295]."},
            {9112, u"Invalid value for the maximum size of each log file in MB, valid values are [0, 4096]."},
            {9113, u"Browse..."},
            {9114, u"OK"},
            {9115, u"Cancel"},
            {9116, u"Max Number Files:"},
            {9117, u"Max File Size (MB):"},
            {9118, u"Log Rotation"},
            {9119, u"Choose log file target directory."},
            {9124, u"Logging Options"},
            {9125, u"Log Level:"},
            {9126, u"Log Path:"},
            {9130, u"DSN Configuration Warning"},
            {9131, u"Apply Only To This DSN"},
            {9140, u"The data source name is empty."},
            {9141, u"The data source name is longer than 32 bytes."},
            {9142, u"Data source names, keys and values cannot contain a line break (CR or LF) or a NUL character, "
                   u"and a key cannot begin with [, ; or #."},
            {9143, u"The value is too long to be stored whole: a key, \"=\" and the value may take at most 998 bytes "
                   u"of UTF-8 together."},
            {9144, u"A key cannot begin or end with a blank or contain \"=\": the ODBC installer would store it as "
                   u"another key."},
            {9145, u"The data source name cannot begin or end with a blank: the ODBC installer would store it under "
                   u"another name."},
        };

        const char16_t* FindStringResource(std::uint32_t in_resourceId)
        {
            for (const StringResource& resource : STRING_TABLE)
            {
                if (resource.m_id == in_resourceId)
                {
                    return resource.m_text;
                }
            }
            return nullptr;
        }
    }

    kelvo_wstring& DSStringResources::LoadStringResource(kelvo_wstring& out_text, std::uint32_t in_resourceId)
    {
        const char16_t* const text = FindStringResource(in_resourceId);
        out_text = kelvo_wstring((nullptr != text) ? text : u"Error loading the string.");
        return out_text;
    }

    void DSStringResources::LoadStringById(std::uint32_t in_resourceId, kelvo_wstring& out_text)
    {
        const char16_t* const text = FindStringResource(in_resourceId);
        if (nullptr == text)
        {
            ThrowDSError(kelvo_wstring(u"DSStringResourceError"),
                         {Support::NumberConverter::ConvertUInt32ToWString(in_resourceId)});
        }
        out_text = kelvo_wstring(text);
    }

    kelvo_wstring& DSStringResources::GetTextForEnumValue(const DSSetupException& in_exception, kelvo_wstring& out_text)
    {
        LoadStringResource(out_text, DSSetupException::GetResourceId(in_exception.GetCode()));
        if (!in_exception.GetDetail().empty())
        {
            out_text = out_text + kelvo_wstring(u" ") + kelvo_wstring::CreateFromUTF8(in_exception.GetDetail());
        }
        return out_text;
    }
}
